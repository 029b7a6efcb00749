// The map and its view controller in Chromium, against local tile providers:
// street style under relief, the view note, relief switch, 3D, base map and
// network changes, and the peek hold.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';
import {
  mapServers, settled, jumpTo, visibility, rasterOpacity, pixelAt, texts, setRange, near, RELIEF_GREY, SATELLITE_GREEN,
} from './harness/map-helpers.js';

const SAVERNAKE = { center: [-1.6745, 51.3925], zoom: 13.5, bearing: 0, pitch: 0 };
const WOOD = [200, 215, 187]; // the street style's woodland, which the fixture puts under Savernake
const ENHANCED_IDS = ['pro-detail', 'pro-detail-us', 'pro-combined', 'pro-hillshade-nl'];

async function open(t, options = {}) {
  const servers = await mapServers(t);
  const opened = await openPage(t, { storage: { 'cv.view': JSON.stringify({ c: SAVERNAKE.center, z: 13.5, b: 0, p: 0 }) }, ...options });
  await settled(opened.page);
  return { ...opened, servers };
}

const click = (page, selector) => page.locator(selector).click();
const note = (page) => page.locator('#viewNote').textContent();

test('the street style draws with the relief over it, in the catalogue order', async (t) => {
  const { page, servers } = await open(t);
  assert.ok(servers.street.requests.some((r) => r.path.startsWith('/planet/')), 'street tiles fetched');
  assert.ok(servers.ea.requests.length > 0, 'England relief fetched');

  const order = await page.evaluate(() => window.CV.map.getStyle().layers.map((l) => l.id));
  const at = (id) => order.indexOf(id);
  assert.equal(order[0], 'osm-bg');
  assert.ok(at('osm-road') < at('ea') && at('ea') < at('usgs') && at('usgs') < at('pro-hillshade'));
  assert.ok(at('pro-combined-at') < at('hy-path') && at('hy-road') < at('sm-fill') && at('sm-line') < at('osm-waterway-name'));
  // Above the catalogue's layers only what the user draws or keeps: measured shapes, the dropped
  // pin, the outlines of offline areas and the finds log's pins.
  assert.equal(order.filter((id) => !/^(measure-|dropped-pin$|offline-areas$|finds-(pin|label)$)/.test(id)).at(-1), 'sm-label');

  const centre = [640, 430];
  assert.ok(near(await pixelAt(page, ...centre), RELIEF_GREY.map((v, i) => 0.85 * v + 0.15 * WOOD[i]), 16),
    'relief at 85% over the woodland');
  await click(page, '#lidarOn');
  await settled(page);
  assert.ok(near(await pixelAt(page, ...centre), WOOD, 10), 'the street style alone once relief is off');
});

test('the view note follows the view, the area and the zoom', async (t) => {
  const { page } = await open(t);
  const [detail, outside, proZoom, proFirst, combined] = await texts(page,
    ['note.detail', 'note.proOutside.at', 'note.proZoom', 'note.proFirst', 'note.combined']);

  await jumpTo(page, { center: [-3.7, 40.4], zoom: 14 }); // Madrid: no enhanced-view area
  await click(page, '#view [data-v="detail"]');
  assert.equal(await note(page), `${detail} ${outside}`);
  const shown = await visibility(page, ['ea', 'fr-alti', 'usgs', 'pro-detail']);
  assert.deepEqual(shown, { ea: true, 'fr-alti': true, usgs: true, 'pro-detail': true }, 'national relief stays visible');
  assert.equal(await page.locator('#view [data-v="detail"]').getAttribute('class'), 'on');

  await jumpTo(page, { center: [-1.6745, 51.3925], zoom: 12 });
  assert.equal(await note(page), `${detail} ${proZoom}`);
  await jumpTo(page, { center: [-1.6745, 51.3925], zoom: 14 });
  assert.equal(await note(page), `${detail} ${proFirst}`);

  // Relief off hides every relief layer; the note still follows the view.
  await click(page, '#lidarOn');
  await click(page, '#view [data-v="combined"]');
  const hidden = await visibility(page, ['ea', 'fr-hd', 'norway', ...ENHANCED_IDS]);
  assert.ok(Object.values(hidden).every((v) => v === false), JSON.stringify(hidden));
  assert.equal(await note(page), `${combined} ${proFirst}`);
  await click(page, '#lidarOn');
  assert.deepEqual(await visibility(page, ['ea', 'pro-combined', 'pro-detail']), { ea: true, 'pro-combined': true, 'pro-detail': false });
});

