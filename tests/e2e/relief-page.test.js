// The page with no service API configured (as shipped): the enhanced views are
// asked of the page's own origin, which computes them, and the view note says so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fakeServer, openPage } from './harness/index.js';
import { streetTile, streetTileJson, tileOf } from './harness/map-fixtures.js';
import { settled, jumpTo } from './harness/map-helpers.js';
import { fakeEaWcs, fakeTerrain, hillfort, nationalGrid } from './harness/relief-fakes.js';

// The page server started for this file keeps its elevation cache here.
const data = mkdtempSync(join(tmpdir(), 'corvane-relief-page-'));
process.env.XDG_DATA_HOME = data;
process.on('exit', () => rmSync(data, { recursive: true, force: true }));

const AVEBURY = [-1.85418, 51.42852];

test('without an API the page asks its own origin for enhanced views and names the source', async (t) => {
  await fakeEaWcs(t, hillfort(nationalGrid(...AVEBURY)));
  await fakeTerrain(t);
  const street = await fakeServer('street', (req, res, r) => {
    const send = (type, body) => { res.writeHead(200, { 'Content-Type': type }); res.end(body); };
    if (r.path.startsWith('/planet/')) { const { z, x, y } = tileOf(r.url); return send('application/x-protobuf', streetTile(z, x, y)); }
    if (r.path === '/planet') return send('application/json', JSON.stringify(streetTileJson(new URL(r.url).origin)));
  });
  t.after(() => street.close());

  const { page, context, base } = await openPage(t);
  // The shipped configuration's record: no API.
  await context.route(`${base}config.js`, async (route) => {
    const response = await route.fetch();
    route.fulfill({ response, body: (await response.text()).replace(/"api": "[^"]*"/, '"api": ""') });
  });
  const tiles = [];
  page.on('response', (r) => { if (r.url().includes('/pro/')) tiles.push([r.url(), r.status()]); });
  await page.reload({ waitUntil: 'load' });
  await settled(page);
  assert.equal(await page.evaluate(() => CVApi.on()), false);

  await page.click('#view [data-v="svf"]');
  // Tiles are computed here, a few per core: give them time on a busy machine.
  await page.evaluate((c) => CV.map.jumpTo({ center: c, zoom: 16.4 }), AVEBURY);
  await settled(page, { timeout: 120000 });
  assert.ok(tiles.length > 0, 'enhanced tiles were asked for: ' + await page.evaluate(() => [navigator.onLine, document.getElementById('viewNote').textContent, CV.map.getLayoutProperty('pro-svf', 'visibility'), CV.map.getZoom()].join(' / ')));
  for (const [url, status] of tiles) {
    assert.ok(url.startsWith(`${base}pro/svf/17/`), url);
    assert.equal(status, 200, url);
  }
  const note = await page.locator('#viewNote').textContent();
  assert.match(note, /Computed on this machine from Environment Agency LiDAR 1 m DTM/);
  await jumpTo(page, { center: AVEBURY, zoom: 14.3 }, { timeout: 120000 });
  assert.match(await page.locator('#viewNote').textContent(), /Computed on this machine from Mapterhorn terrain tiles/);
});
