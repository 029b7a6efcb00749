// The dropped pin on a stand-in map: pin links, the sheet's lines, its actions, and
// the gestures that drop it or must not.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';
import { fakeMap } from '../tool-map-fake.js';

const LANGS = ['i18n/en-GB.js', 'i18n/cy.js', 'i18n/fr.js', 'i18n/de.js', 'i18n/nl.js', 'i18n/es.js'];
const SCRIPTS = [...LANGS, 'measure/strings-measure.js', 'pins/strings-pins.js', 'i18n/i18n.js', 'grid/osgrid.js',
  'measure/measure-geo.js', 'measure/measure.js', 'pins/pins-height.js', 'pins/pins-gestures.js', 'pins/pins.js'];

const tick = () => new Promise((r) => setTimeout(r, 0));

const opened = [];
after(() => Promise.all(opened.map((w) => w.happyDOM.close())));

function page({ hash = '', seed } = {}) {
  let map;
  const window = loadPage(SCRIPTS, {
    url: `http://app.test/${hash}`,
    before(w) {
      Object.defineProperty(w.navigator, 'language', { get: () => 'en-GB', configurable: true });
      map = fakeMap(w);
      w.CVPinHash = hash;
      w.CORVANE = { links: { site: 'corvane.app' } };
      const toasts = [];
      w.CV = { map, toasts, toast: (m) => toasts.push(typeof m === 'function' ? m() : m) };
      if (seed) seed(w);
    },
  });
  opened.push(window);
  const $ = (id) => window.document.getElementById(id);
  return { window, map, CV: window.CV, $ };
}

test('pin links: made from the pin, read back from a hash', async () => {
  const { window, CV } = page();
  assert.equal(CV.pins.link([-0.1, 51.5]), 'https://corvane.app/#14.0/51.50000/-0.10000?pin=51.50000,-0.10000');
  assert.equal(CV.pins.link({ lat: 51.5, lon: -0.1 }), 'https://corvane.app/#14.0/51.50000/-0.10000?pin=51.50000,-0.10000');
  const read = (h) => JSON.stringify(window.CVPins.pinFromHash(h));
  const cases = [
    ['#14/51.5/-0.1?pin=51.5,-0.1', '[-0.1,51.5]'],
    ['#?pin=-33.86,151.2&x=1', '[151.2,-33.86]'],
    ['#14/51.5/-0.1?pin=51.5', 'null'],
    ['#?pin=abc,1', 'null'],
    ['#?pin=51.5,-0.1e3', 'null'],
    ['#pin=51.5,-0.1', 'null'],
    ['', 'null'],
  ];
  for (const [hash, want] of cases) assert.equal(read(hash), want, hash);
});

test('opening with a pin in the hash drops it once the map has loaded; a bad one does nothing', async () => {
  const good = page({ hash: '#14/51.5/-0.1?pin=51.5,-0.1' });
  good.map.fire('load');
  await tick();
  assert.equal(good.$('pinLL').textContent, '51.50000, -0.10000');
  assert.ok(good.window.document.body.classList.contains('pin-open'));
  const bad = page({ hash: '#14/51.5/-0.1?pin=51.5' });
  bad.map.fire('load');
  await tick();
  assert.equal(bad.$('pinSheet'), null);
});

test('the sheet: coordinates, grid reference, outside links, the GPS line and the monument warning', async () => {
  const { CV, $, map } = page({
    seed(w) {
      w.CV.finds = { freshFix: () => ({ lon: -1.8, lat: 51.39, accuracy: 5, t: Date.now() }) };
      w.CV.monumentNear = async () => ({ name: 'Avebury <henge>', entry: '1', d: 0 });
    },
  });
  CV.pins.drop(-1.8, 51.4);
  await tick(); await tick();
  assert.equal($('pinLL').textContent, '51.40000, -1.80000');
  assert.match($('pinGrid').textContent, /^SU \d{5} \d{5}$/);
  assert.equal($('pinGrid').hidden, false);
  assert.equal($('pinGoogle').href, 'https://www.google.com/maps/search/?api=1&query=51.40000%2C-1.80000');
  assert.equal($('pinApple').href, 'https://maps.apple.com/?ll=51.40000%2C-1.80000&q=Dropped+pin');
  assert.equal($('pinGps').textContent, '1.11 km N of you');
  assert.equal($('pinWarning').textContent.startsWith('Inside a scheduled monument: Avebury <henge>.'), true);
  assert.equal(map.layers['dropped-pin'].layout.visibility, 'visible');
  // Outside Great Britain there is no grid reference.
  CV.pins.drop(2.35, 48.85);
  assert.equal($('pinGrid').hidden, true);
  // Invalid coordinates and drops while measuring are ignored.
  CV.pins.drop(200, 0);
  CV.pins.drop(0, Number.NaN);
  assert.equal($('pinLL').textContent, '48.85000, 2.35000');
  CV.pins.close();
  CV.measure.start();
  CV.pins.drop(1, 1);
  assert.equal($('pinSheet').hidden, true);
});

