// The historic map pack in Chromium, its tiles from a local history origin: the pack made by the
// test build from two small sheets (build-test/history-fixture/), offered in a development build,
// hidden in a production one, kept out when its index is altered, and every tile checked before
// it is drawn or saved.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { openPage, fakeServer, corvaneBin } from './harness/index.js';
import { mapServers, settled, jumpTo, pixelAt } from './harness/map-helpers.js';

const ID = 'us-htmc-berlin-hancock-1944';
const VERSION = 'v1-3cd50e02332b';
const FIXTURE = join(dirname(corvaneBin()), 'history-fixture');
// Where the two sheets overlap, Berlin wins: its colour is drawn.
const OVERLAP = { center: [-73.3135, 42.625], zoom: 14, bearing: 0, pitch: 0 };
const BERLIN = [70, 120, 170];
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 6);

/**
 * The history origin: answers the fixture pack's tiles; `altered` maps "z/x/y" to other bytes.
 * Its `tiles()` lists the tile paths asked for, as "z/x/y".
 */
async function historyOrigin(t, altered = {}) {
  const prefix = `/layers/${ID}/${VERSION}/`;
  const server = await fakeServer('history', (req, res, r) => {
    if (!r.path.startsWith(prefix)) return;
    const key = r.path.slice(prefix.length).replace(/\.png$/, '');
    const file = join(FIXTURE, `${key}.png`);
    if (!altered[key] && !existsSync(file)) { res.writeHead(204); res.end(); return; }
    res.writeHead(200, { 'Content-Type': 'image/png' });
    res.end(altered[key] || readFileSync(file));
  });
  t.after(() => server.close());
  const prefixed = () => server.requests.filter((r) => r.path.startsWith(prefix));
  return { server, tiles: () => prefixed().map((r) => r.path.slice(prefix.length).replace(/\.png$/, '')) };
}

/**
 * The page at the overlap, with the map's fake providers unless `servers` is false (a second page
 * of the same test); `development` makes the build a non-production one; `edit` rewrites page files.
 */
async function open(t, { development = true, edit = {}, servers = true } = {}) {
  if (servers) await mapServers(t);
  const opened = await openPage(t, {
    // The rules and the United States notice already read, as by a returning user.
    storage: { 'cv.rules': '2', 'cv.engagement': JSON.stringify({ usNotice: true }), 'cv.view': JSON.stringify({ c: OVERLAP.center, z: OVERLAP.zoom, b: 0, p: 0 }) },
    path: 'history/history.css',
  });
  const { page, context, base } = opened;
  const warnings = [];
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  const rewrite = { ...edit };
  if (development) rewrite['config.js'] = (text) => text.replace(/"production":\s*true/, '"production": false');
  for (const [file, change] of Object.entries(rewrite)) {
    await context.route(`**/${file}`, async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, body: change(await response.text()) });
    });
  }
  await page.goto(base, { waitUntil: 'load' });
  await page.waitForFunction(() => window.CV && window.CV.history);
  await page.evaluate(() => window.CV.history.ready);
  await settled(page);
  return { ...opened, warnings };
}

const row = (page) => page.evaluate(() => {
  const r = document.getElementById('historyCompare');
  const [button, note, status] = r.children;
  const badge = document.getElementById('historyBadge');
  return {
    hidden: r.hidden, button: button.textContent, pressed: button.getAttribute('aria-pressed'),
    note: note.hidden ? null : note.textContent, status: status.hidden ? null : status.textContent,
    badge: badge.hidden ? null : badge.textContent, after: r.previousElementSibling && r.previousElementSibling.id,
    before: r.nextElementSibling && r.nextElementSibling.id,
  };
});

const mapCentre = (page) => page.evaluate(() => {
  const c = window.CV.map.getCanvas();
  return [c.clientWidth / 2, c.clientHeight / 2];
});

