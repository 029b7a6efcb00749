// Share and print in Chromium against the served page: the captioned image at device-pixel
// ratios 1 and 2 with the private layers hidden and restored, and a print previewed and
// saved through the dialog (the print server answers from fixtures).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openPage } from './harness/index.js';
import { mapServers, settled } from './harness/map-helpers.js';

const AVEBURY = { c: [-1.85418, 51.42852], z: 15.26, b: 0, p: 0 };
const fixture = (name) => readFileSync(new URL(`../fixtures/api/${name}`, import.meta.url));

async function openAt(t, options = {}) {
  const opened = await openPage(t, { ...options, storage: { 'cv.view': JSON.stringify(AVEBURY), ...options.storage } });
  await opened.page.waitForFunction(() => window.CV && window.CV.map && window.CVShare && window.CVPrint);
  await settled(opened.page, { tiles: false });
  return opened;
}

// Size and the colour at a point of a downloaded image, read by ImageMagick.
function imageFacts(file, points = []) {
  const [width, height] = execFileSync('identify', ['-format', '%w %h', file], { encoding: 'utf8' }).split(' ').map(Number);
  const colours = points.map(([x, y]) => execFileSync('convert',
    [file, '-format', `%[fx:round(255*p{${x},${y}}.r)],%[fx:round(255*p{${x},${y}}.g)],%[fx:round(255*p{${x},${y}}.b)]`, 'info:'],
    { encoding: 'utf8' }).split(',').map(Number));
  return { width, height, colours };
}

async function shareOnce(page, hide) {
  await page.click('#share');
  await page.waitForSelector('#shareSheet:not([hidden])');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'shGo');
  if ((await page.isChecked('#shHide')) !== hide) await page.click('#shHide');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#shGo')]);
  const dir = mkdtempSync(join(tmpdir(), 'corvane-share-'));
  const file = join(dir, 'view.png');
  await download.saveAs(file);
  return { name: download.suggestedFilename(), file, done: () => rmSync(dir, { recursive: true, force: true }) };
}

for (const ratio of [1, 2]) {
  test(`share at device-pixel ratio ${ratio}: the map with its caption band, downloaded`, async (t) => {
    await mapServers(t);
    const { page } = await openAt(t, { deviceScaleFactor: ratio });
    // A private layer (the dropped pin, drawn large in magenta at the centre) that the hide
    // option must take out and put back.
    await page.evaluate(() => {
      const map = window.CV.map;
      const centre = { type: 'Point', coordinates: map.getCenter().toArray() };
      if (map.getSource('dropped-pin')) map.getSource('dropped-pin').setData(centre);
      else map.addSource('dropped-pin', { type: 'geojson', data: centre });
      if (!map.getLayer('dropped-pin')) map.addLayer({ id: 'dropped-pin', type: 'circle', source: 'dropped-pin' });
      map.setPaintProperty('dropped-pin', 'circle-radius', 30);
      map.setPaintProperty('dropped-pin', 'circle-color', '#ff00ff');
      map.setLayoutProperty('dropped-pin', 'visibility', 'visible');
      window.__seen = [];
      map.on('render', () => { window.__seen.push(map.getLayoutProperty('dropped-pin', 'visibility') || 'visible'); });
    });
    await settled(page, { tiles: false });
    const canvas = await page.evaluate(() => [window.CV.map.getCanvas().width, window.CV.map.getCanvas().height]);
    assert.equal(canvas[0], 1280 * ratio);

    const shared = await shareOnce(page, true);
    t.after(shared.done);
    assert.equal(shared.name, 'corvane-view.png');
    assert.equal(await page.evaluate(() => window.CVShare.lastResult), 'download');
    assert.equal(await page.evaluate(() => localStorage.getItem('cv.shareHide')), '1');
    assert.equal(await page.evaluate(() => window.CV.map.getLayoutProperty('dropped-pin', 'visibility') || 'visible'),
      'visible', 'the pin is back');
    assert.ok(await page.evaluate(() => window.__seen.includes('none')), 'a frame was drawn without the pin');

    const margin = 12 * ratio, lineHeight = Math.ceil(1.45 * 12 * ratio);
    const { width, height, colours } = imageFacts(shared.file, [[canvas[0] - 2, canvas[1] + 2], [canvas[0] / 2, canvas[1] / 2]]);
    assert.equal(width, canvas[0]);
    const lines = (height - canvas[1] - 2 * margin) / lineHeight;
    assert.ok(Number.isInteger(lines) && lines >= 3, `band of whole lines: ${lines}`);
    assert.deepEqual(colours[0], [0x14, 0x17, 0x1a], 'the band is dark');
    assert.notDeepEqual(colours[1], [255, 0, 255], 'no pin at the centre of the image');
  });
}

