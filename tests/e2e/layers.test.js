// Layer packs in Chromium against local tile providers: state and storage, the last
// request winning, a heat pack from a fixture density file, historic rasters through
// the tile scheme, national relief packs, popups from the shipped files and the menu
// by keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { openPage, freshProfile, fakeServer, repoRoot } from './harness/index.js';
import { mapServers, settled, jumpTo, setRange } from './harness/map-helpers.js';

const fixture = (name) => readFileSync(new URL(`../fixtures/layers/${name}`, import.meta.url));
const shipped = (name) => `${repoRoot}web/heat/${name}`;
const AVEBURY = { center: [-1.85418, 51.42852], zoom: 9, bearing: 0, pitch: 0 };

/**
 * Answers the page's heat files from fixtures: `files` maps a file name below heat/ to
 * its bytes; `hold` (a promise) delays the body of GET requests until it settles.
 */
async function routeHeat(page, files, hold = {}) {
  await page.route(/\/heat\/[\w-]+\.json(\?.*)?$/, async (route) => {
    const name = new URL(route.request().url()).pathname.split('/').pop();
    if (!files[name]) return route.continue();
    if (route.request().method() === 'GET' && hold[name]) await hold[name];
    await route.fulfill({ status: 200, contentType: 'application/json', body: files[name] });
  });
}

const state = (page, id) => page.evaluate((id) => window.CV.layers.state(id), id);
const layerIds = (page) => page.evaluate(() => window.CV.map.getStyle().layers.map((l) => l.id).filter((id) => id.startsWith('pack-')));
const waitIdle = (page, id) => page.waitForFunction((id) => { const s = window.CV.layers.state(id); return s && !s.loading; }, id);
const rowStatus = (page, id) => page.evaluate((id) => {
  const status = document.querySelector(`[data-layer-row="${id}"] .layer-status`);
  return status.hidden ? '' : status.textContent;
}, id);

async function openAt(t, view, { storage = {}, profile, files = {}, hold = {} } = {}) {
  const opened = await openPage(t, {
    profile,
    storage: { 'cv.view': JSON.stringify({ c: view.center, z: view.zoom, b: 0, p: 0 }), ...storage },
    path: 'layers/layers.css', // a plain file: no page script runs before the routes are in place
  });
  await routeHeat(opened.page, files, hold);
  await opened.page.goto(opened.base, { waitUntil: 'load' });
  await opened.page.waitForFunction(() => window.CV && window.CV.layers);
  await settled(opened.page, { tiles: false });
  return opened;
}

test('density packs: the last request wins, a valid file draws, an unsafe one shows the load error', async (t) => {
  await mapServers(t);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const { page } = await openAt(t, AVEBURY, {
    files: { 'monuments-en.json': fixture('density-england.json'), 'sites-wales.json': fixture('density-threshold-4.json') },
    hold: { 'monuments-en.json': held },
  });
  const id = 'heat-monuments-en';
  await page.waitForFunction(() => !document.querySelector('[data-layer-row="heat-monuments-en"]').hidden);

  // On and off before the file arrives: nothing stays behind.
  await page.evaluate(() => { window.CV.layers.setEnabled('heat-monuments-en', true); window.CV.layers.setEnabled('heat-monuments-en', false); });
  assert.deepEqual(await layerIds(page), []);
  assert.equal((await state(page, id)).loading, false);
  assert.equal(await rowStatus(page, id), '');

  // On, off, on: while held the status says so; then exactly one layer from the file.
  await page.evaluate(() => {
    window.CV.layers.setEnabled('heat-monuments-en', true);
    window.CV.layers.setEnabled('heat-monuments-en', false);
    window.CV.layers.setEnabled('heat-monuments-en', true);
  });
  assert.equal(await rowStatus(page, id), 'Loading layer…');
  release();
  await waitIdle(page, id);
  assert.deepEqual(await layerIds(page), ['pack-heat-monuments-en']);
  const drawn = await page.evaluate(() => {
    const map = window.CV.map;
    const layer = map.getLayer('pack-heat-monuments-en');
    const order = map.getStyle().layers.map((l) => l.id);
    return {
      type: layer.type, minzoom: layer.minzoom, maxzoom: layer.maxzoom,
      weights: map.getSource('pack-heat-monuments-en').serialize().data.features.map((f) => f.properties.weight),
      belowMonuments: order.indexOf('pack-heat-monuments-en') === order.indexOf('sm-fill') - 1,
      opacity: map.getPaintProperty('pack-heat-monuments-en', 'heatmap-opacity'),
    };
  });
  assert.deepEqual(drawn.weights, [36, 20, 12, 5, 9]);
  assert.deepEqual([drawn.type, drawn.minzoom, drawn.maxzoom, drawn.belowMonuments], ['heatmap', 5, 12, true]);
  assert.deepEqual(drawn.opacity, ['interpolate', ['linear'], ['zoom'], 5, 0.8, 12, 0.8, 14, 0]);
  assert.equal(await rowStatus(page, id), '');

  // Threshold 4: the pack stays on with the load error and no layer.
  await page.evaluate(() => window.CV.layers.setEnabled('heat-sites-wales', true));
  await waitIdle(page, 'heat-sites-wales');
  assert.deepEqual(await state(page, 'heat-sites-wales'), { enabled: true, opacity: 1, loading: false, error: true });
  assert.equal(await rowStatus(page, 'heat-sites-wales'), 'Layer could not load. Turn it off and on to try again.');
  assert.deepEqual(await layerIds(page), ['pack-heat-monuments-en']);
});