test('a development build offers the pack: compare row, badge, verified tiles drawn and enlarged past zoom 16', async (t) => {
  if (!existsSync(join(FIXTURE, 'index.json'))) return t.skip('the test build made no history fixture');
  const origin = await historyOrigin(t);
  const { page } = await open(t);
  const index = JSON.parse(readFileSync(join(FIXTURE, 'index.json'), 'utf8'));

  assert.deepEqual(await row(page), {
    hidden: false, button: 'Compare history / terrain · Show history', pressed: 'false', note: null, status: null, badge: null,
    after: 'offRow', before: 'layerPacks',
  });
  assert.deepEqual(origin.tiles(), [], 'nothing is fetched while the pack is off');

  await page.click('#historyCompare button');
  await page.waitForFunction((id) => window.CV.map.getLayer('pack-' + id), ID);
  await settled(page);
  const shown = await row(page);
  assert.equal(shown.button, 'Compare history / terrain · Show terrain');
  assert.equal(shown.pressed, 'true');
  assert.match(shown.note, /^1944 editions; Berlin imprint 1958.* Historical maps: U\.S\. Geological Survey; Hancock also credits/);
  assert.equal(shown.badge, 'Berlin–Hancock historical topo · 1944 · Berlin NY / Hancock MA · 1:24,000 · Imprint Berlin 1958 / '
    + 'Hancock 1956 · U.S. Geological Survey; Corps of Engineers / Massachusetts');
  const [x, y] = await mapCentre(page);
  assert.ok(near(await pixelAt(page, x, y), BERLIN), `Berlin's colour where the sheets overlap: ${await pixelAt(page, x, y)}`);
  assert.ok(origin.tiles().length > 0);
  for (const key of origin.tiles()) assert.ok(index[`${key}.png`], `only listed tiles are asked for: ${key}`);

  // Zoom 18: the zoom-16 tiles, enlarged.
  await jumpTo(page, { ...OVERLAP, zoom: 18 });
  assert.ok(near(await pixelAt(page, x, y), BERLIN));
  assert.ok(origin.tiles().every((key) => Number(key.split('/')[0]) <= 16), 'no tile above zoom 16 is asked for');

  // The data sheet credits the pack while it is offered.
  await page.evaluate(() => window.CV.showData());
  assert.match(await page.locator('#info').textContent(), /Berlin–Hancock historical topo · 1944: Historical maps: U\.S\. Geological Survey/);
  await page.keyboard.press('Escape');

  // Off again: the row says so and the badge goes.
  await page.click('#historyCompare button');
  assert.deepEqual(await row(page).then((r) => [r.button, r.note, r.badge]), ['Compare history / terrain · Show history', null, null]);
});

test('a tile that fails its check is not drawn, and the row reports the load error until a tile loads', async (t) => {
  if (!existsSync(join(FIXTURE, 'index.json'))) return t.skip('the test build made no history fixture');
  const index = JSON.parse(readFileSync(join(FIXTURE, 'index.json'), 'utf8'));
  // 256-pixel tiles are drawn a zoom above the map's: at map zoom 14, every zoom-15 tile is
  // altered, one byte changed (same length) or one byte more.
  const altered = {};
  for (const key of Object.keys(index).filter((k) => k.startsWith('15/'))) {
    const bytes = Buffer.from(readFileSync(join(FIXTURE, key)));
    const name = key.replace(/\.png$/, '');
    if (Object.keys(altered).length % 2) altered[name] = Buffer.concat([bytes, Buffer.from([0])]);
    else { bytes[bytes.length - 5] ^= 0xff; altered[name] = bytes; }
  }
  const origin = await historyOrigin(t, altered);
  const { page } = await open(t);
  await page.evaluate(() => {
    window.historyErrors = [];
    window.CV.map.on('error', (e) => { window.historyErrors.push([e.sourceId, e.error && e.error.message]); });
  });
  await page.evaluate((id) => window.CV.layers.setEnabled(id, true), ID);
  await page.waitForFunction(() => window.historyErrors.length > 0, null, { timeout: 60000 }).catch(() => {});
  const errors = await page.evaluate(() => window.historyErrors);
  assert.ok(errors.some(([source, message]) => source === `pack-${ID}` && message === 'History tile integrity failure'),
    JSON.stringify({ errors, asked: origin.tiles() }));
  await page.waitForFunction(() => !document.querySelector('#historyCompare .layer-status').hidden);
  assert.equal((await row(page)).status, 'Layer could not load. Turn it off and on to try again.');
  await settled(page);
  const [x, y] = await mapCentre(page);
  assert.ok(!near(await pixelAt(page, x, y), BERLIN), 'the refused tile is not drawn');
  assert.ok(origin.tiles().some((k) => k.startsWith('15/')));

  // A zoom further in the tiles pass: the line goes once one loads.
  await jumpTo(page, { ...OVERLAP, zoom: 15 });
  await page.waitForFunction(() => document.querySelector('#historyCompare .layer-status').hidden);
  assert.ok(near(await pixelAt(page, x, y), BERLIN));
});

