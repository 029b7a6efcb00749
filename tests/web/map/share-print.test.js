// Share and A3 print, the page side: the share link and caption, the print request and
// title, and the print dialog's flow against a stand-in map and print server.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const plain = (value) => JSON.parse(JSON.stringify(value));
const loadShare = (config = {}) => loadPage(['map/share-caption.js'], { before(w) { w.CORVANE = config; } });
const shareParts = (config) => {
  const w = loadShare(config);
  // The module's private parts are reached through its own helper, as its files do.
  return w.CVUtil.module('CVShare').parts;
};

describe('share link and caption', () => {
  test('the link follows the web site when the build names one, else OpenStreetMap', () => {
    const site = shareParts({ webSite: 'https://corvane.app' });
    const spot = { zoom: 15.26, lat: 51.39262, lng: -1.67451 };
    assert.equal(site.shareLink({ ...spot, hide: false }), 'https://corvane.app/#15.3/51.3926/-1.6745');
    assert.equal(site.shareLink({ ...spot, hide: true }), 'https://corvane.app');
    assert.equal(site.hostLine(), 'corvane.app');
    const none = shareParts({});
    assert.equal(none.shareLink({ ...spot, hide: false }), 'https://www.openstreetmap.org/#map=15/51.3926/-1.6745');
    assert.equal(none.shareLink({ ...spot, hide: true }), 'https://www.openstreetmap.org/');
    assert.equal(none.hostLine(), 'Corvane Maps');
  });

  test('caption lines: hiding drops the place, and credits appear once in order', () => {
    const { captionLines } = shareParts({});
    const common = {
      viewLabel: 'Detail', host: 'Corvane Maps', reliefCredit: 'LiDAR © Environment Agency (OGL v3), enhanced by Corvane',
      baseCredit: 'Map © OpenStreetMap', highDetailCredits: ['EA 25 cm', 'OGL v3'],
      packCredits: ['Hillforts: Atlas', 'OGL v3', 'Hillforts: Atlas'],
    };
    const shown = captionLines({ ...common, centre: { lat: 51.39262, lng: -1.67451 } });
    assert.deepEqual(plain(shown), ['Corvane Maps · Detail', 'Corvane Maps',
      '51.3926, -1.6745 · LiDAR © Environment Agency (OGL v3), enhanced by Corvane · Map © OpenStreetMap',
      'EA 25 cm', 'OGL v3', 'Hillforts: Atlas']);
    const hidden = captionLines({ ...common, centre: null });
    assert.equal(hidden[2], 'LiDAR © Environment Agency (OGL v3), enhanced by Corvane · Map © OpenStreetMap');
    assert.ok(!hidden.join('\n').includes('51.39'));
  });

  test('wrapping: a long credit over several lines, an unbroken word split between characters', () => {
    const { wrapLine } = shareParts({});
    const measure = (text) => text.length * 10;
    const long = 'Heritage density: Historic England, Cadw, Historic Environment Scotland and more';
    const lines = wrapLine(long, 200, measure);
    assert.ok(lines.length > 3);
    assert.ok(lines.every((l) => measure(l) <= 200));
    assert.equal(lines.join(' '), long);
    assert.deepEqual(plain(wrapLine('ab ' + 'x'.repeat(45) + ' cd', 200, measure)),
      ['ab', 'x'.repeat(20), 'x'.repeat(20), 'x'.repeat(5) + ' cd']);
  });

  test('the band scales with the device-pixel ratio', () => {
    const { bandMetrics } = shareParts({});
    assert.deepEqual(plain(bandMetrics(1000, 1000)), { size: 12, margin: 12, lineHeight: 18, font: '12px -apple-system, system-ui, sans-serif' });
    const two = bandMetrics(2000, 1000);
    assert.deepEqual([two.size, two.margin, two.lineHeight], [24, 24, 35]);
    assert.equal(bandMetrics(1000, 0).size, 12000, 'no layout width: the ratio is the width itself');
  });
});

