// Share and print in the real window: the share image and the A3 file are downloads that
// the shell stores in Downloads under unique names (the print server answers from fixtures).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { corvaneBin, fakeServer, freshUser, hasDisplay, runInShell } from './harness/index.js';

const fixture = (name) => readFileSync(new URL(`../fixtures/api/${name}`, import.meta.url));
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

test('the window saves the share image and the A3 file into Downloads', {
  skip: (!existsSync(corvaneBin()) && 'no test build') || (!hasDisplay && 'no display'),
}, async (t) => {
  const api = await fakeServer('api', (req, res, r) => {
    const m = /^\/print\/(preview|a3)$/.exec(r.path);
    if (!m) return;
    res.writeHead(200, { 'Content-Type': 'image/jpeg' });
    res.end(fixture(m[1] === 'a3' ? 'print-a3.jpg' : 'print-preview.jpg'));
  });
  t.after(() => api.close());
  const user = freshUser(t);
  writeFileSync(join(user.downloads, 'corvane-view.png'), 'an older share');

  const results = await runInShell(user, `
    const until = (name) => new Promise((resolve) => window.addEventListener(name, (e) => resolve(e.detail), { once: true }));
    while (!(window.CV && CV.map && CVShare && CVPrint)) await new Promise((r) => setTimeout(r, 100));
    while (!CV.map.isStyleLoaded()) await new Promise((r) => setTimeout(r, 100));
    CV.map.jumpTo({ center: [-1.85418, 51.42852], zoom: 15 });
    document.getElementById('share').click();
    const shared = until('cv:share-done');
    document.getElementById('shGo').click();
    const share = (await shared).result;
    // No outside network here: the page would refuse to print while offline.
    Object.defineProperty(Navigator.prototype, 'onLine', { get: () => true, configurable: true });
    const previewed = until('cv:print-preview');
    document.getElementById('print').click();
    const preview = (await previewed).ok;
    const saved = until('cv:print-save');
    document.querySelector('#printSheet .ps-save').click();
    const print = (await saved).result;
    await new Promise((r) => setTimeout(r, 1500));
    return { share, preview, print };`);
  assert.deepEqual(results, { share: 'download', preview: true, print: 'saved' });

  const expected = ['corvane-a3-51.4285_-1.8542.jpg', 'corvane-view (1).png', 'corvane-view.png'];
  for (let i = 0; i < 50 && readdirSync(user.downloads).filter((f) => !f.endsWith('.wkdownload')).length < 3; i++) await pause(100);
  assert.deepEqual(readdirSync(user.downloads).sort(), expected);
  assert.equal(readFileSync(join(user.downloads, 'corvane-view.png'), 'utf8'), 'an older share');
  assert.deepEqual(readFileSync(join(user.downloads, expected[0])), fixture('print-a3.jpg'));
  const [kind, width] = execFileSync('identify', ['-format', '%m %w', join(user.downloads, 'corvane-view (1).png')],
    { encoding: 'utf8' }).split(' ');
  assert.equal(kind, 'PNG');
  assert.ok(Number(width) >= 800, `the share image is the window's map: ${width}`);
});
