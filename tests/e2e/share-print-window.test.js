// Share and print in the real window: the share image and the A3 file are downloads that
// the shell stores in Downloads under unique names (the print server answers from fixtures).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { corvaneBin, fakeServer, freshUser, hasDisplay, runInShell } from './harness/index.js';
import { fakeEaWcs, hillfort, nationalGrid } from './harness/relief-fakes.js';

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

test('the window draws prints itself on its own origin, with the title header', {
  skip: (!existsSync(corvaneBin()) && 'no test build') || (!hasDisplay && 'no display'),
  timeout: 600000,
}, async (t) => {
  const centre = nationalGrid(-1.8542, 51.4285);
  await fakeEaWcs(t, hillfort(centre));
  const user = freshUser(t);
  const answers = await runInShell(user, `
    const ask = async (q) => {
      const r = await fetch(location.origin + '/print/' + q);
      const body = await r.blob();
      return [r.status, r.headers.get('Content-Type'), r.headers.get('X-Print-Title'), body.size > 0];
    };
    return [await ask('preview?lat=x&lon=1'), await ask('preview?lat=40.0000&lon=-100.0000'),
      await ask('preview?lat=51.4285&lon=-1.8542&text=Avebury')];`, { timeoutMs: 540000 });
  assert.equal(answers[0][0], 400);
  assert.equal(answers[1][0], 502, 'the terrain tiles cannot be reached: an error, not a sheet');
  assert.deepEqual(answers[2], [200, 'image/jpeg', 'standard', true]);
});
