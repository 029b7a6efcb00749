// Where the map opens (stored view, address hash), the demonstration sites,
// the panel's fold state across a restart and its two layouts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, freshProfile } from './harness/index.js';
import { mapServers, settled, visibility, setRange } from './harness/map-helpers.js';

const camera = (page) => page.evaluate(() => {
  const map = window.CV.map;
  const c = map.getCenter();
  return { lng: +c.lng.toFixed(4), lat: +c.lat.toFixed(4), zoom: +map.getZoom().toFixed(2), bearing: map.getBearing(), pitch: map.getPitch() };
});
// Waits for the map to come to rest tilted to 3D's 60°; on a timeout, says where it stopped.
const tilted = (page, what) => page.waitForFunction(() => !window.CV.map.isMoving() && window.CV.map.getPitch() > 59.5, null, { timeout: 60000 })
  .catch(async (error) => { throw new Error(`${what}: ${JSON.stringify(await camera(page))}: ${error.message}`); });
const stored = (view) => ({ 'cv.view': JSON.stringify(view) });
const DEFAULT = { lng: -1.6745, lat: 51.3925, zoom: 13.5, bearing: 0, pitch: 0 };

test('a stored view is validated before use', async (t) => {
  await mapServers(t);
  const cases = [
    ['latitude 86 falls back to the default', { c: [-1, 86], z: 12, b: 10, p: 10 }, DEFAULT],
    ['a zoom out of range falls back to the default', { c: [-0.69, 54.07], z: 23, b: 0, p: 0 }, DEFAULT],
    ['pitch 95 starts at 80, a bearing that is no number at 0', { c: [-0.69, 54.07], z: 12, b: 'east', p: 95 },
      { lng: -0.69, lat: 54.07, zoom: 12, bearing: 0, pitch: 80 }],
  ];
  for (const [name, view, expected] of cases) {
    const { page, close } = await openPage(t, { storage: stored(view) });
    await page.waitForFunction(() => window.CV && window.CV.map);
    assert.deepEqual(await camera(page), expected, name);
    await close();
  }
});

test('the view is stored after a move, and a hash wins over it at the next start', async (t) => {
  await mapServers(t);
  const profile = freshProfile(t);

  const first = await openPage(t, { profile });
  await settled(first.page, { tiles: false });
  await first.page.evaluate(() => new Promise((resolve) => {
    window.CV.map.once('moveend', resolve);
    window.CV.map.jumpTo({ center: [-0.690512345, 54.069712345], zoom: 15.256, bearing: 20.4, pitch: 30.6 });
  }));
  assert.deepEqual(JSON.parse(await first.page.evaluate(() => localStorage.getItem('cv.view'))),
    { c: [-0.69051, 54.06971], z: 15.26, b: 20, p: 31 });
  await first.close();

  const second = await openPage(t, { profile });
  assert.deepEqual(await camera(second.page), { lng: -0.6905, lat: 54.0697, zoom: 15.26, bearing: 20, pitch: 31 });
  await second.close();

  const third = await openPage(t, { profile, hash: '12/51.5/-0.12' });
  await third.page.waitForFunction(() => window.CV && window.CV.map);
  assert.deepEqual(await camera(third.page), { lng: -0.12, lat: 51.5, zoom: 12, bearing: 0, pitch: 0 });
  assert.equal(await third.page.evaluate(() => window.CVPinHash), '#12/51.5/-0.12');
});

test('demonstration sites choose their view and fly there', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t);
  await settled(page, { tiles: false });
  const fly = async (key) => {
    await page.evaluate((key) => new Promise((resolve) => {
      window.CV.map.once('moveend', resolve);
      document.querySelector(`[data-go="${key}"]`).click();
    }), key);
    return {
      view: await page.evaluate(() => window.view),
      marked: await page.locator('#view button.on').getAttribute('data-v'),
      camera: await camera(page),
    };
  };

  const wharram = await fly('wharram');
  assert.deepEqual(wharram, { view: 'detail', marked: 'detail', camera: { lng: -0.6905, lat: 54.0697, zoom: 16.3, bearing: 0, pitch: 0 } });
  assert.deepEqual(await visibility(page, ['pro-detail', 'pro-combined', 'ea']), { 'pro-detail': true, 'pro-combined': false, ea: true });
  assert.match(await page.locator('#sheet').getAttribute('class'), /\bmin\b/);

  const mesa = await fly('mesa');
  assert.equal(mesa.view, 'national');
  assert.equal(mesa.marked, 'national');
  assert.equal(mesa.camera.zoom, 14.2);
  assert.deepEqual(await visibility(page, ['pro-detail', 'usgs']), { 'pro-detail': false, usgs: true });
});

