// The test build's configuration: every outside service at a fixed local port.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));

const config = JSON.parse(readFileSync(`${repoRoot}tests/fixtures/config.test.json`, 'utf8'));

/** The named service origins of the test configuration ("api", "tiles", "ea", ...). */
export const testOrigins = Object.freeze({ ...config.origins });

/** The executable under test: CORVANE_BIN, else the default test build. */
export function corvaneBin() {
  return process.env.CORVANE_BIN || `${repoRoot}build-test/corvane-maps`;
}