test('share with the location shown: the link names the spot, and the option is remembered', async (t) => {
  await mapServers(t);
  const { page } = await openAt(t, { storage: { 'cv.shareHide': '0' } });
  const shared = await shareOnce(page, false);
  t.after(shared.done);
  const link = await page.evaluate(() => window.CVShare.lastLink);
  assert.match(link, /#map=15\/51\.4285\/-1\.8542$/);
  assert.equal(await page.evaluate(() => localStorage.getItem('cv.shareHide')), '0');
  // Hidden, the link is the map site's front page.
  await (await shareOnce(page, true)).done();
  assert.equal(await page.evaluate(() => window.CVShare.lastLink), 'https://www.openstreetmap.org/');
});

test('print: refused outside England, previewed and saved in England', async (t) => {
  await mapServers(t);
  const { page } = await openAt(t);
  const asked = [];
  await page.route(/\/print\/(preview|a3)\?/, async (route) => {
    const url = new URL(route.request().url());
    asked.push(url.pathname + url.search);
    const a3 = url.pathname.endsWith('/a3');
    await route.fulfill({ status: 200, contentType: 'image/jpeg', body: fixture(a3 ? 'print-a3.jpg' : 'print-preview.jpg') });
  });

  // The test's network namespace has no outside link, so the page starts offline: refused.
  if (!(await page.evaluate(() => navigator.onLine))) {
    await page.click('#print');
    assert.equal(await page.textContent('#toast'), 'Prints are made on our server, so they need a signal.');
    await page.evaluate(() => { Object.defineProperty(Navigator.prototype, 'onLine', { get: () => true, configurable: true }); });
  }
  await page.evaluate(() => { window.CV.map.jumpTo({ center: [5.0, 52.3] }); });
  await settled(page, { tiles: false });
  const note = await page.evaluate(() => { document.getElementById('print').click(); return document.getElementById('viewNote').textContent; });
  assert.equal(note, 'Prints cover England and the United States (lower 48).');
  assert.equal(await page.$('#printSheet'), null);

  await page.evaluate(() => { window.CV.map.jumpTo({ center: [-1.85418, 51.42852] }); });
  await settled(page, { tiles: false });
  const previewed = page.evaluate(() => new Promise((resolve) => {
    window.addEventListener('cv:print-preview', (e) => resolve(e.detail), { once: true });
  }));
  await page.click('#print');
  assert.equal((await previewed).ok, true);
  assert.deepEqual(asked, ['/print/preview?lat=51.4285&lon=-1.8542']);
  assert.equal(await page.isDisabled('#psTitle'), true, 'custom titles are off in a production build');
  assert.equal(await page.textContent('#printSheet .ps-status'), 'Custom titles are not enabled yet. This has the standard title.');
  assert.ok(await page.evaluate(() => document.querySelector('#printSheet .ps-preview').naturalWidth > 0), 'the preview shows');

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#printSheet .ps-save')]);
  assert.equal(download.suggestedFilename(), 'corvane-a3-51.4285_-1.8542.jpg');
  await page.waitForFunction(() => document.querySelector('#printSheet .ps-save').textContent === 'Save A3 file again');
  assert.deepEqual(asked.slice(1), ['/print/a3?lat=51.4285&lon=-1.8542']);
});