test('3D: terrain and a tilt from 0 to 1.5, back to 0 removes terrain and keeps the pitch', async (t) => {
  const { page, servers } = await open(t);
  await setRange(page, 'ex', 1.5);
  assert.deepEqual(await page.evaluate(() => window.CV.map.getTerrain()), { source: 'dem-mt', exaggeration: 1.5 });
  assert.equal(await page.locator('#exv').textContent(), '1.5×');
  await page.waitForFunction(() => !window.CV.map.isMoving() && Math.abs(window.CV.map.getPitch() - 60) < 0.5, null, { timeout: 60000 });
  for (let i = 0; i < 100 && !servers.terrain.requests.length; i++) await page.waitForTimeout(100);
  assert.ok(servers.terrain.requests.length > 0, 'terrain tiles fetched');

  await setRange(page, 'ex', 0);
  assert.equal(await page.evaluate(() => window.CV.map.getTerrain()), null);
  assert.equal(await page.locator('#exv').textContent(), 'off');
  await page.waitForTimeout(700);
  assert.equal(Math.round(await page.evaluate(() => window.CV.map.getPitch())), 60);
});

test('without imagery the map row is hidden and the base stays on streets, whatever was stored', async (t) => {
  const { page } = await open(t, { storage: { 'cv.base': 'sat' } });
  assert.equal(await page.locator('#mapRow').isVisible(), false);
  assert.deepEqual(await visibility(page, ['sat', 'osm-bg', 'osm-place-town']), { sat: null, 'osm-bg': true, 'osm-place-town': true });
  // A production build drops the prototype badge; the footer names every enhanced-view area.
  assert.equal(await page.locator('#badge').count(), 0);
  assert.equal(await page.locator('#footSources').getAttribute('data-i18n'), 'foot.sources.at');
  assert.equal(await page.locator('#footSources').textContent(), (await texts(page, ['foot.sources.at']))[0]);
});

test('satellite, then offline shows the streets; back online the imagery returns unasked', async (t) => {
  const { page, context, servers } = await open(t);
  // A non-production build without a key uses the public imagery server.
  await context.route('**/config.js', async (route) => {
    const response = await route.fetch();
    route.fulfill({ response, body: (await response.text()).replace(/"production":\s*true/, '"production": false') });
  });
  await page.reload();
  await settled(page);
  assert.equal(await page.locator('#mapRow').isVisible(), true);
  assert.equal(await page.locator('#badge').count(), 1, 'the badge stays outside production');
  const layers = ['sat', 'osm-bg', 'osm-road', 'hy-road', 'osm-place-town'];

  await click(page, '#base [data-b="sat"]');
  await settled(page);
  assert.deepEqual(await visibility(page, layers), { sat: true, 'osm-bg': false, 'osm-road': false, 'hy-road': false, 'osm-place-town': false });
  assert.equal(await page.locator('#esriCredit').isVisible(), true);
  assert.ok(servers.satPublic.requests.length > 0, 'imagery fetched');
  assert.equal(await page.evaluate(() => localStorage.getItem('cv.base')), 'sat');

  await context.setOffline(true);
  await page.waitForFunction(() => window.CV.map.getLayoutProperty('sat', 'visibility') === 'none');
  assert.deepEqual(await visibility(page, layers), { sat: false, 'osm-bg': true, 'osm-road': true, 'hy-road': false, 'osm-place-town': true });
  assert.equal(await page.locator('#esriCredit').isVisible(), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('cv.base')), 'sat', 'the choice is kept');

  await context.setOffline(false);
  await page.waitForFunction(() => window.CV.map.getLayoutProperty('sat', 'visibility') === 'visible');
  assert.deepEqual(await visibility(page, layers), { sat: true, 'osm-bg': false, 'osm-road': false, 'hy-road': false, 'osm-place-town': false });

  await click(page, '#base [data-b="hybrid"]');
  assert.deepEqual(await visibility(page, layers), { sat: true, 'osm-bg': false, 'osm-road': false, 'hy-road': true, 'osm-place-town': true });
  await settled(page);
  assert.ok(near(await pixelAt(page, 900, 200), SATELLITE_GREEN.map((v, i) => 0.85 * RELIEF_GREY[i] + 0.15 * v), 16));
});

test('holding peek hides all relief and releasing restores the strength', async (t) => {
  const { page } = await open(t);
  await setRange(page, 'op', 60);
  await click(page, '#view [data-v="svf"]');
  const ids = ['ea', 'fr-alti', 'pro-svf', 'pro-combined-nl'];
  assert.deepEqual(await rasterOpacity(page, ids), Object.fromEntries(ids.map((id) => [id, 0.6])));

  const box = await page.locator('#peek').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  assert.deepEqual(await rasterOpacity(page, ids), Object.fromEntries(ids.map((id) => [id, 0])));
  assert.match(await page.locator('#peek').getAttribute('class'), /\bheld\b/);
  await page.mouse.up();
  assert.deepEqual(await rasterOpacity(page, ids), Object.fromEntries(ids.map((id) => [id, 0.6])));
  assert.doesNotMatch(await page.locator('#peek').getAttribute('class') || '', /\bheld\b/);
  assert.equal(await page.locator('#opv').textContent(), '60%');
});