test('height: the 3D terrain divided by its exaggeration; a reading of exactly 0 shows nothing', async () => {
  const { CV, $, map, window } = page();
  const parts = window.CVUtil.module('CVPins').parts;
  map.terrain = { source: 'dem-mt', exaggeration: 2 };
  map.terrainElevation = 300;
  CV.pins.drop(-1.8, 51.4);
  await tick(); await tick();
  assert.equal($('pinHeight').textContent, 'Height about 150 m · approximate, from the Mapterhorn terrain model');
  map.terrainElevation = 0;
  CV.pins.drop(-1.8, 51.41);
  await tick(); await tick();
  assert.equal($('pinHeight').hidden, true);
  // The terrain tile and pixel of a point.
  const { tileFor, terrarium } = parts;
  const tile = tileFor(0, 0, 1);
  assert.deepEqual([tile.x, tile.y, tile.fx, tile.fy], [1, 1, 0, 0]);
  assert.equal(terrarium(128, 0, 0), 0);
  assert.equal(terrarium(128, 100, 128), 100.5);
});

test('actions: copy, save as a site, share through the share module or by copying, measure from here', async () => {
  const copied = [];
  const { CV, $, window } = page({
    seed(w) {
      Object.defineProperty(w.navigator, 'clipboard', { value: { writeText: async (s) => { copied.push(s); } }, configurable: true });
      w.CV.finds = { addSite: (p) => { w.siteAt = p; return true; } };
    },
  });
  CV.pins.drop(-0.1, 51.5);
  $('pinLL').click();
  await tick();
  assert.deepEqual(copied, ['51.50000, -0.10000']);
  assert.equal(CV.toasts.at(-1), 'Copied.');
  // Without the share module the text is copied.
  $('pinShare').click();
  await tick(); await tick();
  assert.equal(copied.at(-1), 'Dropped pin: 51.50000, -0.10000\nhttps://corvane.app/#14.0/51.50000/-0.10000?pin=51.50000,-0.10000');
  // With it, the share module gets the text; a failed share says so.
  CV.shareText = async () => { throw new Error('refused'); };
  $('pinShare').click();
  await tick(); await tick();
  assert.equal(CV.toasts.at(-1), 'Sharing did not work. Please try again.');
  $('pinSave').click();
  assert.deepEqual({ ...window.siteAt }, { lon: -0.1, lat: 51.5 });
  assert.equal($('pinSheet').hidden, true);
  CV.pins.drop(-0.1, 51.5);
  $('pinMeasure').click();
  assert.equal(CV.measure.active(), true);
  assert.equal($('pinSheet').hidden, true);
  assert.equal(JSON.stringify(window.CVMeasure.state().points), '[[-0.1,51.5]]');
});

test('a right click drops the pin and swallows the next click; not while measuring', async () => {
  const { CV, $, map, window } = page();
  let clicks = 0;
  map.container.addEventListener('click', () => { clicks++; });
  const at = map.project([-1.8, 51.4]);
  map.canvas.dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: at.x, clientY: at.y }));
  assert.equal($('pinLL').textContent, '51.40000, -1.80000');
  map.canvas.dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
  map.canvas.dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
  assert.equal(clicks, 1);
  CV.pins.close();
  CV.measure.start();
  map.canvas.dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: at.x, clientY: at.y }));
  assert.equal($('pinSheet').hidden, true);
});

test('a long press drops the pin after 500 ms unless the pointer moves more than 10 px or the map moves', async () => {
  const { $, map, window } = page();
  const press = (moveBy, moveMap) => {
    map.canvas.dispatchEvent(new window.PointerEvent('pointerdown', { bubbles: true, pointerId: 1, isPrimary: true, button: 0, clientX: 500, clientY: 400 }));
    if (moveBy) map.canvas.dispatchEvent(new window.PointerEvent('pointermove', { bubbles: true, pointerId: 1, clientX: 500 + moveBy, clientY: 400 }));
    if (moveMap) map.fire('movestart');
    return new Promise((r) => setTimeout(r, 600));
  };
  await press(11);
  assert.equal($('pinSheet'), null);
  await press(0, true);
  assert.equal($('pinSheet'), null);
  await press(9);
  assert.equal($('pinLL').textContent, '51.40000, -1.80000');
});

test('a dialog appearing while a press waits lets the press go', async () => {
  const { $, map, window } = page();
  map.canvas.dispatchEvent(new window.PointerEvent('pointerdown', { bubbles: true, pointerId: 1, isPrimary: true, button: 0, clientX: 500, clientY: 400 }));
  const dialog = window.document.createElement('div');
  dialog.setAttribute('role', 'dialog');
  window.document.body.appendChild(dialog);
  await new Promise((r) => setTimeout(r, 600));
  assert.equal($('pinSheet'), null);
});