test('saving an area with the pack keeps its snapshot; a snapshot of another version is refused', async (t) => {
  if (!existsSync(join(FIXTURE, 'index.json'))) return t.skip('the test build made no history fixture');
  await historyOrigin(t);
  const { page } = await open(t);
  const result = await page.evaluate(async (id) => {
    const bbox = [-73.316, 42.622, -73.311, 42.628];
    const area = await window.CVOffline.saveArea(bbox, 'History', [], [id], false);
    const snapshot = window.CV.history.snapshot();
    const same = JSON.stringify(area.sourceSnapshot) === JSON.stringify([snapshot]);
    const other = JSON.parse(JSON.stringify(snapshot));
    other.manifest.version = 'v2';
    let refusal = '';
    try { window.CV.history.jobs(bbox, [other]); } catch (e) { refusal = e.message; }
    const planned = window.CVOffline.planFor(bbox, [], [snapshot], false).filter((j) => j.src === window.CV.history.sourceId).length;
    return { same, missing: area.missing, done: area.done, refusal, planned, tiles: area.tiles };
  }, ID);
  assert.equal(result.same, true, 'the area holds the pack\'s snapshot');
  assert.equal(result.done, true);
  assert.equal(result.missing, 0);
  assert.ok(result.planned > 0 && result.tiles >= result.planned);
  assert.equal(result.refusal, 'History snapshot integrity failure or unsupported version; remove and save the area again');
});

test('production without the live table, or an altered index: the pack is not offered', async (t) => {
  if (!existsSync(join(FIXTURE, 'index.json'))) return t.skip('the test build made no history fixture');
  const origin = await historyOrigin(t);
  const shipped = await open(t, { development: false });
  const state = (page) => page.evaluate((id) => ({
    available: window.CV.history.available, registered: window.CV.layers.registry.some((d) => d.id === id),
    rowHidden: document.getElementById('historyCompare').hidden, badgeHidden: document.getElementById('historyBadge').hidden,
    selected: window.CV.history.selected([id]).length,
  }), ID);
  assert.deepEqual(await state(shipped.page), { available: false, registered: true, rowHidden: true, badgeHidden: true, selected: 0 });
  assert.equal(await shipped.page.evaluate((id) => window.CV.layers.setEnabled(id, true), ID), false);
  await shipped.page.evaluate(() => window.CV.showData());
  assert.doesNotMatch(await shipped.page.locator('#info').textContent(), /U\.S\. Geological Survey/);
  await shipped.close();

  const altered = await open(t, { servers: false, edit: { 'history/history-pack-data.js': (text) => text.replace('\\"bytes\\":', '\\"bytes\\": ') } });
  assert.deepEqual(await state(altered.page), { available: false, registered: false, rowHidden: true, badgeHidden: true, selected: 0 });
  assert.ok(altered.warnings.some((w) => w.includes('History unavailable')), altered.warnings.join('\n'));
  assert.deepEqual(origin.tiles(), []);
});