test('with 3D on and the map flat, a flight is not cut short: it ends where it was going, then the map tilts', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t);
  await settled(page, { tiles: false });
  await setRange(page, 'ex', 1.5);
  await tilted(page, 'switching 3D on');
  const cases = [
    ['a demonstration site', 'wharram', { lng: -0.6905, lat: 54.0697, zoom: 16.3 }],
    ['a panel change during a flight', 'strength', { lng: -1.8, lat: 51.2, zoom: 14 }],
  ];
  for (const [name, action, target] of cases) {
    await page.evaluate(() => new Promise((resolve) => {
      window.CV.map.once('moveend', resolve);
      window.CV.map.jumpTo({ pitch: 0 });
    }));
    await page.evaluate((action) => {
      if (action === 'wharram') {
        document.querySelector('[data-go="wharram"]').click();
      } else {
        window.CV.map.flyTo({ center: [-1.8, 51.2], zoom: 14, duration: 1500 });
        document.getElementById('op').dispatchEvent(new Event('input', { bubbles: true }));
      }
    }, action);
    await tilted(page, name);
    const { lng, lat, zoom } = await camera(page);
    assert.ok(Math.abs(lng - target.lng) < 1e-3 && Math.abs(lat - target.lat) < 1e-3 && Math.abs(zoom - target.zoom) < 0.05,
      `${name}: ended at ${lng}, ${lat}, zoom ${zoom}`);
  }

  // A flight that starts while the tilt is under way keeps the pitch it starts from, so the
  // tilt resumes once it lands. MapLibre's clock is held halfway through the tilt, so the
  // flight starts there however slow the frames are.
  const cutAt = await page.evaluate(() => new Promise((resolve) => {
    const map = window.CV.map;
    const start = performance.now();
    maplibregl.setNow(start);
    const halfway = () => {
      if (map.getPitch() < 20) return;
      map.off('pitch', halfway);
      setTimeout(() => {
        const pitch = map.getPitch();
        maplibregl.restoreNow();
        map.flyTo({ center: [-1.5, 51], zoom: 13, duration: 1500 });
        resolve(pitch);
      }, 0);
    };
    map.jumpTo({ center: [-1.8, 51.2], zoom: 14, pitch: 0 });
    map.on('pitch', halfway);
    document.getElementById('op').dispatchEvent(new Event('input', { bubbles: true }));
    // Once the tilt has begun (it may wait for a timer), its clock moves halfway.
    setTimeout(() => maplibregl.setNow(start + 300), 0);
  }));
  assert.ok(cutAt > 30 && cutAt < 59.5, `the flight started at ${cutAt}°`);
  await tilted(page, `after a flight from ${cutAt}°`);
  const { lng, lat, zoom } = await camera(page);
  assert.deepEqual({ lng, lat, zoom }, { lng: -1.5, lat: 51, zoom: 13 });
});

test('the panel stays folded after a restart', async (t) => {
  await mapServers(t);
  const profile = freshProfile(t);
  const first = await openPage(t, { profile });
  await first.page.locator('#fold').click();
  assert.match(await first.page.locator('#sheet').getAttribute('class'), /\bfold\b/);
  assert.equal(await first.page.locator('#fold').getAttribute('aria-expanded'), 'false');
  assert.equal(await first.page.locator('#fold').getAttribute('title'), 'Show the panel');
  assert.equal(await first.page.locator('#view').isVisible(), false, 'only the header row remains');
  await first.close();

  const second = await openPage(t, { profile });
  await second.page.waitForFunction(() => window.CV && window.CV.map);
  assert.match(await second.page.locator('#sheet').getAttribute('class'), /\bfold\b/);
  assert.equal(await second.page.locator('#fold').getAttribute('title'), 'Show the panel');
  await second.page.locator('#fold').click();
  assert.equal(await second.page.locator('#view').isVisible(), true);
  assert.equal(await second.page.evaluate(() => localStorage.getItem('cv.panelFolded')), '0');
});

test('the panel is a card from 900 px and a bottom sheet below', async (t) => {
  await mapServers(t);
  const box = (page) => page.evaluate(() => {
    const r = document.getElementById('sheet').getBoundingClientRect();
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return { left: r.left, bottom: innerHeight - r.bottom, width: r.width, height: r.height, grab: shown('grab'), fold: shown('fold') };
  });

  const wide = await openPage(t, { viewport: { width: 1280, height: 860 } });
  const card = await box(wide.page);
  assert.deepEqual({ left: card.left, bottom: card.bottom, width: card.width, grab: card.grab, fold: card.fold },
    { left: 12, bottom: 12, width: 340, grab: false, fold: true });
  assert.ok(card.height <= 0.7 * 860 + 0.5);
  await wide.close();

  const narrow = await openPage(t, { viewport: { width: 600, height: 800 } });
  const sheet = await box(narrow.page);
  assert.deepEqual(sheet, { left: 0, bottom: 0, width: 600, height: 128, grab: true, fold: false });
  await narrow.page.locator('#grab').click();
  const open = await box(narrow.page);
  assert.ok(open.height > 128 && open.height <= 0.7 * 800 + 0.5, JSON.stringify(open));
  await narrow.page.evaluate(() => window.CV.minimiseSheet());
  assert.equal((await box(narrow.page)).height, 128);
});

test('the protected-site alert demonstration flies there, drops a dot, then runs the check and the demo', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t);
  await settled(page, { tiles: false });
  const calls = await page.evaluate(() => new Promise((resolve) => {
    const calls = [];
    // Stand-ins for the scheduled-monuments module, which loads after the map core.
    window.checkProtected = (lng, lat, accuracy) => new Promise((done) => {
      calls.push(['check', lng, lat, accuracy]);
      setTimeout(() => { calls.push(['checked']); done(); }, 200);
    });
    window.CVSafety = { demo: () => { calls.push(['demo']); resolve(calls); } };
    document.getElementById('demoAlert').click();
    const dot = document.querySelector('.me-dot.demo');
    calls.push(['dot', dot && dot.getAttribute('title')]);
  }));
  assert.deepEqual(calls, [['dot', 'Demo position'], ['check', -2.4675, 50.6942, 0], ['checked'], ['demo']]);
  assert.deepEqual(await camera(page), { lng: -2.4675, lat: 50.6942, zoom: 15.8, bearing: 0, pitch: 0 });
  assert.match(await page.locator('#sheet').getAttribute('class'), /\bmin\b/);
});
