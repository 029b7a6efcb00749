// The hillfort export in the real window: the menu's button hands the embedded file
// to the shell, which saves it byte for byte into the user's Downloads folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshUser, runInShell, repoRoot } from './harness/index.js';

const HILLFORTS = `${repoRoot}web/heat/hillforts.geojson`;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('the hillfort export lands in Downloads as the exact embedded file', { skip: !existsSync(HILLFORTS) && 'this build carries no hillforts file' }, async (t) => {
  const user = freshUser(t);
  const seen = await runInShell(user, `
    const wait = async (ok) => { for (let i = 0; i < 300 && !ok(); i++) await new Promise((r) => setTimeout(r, 50)); return ok(); };
    await wait(() => window.CV && CV.layers && CV.layers.available(CV.layers.registry.find((d) => d.id === 'hillforts')));
    const button = document.querySelector('[data-layer-export="hillforts"]');
    button.click();
    const disabledWhileRunning = button.disabled;
    button.click(); // a second click while the export runs does nothing
    await wait(() => !button.disabled);
    await new Promise((r) => setTimeout(r, 1500));
    return { text: button.textContent, disabledWhileRunning };`);
  assert.deepEqual(seen, { text: 'Get adapted hillfort data (CC BY-SA 4.0)', disabledWhileRunning: true });
  const done = () => readdirSync(user.downloads).filter((f) => !f.endsWith('.wkdownload'));
  for (let i = 0; i < 50 && done().length < 1; i++) await pause(100);
  assert.deepEqual(done(), ['corvane-hillforts.geojson'], 'one file, under the export name');
  assert.ok(readFileSync(join(user.downloads, 'corvane-hillforts.geojson')).equals(readFileSync(HILLFORTS)), 'byte for byte');
});
