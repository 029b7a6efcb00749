// Map glyphs: the build turns the three Noto Sans faces into exactly five ranges each.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, statSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const script = fileURLToPath(new URL('../../tools/glyphs/make-glyphs.js', import.meta.url));
const FONTS = '/usr/share/fonts/truetype/noto';

test('three faces, five ranges each, and the font licence', { skip: !existsSync(join(FONTS, 'NotoSans-Regular.ttf')) && 'fonts-noto-core missing' }, (t) => {
  const out = mkdtempSync(join(tmpdir(), 'cv-glyphs-'));
  t.after(() => rmSync(out, { recursive: true, force: true }));
  execFileSync(process.execPath, [script, out]);
  assert.deepEqual(readdirSync(out).sort(), ['LICENSE-NotoSans.txt', 'NotoSans-Bold', 'NotoSans-Italic', 'NotoSans-Regular']);
  for (const face of ['NotoSans-Bold', 'NotoSans-Italic', 'NotoSans-Regular']) {
    assert.deepEqual(readdirSync(join(out, face)).sort(),
      ['0-255.pbf', '256-511.pbf', '512-767.pbf', '7680-7935.pbf', '8192-8447.pbf'], face);
    for (const file of readdirSync(join(out, face))) assert.ok(statSync(join(out, face, file)).size > 10000, `${face}/${file}`);
  }
});

test('a missing output folder or font is a clear error', () => {
  const usage = spawnSync(process.execPath, [script]);
  assert.equal(usage.status, 2);
  assert.match(String(usage.stderr), /usage/);
  const out = mkdtempSync(join(tmpdir(), 'cv-glyphs-'));
  const missing = spawnSync(process.execPath, [script, out, join(out, 'no-fonts')]);
  rmSync(out, { recursive: true, force: true });
  assert.equal(missing.status, 1);
  assert.match(String(missing.stderr), /font not found/);
});