describe('print request and title', () => {
  const parts = () => loadPage(['map/print-request.js']).CVUtil.module('CVPrint').parts;

  test('title cleaning', () => {
    const { cleanTitle } = parts();
    for (const [given, sent] of [
      ['  lidar   PRINT ', ''], ['LiDAR print', ''], ['Maiden Castle', 'Maiden Castle'],
      ['Maiden \t\n Castle  ', 'Maiden Castle'], ['x'.repeat(40), 'x'.repeat(28)], ['', ''],
    ]) assert.equal(cleanTitle(given), sent, JSON.stringify(given));
  });

  test('custom titles are off in production unless switched on', () => {
    const { customTitlesOn } = parts();
    assert.equal(customTitlesOn({ production: true }), false);
    assert.equal(customTitlesOn({ production: true, printTitlesLive: true }), true);
    assert.equal(customTitlesOn({ production: false }), true);
  });

  test('the request and the file name use 4 decimals', () => {
    const { printRequest, fileName } = parts();
    const request = printRequest(51.39254, -1.67451, 'Maiden Castle');
    assert.equal(request.query, 'lat=51.3925&lon=-1.6745&text=Maiden%20Castle');
    assert.equal(fileName(request), 'corvane-a3-51.3925_-1.6745.jpg');
    assert.equal(printRequest(51.39254, -1.67451, '').query, 'lat=51.3925&lon=-1.6745');
  });
});

// ---- the dialog ------------------------------------------------------------------------

const HTML = '<p id="viewNote"></p><button id="print">Print</button>';

function printPage({ production = false, centre = { lng: -1.8543, lat: 51.4286 }, online = true, highDetail = false } = {}) {
  const calls = [];
  const pending = [];
  const saved = [];
  const w = loadPage(['map/catalogue-street.js', 'map/catalogue.js', 'map/print-request.js', 'map/print.js'], {
    html: HTML,
    before(win) {
      win.CORVANE = { production, api: '', origins: {} };
      Object.defineProperty(win.navigator, 'onLine', { get: () => online, configurable: true });
      win.CV = {
        map: { getCenter: () => centre },
        toast: (m) => { win.lastToast = typeof m === 'function' ? m() : m; },
        highDetailActive: () => highDetail,
      };
      // A print server whose answers the test releases one by one.
      win.CVApi = {
        on: () => false,
        proTemplate: (view) => `/pro/${view}/{z}/{x}/{y}.webp`,
        highDetailTemplate: () => '',
        layerTemplate: () => null,
        print(kind, query, options) {
          calls.push({ kind, query, options });
          return new Promise((resolve, reject) => { pending.push({ kind, query, resolve, reject }); });
        },
      };
      win.saveFile = async (blob, name) => { saved.push(name); return 'download'; };
    },
  });
  const answer = (i, title = null) => pending[i].resolve({ blob: new w.Blob(['img'], { type: 'image/jpeg' }), printTitle: title });
  const event = (name) => new Promise((resolve) => w.addEventListener(name, (e) => resolve(e.detail), { once: true }));
  return { w, calls, pending, saved, answer, event, P: w.CVPrint, dialog: () => w.document.getElementById('printSheet') };
}