test('state survives a restart; national packs follow the relief switch and strength', async (t) => {
  await mapServers(t);
  const profile = freshProfile(t);
  const files = { 'monuments-en.json': fixture('density-england.json') };
  const stored = JSON.stringify({ ea: { enabled: true, opacity: 0.5 }, 'heat-monuments-en': { enabled: true, opacity: 0.4 }, gone: { enabled: true } });
  const first = await openAt(t, AVEBURY, { profile, files, storage: { 'cv.layers.v1': stored } });
  let page = first.page;
  await waitIdle(page, 'heat-monuments-en');
  assert.deepEqual(await layerIds(page), ['pack-heat-monuments-en']);

  await setRange(page, 'op', 50);
  assert.equal(await page.evaluate(() => window.CV.map.getPaintProperty('ea', 'raster-opacity')), 0.25);
  await page.locator('#lidarOn').click();
  await page.evaluate(() => window.CV.layers.setEnabled('ea', true));
  assert.equal(await page.evaluate(() => window.CV.map.getLayoutProperty('ea', 'visibility')), 'none', 'hidden while relief is off');
  await page.locator('#lidarOn').click();
  assert.equal(await page.evaluate(() => window.CV.map.getLayoutProperty('ea', 'visibility')), 'visible');
  await page.evaluate(() => window.CV.layers.setEnabled('ea', false));
  assert.equal(await page.evaluate(() => window.CV.map.getLayoutProperty('ea', 'visibility')), 'none', 'its own switch');
  await page.evaluate(() => window.CV.layers.setOpacity('heat-monuments-en', 0.7));
  await first.close();

  const second = await openAt(t, AVEBURY, { profile, files });
  page = second.page;
  await waitIdle(page, 'heat-monuments-en');
  const written = JSON.parse(await page.evaluate(() => localStorage.getItem('cv.layers.v1')));
  assert.deepEqual(written.ea, { enabled: false, opacity: 0.5 });
  assert.deepEqual(written.gone, { enabled: true }, 'an entry of a pack this build lacks is kept');
  assert.deepEqual(await state(page, 'heat-monuments-en'), { enabled: true, opacity: 0.7, loading: false, error: false });
  assert.deepEqual(await layerIds(page), ['pack-heat-monuments-en']);
  assert.equal(await page.evaluate(() => window.CV.map.getLayoutProperty('ea', 'visibility')), 'none');
});

test('historic rasters ask the configured providers through the tile scheme, by year', async (t) => {
  await mapServers(t);
  const seen = { ign: [], swisstopo: [] };
  const png = readFileSync(new URL('../fixtures/api/tile.webp', import.meta.url));
  for (const name of ['ign', 'swisstopo']) {
    const server = await fakeServer(name, (req, res, r) => { seen[name].push(r.url); res.writeHead(200, { 'Content-Type': 'image/webp' }); res.end(png); });
    t.after(() => server.close());
  }
  const { page } = await openAt(t, { center: [7.45, 46.95], zoom: 9 }, { files: { 'swiss-years.json': fixture('swiss-years.json') } });
  await page.waitForFunction(() => window.CV.layers.swissYears.length === 4);
  assert.equal(await page.evaluate(() => window.CV.layers.setYear('historic-ch-siegfried', '1901')), false, 'a year not in the list');
  await page.evaluate(() => window.CV.layers.setEnabled('historic-ch-siegfried', true));
  await waitIdle(page, 'historic-ch-siegfried');
  assert.equal(await page.evaluate(() => window.CV.layers.setYear('historic-ch-siegfried', '1900')), true);
  await waitIdle(page, 'historic-ch-siegfried');
  await settled(page);
  const tiles = await page.evaluate(() => window.CV.map.getSource('pack-historic-ch-siegfried').tiles[0]);
  assert.match(tiles, /^cvc:\/\//, 'through the tile scheme');
  assert.ok(seen.swisstopo.some((u) => /\/1\.0\.0\/ch\.swisstopo\.hiks-siegfried\/default\/1900\/3857\/\d+\/\d+\/\d+\.png$/.test(u)), seen.swisstopo.join('\n'));
  assert.equal(await page.locator('select[data-year="historic-ch-siegfried"]').inputValue(), '1900');

  await jumpTo(page, { center: [2.35, 48.85], zoom: 8 });
  await page.evaluate(() => window.CV.layers.setEnabled('historic-fr-etat', true));
  await waitIdle(page, 'historic-fr-etat');
  await settled(page);
  const etat = seen.ign.map((u) => new URL(u)).filter((u) => u.searchParams.get('LAYER') === 'GEOGRAPHICALGRIDSYSTEMS.ETATMAJOR40');
  assert.ok(etat.length > 0, 'État-major tiles asked for');
  assert.deepEqual([...etat[0].searchParams.keys()],
    ['SERVICE', 'REQUEST', 'VERSION', 'LAYER', 'STYLE', 'FORMAT', 'TILEMATRIXSET', 'TILEMATRIX', 'TILEROW', 'TILECOL']);
  const credits = await page.evaluate(() => window.CV.layers.exportCredits());
  assert.ok(credits.includes('IGN — Carte de l’état-major (1820–1866), Licence Ouverte 2.0 · Licence Ouverte 2.0 · ' +
    'https://www.etalab.gouv.fr/licence-ouverte-open-licence/'), credits.join('\n'));
  assert.ok(!credits.some((c) => c.startsWith('©swisstopo')), 'a pack out of view gives no credit line');
});

test('hillfort and road popups from the shipped files, again in a new language', { skip: !existsSync(shipped('hillforts.geojson')) && 'this build carries no hillforts file' }, async (t) => {
  await mapServers(t);
  const hillforts = JSON.parse(readFileSync(shipped('hillforts.geojson'), 'utf8'));
  const fort = hillforts.features.find((f) => f.properties.name.startsWith('Aconbury Camp'));
  const { page } = await openAt(t, { center: fort.geometry.coordinates, zoom: 14 });
  await page.waitForFunction(() => window.CV.layers.available(window.CV.layers.registry.find((d) => d.id === 'hillforts')));
  await page.evaluate(() => window.CV.layers.setEnabled('hillforts', true));
  await waitIdle(page, 'hillforts');
  await settled(page);
  const clickAt = async (lngLat) => {
    const point = await page.evaluate((ll) => window.CV.map.project(ll), lngLat);
    const box = await page.locator('#map').boundingBox();
    await page.mouse.click(box.x + point.x, box.y + point.y);
    await page.waitForSelector('.maplibregl-popup .layer-popup');
    return page.evaluate(() => Array.from(document.querySelectorAll('.maplibregl-popup .layer-popup p')).map((p) => p.textContent));
  };
  const lines = await clickAt(fort.geometry.coordinates);
  assert.equal(lines[0], fort.properties.name);
  if (fort.properties.possible === null) {
    assert.ok(!lines.includes('Possible hillfort') && !lines.includes('Confirmed hillfort interpretation'), lines.join('\n'));
    assert.equal(lines[1], 'Source interpretation: Not stated by source');
  }
  assert.ok(lines.includes('Atlas inclusion is not permission to detect or dig. Check statutory protection and obtain permission.'));
  assert.equal(await page.locator('.maplibregl-popup .layer-popup a').getAttribute('href'), fort.properties.url);
  await page.evaluate(() => window.CVI18n.set('fr'));
  await page.waitForFunction(() => /Interprétation de la source/.test(document.querySelector('.maplibregl-popup')?.textContent || ''));
  assert.equal(await page.locator('.maplibregl-popup .layer-popup-title').textContent(), fort.properties.name, 'the same hillfort');
  await page.evaluate(() => window.CVI18n.set('en-GB'));

  // A Roman road: the middle of a segment of a long main road.
  const roads = JSON.parse(readFileSync(shipped('roman-roads-gb.geojson'), 'utf8'));
  const road = roads.features.find((f) => f.geometry.type === 'LineString' && f.properties.Name && f.geometry.coordinates.length > 4);
  const [a, b] = road.geometry.coordinates.slice(1, 3);
  const middle = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
  await page.evaluate(() => window.CV.layers.setEnabled('hillforts', false));
  assert.equal(await page.evaluate(() => window.CV.layers.hasPopup()), false, 'switching the pack off closes its popup');
  await page.evaluate(() => window.CV.layers.setEnabled('roman-roads-gb', true));
  await waitIdle(page, 'roman-roads-gb');
  await jumpTo(page, { center: middle, zoom: 14 });
  const roadLines = await clickAt(middle);
  const certainty = road.properties.Segment_s || 'Not stated by source';
  const roadText = await page.evaluate(() => document.querySelector('.maplibregl-popup .layer-popup').textContent);
  assert.ok(roadLines.includes('Source certainty / confidence: ' + certainty), roadText);
  assert.ok(roadLines.includes('Reconstructed ancient roads are not rights of way or detecting permission. Coverage and confidence vary.'));
});

test('the menu works by keyboard and keeps its open sections across a language change', async (t) => {
  await mapServers(t);
  const { page } = await openAt(t, AVEBURY, { files: { 'monuments-en.json': fixture('density-england.json') } });
  await page.waitForFunction(() => !document.querySelector('[data-layer-row="heat-monuments-en"]').hidden);
  const shown = await page.evaluate(() => ({
    groups: Array.from(document.querySelectorAll('#layerPacks .layer-country')).filter((g) => !g.hidden).map((g) => [g.dataset.country, g.open]),
    hidden: Array.from(document.querySelectorAll('#layerPacks .layer-row')).filter((r) => r.hidden).map((r) => r.dataset.layerRow),
  }));
  assert.deepEqual(shown.groups.find(([c]) => c === 'England'), ['England', true], 'the group in view is open');
  assert.deepEqual(shown.groups.find(([c]) => c === 'Switzerland'), ['Switzerland', false], 'a group out of view is closed');
  assert.ok(!shown.groups.some(([c]) => c === 'Wales' || c === 'Covered Europe' || c === 'Worldwide'), 'groups with nothing offered are hidden');
  for (const id of ['heat-sites-wales', 'roman-roads-europe', 'heat-finds']) assert.ok(shown.hidden.includes(id), id);

  await page.locator('#sheet').evaluate((s) => s.classList.remove('min'));
  await page.locator('#layerPacks > summary').focus();
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#layerPacks').evaluate((d) => d.open), true);
  await page.keyboard.press('Tab');  // the England group
  await page.keyboard.press('Tab');  // England · terrain
  assert.equal(await page.evaluate(() => document.activeElement.dataset.layer), 'ea');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.querySelector('[data-layer="ea"]').getAttribute('aria-pressed') === 'false');
  await page.keyboard.press('Tab');  // its opacity
  await page.keyboard.press('ArrowLeft');
  assert.equal((await state(page, 'ea')).opacity, 0.99);
  assert.equal(await page.locator('[data-layer-row="ea"] .layer-opacity-label').textContent(), 'Opacity 99%');
  assert.equal(await page.locator('[data-opacity="ea"]').getAttribute('aria-label'), 'England · terrain: Opacity');
  await page.keyboard.press('Tab');  // its info
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('[data-layer-row="ea"] .layer-info').evaluate((d) => d.open), true);
  assert.equal(await page.locator('[data-layer-row="ea"] .layer-credit').textContent(),
    '© Environment Agency copyright and/or database right 2022 (OGL v3) · Licence: Open Government Licence v3');
  await page.keyboard.press('Tab');  // the heat pack
  await page.keyboard.press('Enter');
  await waitIdle(page, 'heat-monuments-en');
  assert.equal((await state(page, 'heat-monuments-en')).enabled, true);

  await page.evaluate(() => window.CVI18n.set('cy'));
  const after = await page.evaluate(() => ({
    title: document.querySelector('#layerPacks > summary').textContent,
    england: document.querySelector('.layer-country[data-country="Lloegr"]')?.open,
    info: document.querySelector('[data-layer-row="ea"] .layer-info').open,
    toggle: document.querySelector('[data-layer="ea"]').textContent,
    pressed: document.querySelector('[data-layer="heat-monuments-en"]').getAttribute('aria-pressed'),
  }));
  assert.deepEqual(after, { title: 'Pecynnau haenau', england: true, info: true, toggle: 'Lloegr · tirwedd', pressed: 'true' });
});

test('an export that fails shows its toast and frees the button', async (t) => {
  await mapServers(t);
  const opened = await openPage(t, { path: 'layers/layers.css' });
  const { page } = opened;
  await page.route(/\/heat\/hillforts\.geojson$/, (route) => (route.request().method() === 'HEAD'
    ? route.fulfill({ status: 200, contentType: 'application/geo+json', body: '' })
    : route.fulfill({ status: 500, body: 'broken' })));
  await page.goto(opened.base, { waitUntil: 'load' });
  await page.waitForSelector('[data-layer-export="hillforts"]', { state: 'attached' });
  await page.waitForFunction(() => !document.querySelector('[data-layer-row="hillforts"]').hidden);
  await page.evaluate(() => document.querySelector('[data-layer-export="hillforts"]').click());
  await page.waitForFunction(() => document.getElementById('toast')?.classList.contains('show'));
  assert.equal(await page.locator('#toast').textContent(), 'Data could not be exported. Please try again.');
  await page.waitForFunction(() => !document.querySelector('[data-layer-export="hillforts"]').disabled);
});