describe('print dialog', () => {
  test('refusals: outside the print areas, on England\'s edge, offline, high-detail', () => {
    for (const [centre, why] of [[{ lng: -4.0, lat: 57.5 }, 'Highlands'], [{ lng: 5.0, lat: 52.3 }, 'Netherlands'],
      [{ lng: -2.0, lat: 55.82 }, 'on the bounding line']]) {
      const { w, calls, dialog } = printPage({ centre });
      w.document.getElementById('print').click();
      assert.equal(w.document.getElementById('viewNote').textContent, 'print.outside', why);
      assert.equal(dialog(), null, why);
      assert.equal(calls.length, 0, why);
    }
    const offline = printPage({ online: false });
    offline.w.document.getElementById('print').click();
    assert.equal(offline.w.lastToast, 'print.offline');
    const hd = printPage({ highDetail: true });
    hd.w.document.getElementById('print').click();
    assert.equal(hd.w.lastToast, 'print.highDetail');
    assert.equal(offline.calls.length + hd.calls.length, 0);
  });

  test('shipped configuration: no title sent, the field disabled, the gate message', async () => {
    const { w, calls, answer, event, dialog } = printPage({ production: true });
    w.localStorage.setItem('cv.printTitle', 'Avebury');
    w.document.getElementById('print').click();
    const input = w.document.getElementById('psTitle');
    assert.equal(input.disabled, true);
    assert.equal(calls[0].query, 'lat=51.4286&lon=-1.8543');
    assert.equal(dialog().querySelector('.ps-status').textContent, 'print.making');
    const done = event('cv:print-preview');
    answer(0);
    await done;
    assert.equal(dialog().querySelector('.ps-status').textContent, 'print.titleGate');
    assert.equal(dialog().querySelector('.ps-save').disabled, false);
    assert.equal(dialog().querySelector('.ps-note').textContent, 'print.note');
  });

  test('two quick previews: only the second answer is shown', async () => {
    const { w, calls, answer, event, P, dialog } = printPage();
    w.document.getElementById('print').click();
    const input = w.document.getElementById('psTitle');
    input.value = 'Avebury';
    dialog().querySelector('.ps-update').click();
    assert.equal(calls.length, 2);
    assert.equal(calls[1].query, 'lat=51.4286&lon=-1.8543&text=Avebury');
    assert.equal(calls[1].options.noStore, true);
    const second = event('cv:print-preview');
    answer(1, 'custom');
    await second;
    answer(0);
    await new Promise((r) => setTimeout(r, 20));
    assert.equal(P.state.lastQuery, calls[1].query, 'the older answer is dropped');
    assert.equal(dialog().querySelector('.ps-status').textContent, '');
    assert.equal(w.localStorage.getItem('cv.printTitle'), 'Avebury');
  });

  test('title answers: refused characters and a server without titles', async () => {
    const { w, answer, event, dialog } = printPage();
    w.document.getElementById('print').click();
    let done = event('cv:print-preview');
    answer(0);
    await done;
    w.document.getElementById('psTitle').value = 'Ǆ';
    done = event('cv:print-preview');
    dialog().querySelector('.ps-update').click();
    answer(1, 'standard');
    await done;
    assert.equal(dialog().querySelector('.ps-status').textContent, 'print.unsupportedTitle');
    done = event('cv:print-preview');
    dialog().querySelector('.ps-update').click();
    answer(2, null);
    await done;
    assert.equal(dialog().querySelector('.ps-status').textContent, 'print.oldTitle');
  });

  test('save after a title change previews first and saves only when that succeeds', async () => {
    const { w, calls, pending, answer, event, saved, dialog } = printPage();
    w.document.getElementById('print').click();
    let done = event('cv:print-preview');
    answer(0);
    await done;
    const input = w.document.getElementById('psTitle');
    input.value = 'Silbury Hill';
    // The new preview fails: nothing is saved.
    let finished = event('cv:print-save');
    dialog().querySelector('.ps-save').click();
    assert.equal(calls[1].kind, 'preview');
    pending[1].reject(Object.assign(new Error('server 502'), { code: 'failed' }));
    assert.equal((await finished).result, 'stopped');
    assert.equal(dialog().querySelector('.ps-status').textContent, 'print.failed');
    assert.equal(calls.length, 2);
    // Again, and this time it works: preview, then the A3 file under its name.
    finished = event('cv:print-save');
    dialog().querySelector('.ps-update').click();
    done = event('cv:print-preview');
    answer(2, 'custom');
    await done;
    dialog().querySelector('.ps-save').click();
    await new Promise((r) => setTimeout(r, 0));
    assert.equal(calls[3].kind, 'a3');
    assert.equal(dialog().querySelector('.ps-save').textContent, 'print.preparing');
    answer(3, 'custom');
    assert.equal((await finished).result, 'saved');
    assert.deepEqual(saved, ['corvane-a3-51.4286_-1.8543.jpg']);
    assert.equal(dialog().querySelector('.ps-save').textContent, 'print.saveAgain');
    // A failed A3 file: a toast, and the button says save again.
    finished = event('cv:print-save');
    dialog().querySelector('.ps-save').click();
    await new Promise((r) => setTimeout(r, 0));
    pending[4].reject(new Error('server 500'));
    await finished;
    assert.equal(w.lastToast, 'print.fileFailed');
    assert.equal(dialog().querySelector('.ps-save').textContent, 'print.save');
  });
});
