// The whole page over France: the map's own IGN tiles go through the tile
// scheme, and the terrain status notice reports what IGN answered.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';
import { fakeProvider } from './harness/tiles-helpers.js';
import { mapServers, settled } from './harness/map-helpers.js';

const REPORT = '<ExceptionReport xmlns="http://www.opengis.net/ows/1.1"><Exception exceptionCode="Not Found" >No data found</Exception></ExceptionReport>';

// A plain 1 × 1 grey PNG: what RGE ALTI answers for every tile here.
const GREY_PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNoAAAAggCBd81ytgAAAABJRU5ErkJggg==', 'base64');

test('IGN LiDAR HD tiles reported as "no data" show the notice; other IGN failures show the error text', async (t) => {
  let hdAnswer = { status: 404, type: 'application/xml', body: REPORT };
  await mapServers(t);
  const ign = await fakeProvider(t, 'ign', (url) => (url.includes('LIDAR-HD') ? hdAnswer : { status: 200, type: 'image/png', body: GREY_PNG }));
  const { page } = await openPage(t, { hash: '13.4/45.71/3.12' });
  const notice = page.locator('#terrainStatus');
  await settled(page);
  await page.waitForFunction(() => CV.map.getLayoutProperty('fr-hd', 'visibility') === 'visible');
  await notice.waitFor({ state: 'visible' });
  assert.equal(await notice.textContent(),
    'IGN reports no terrain data in part of this view: IGN LiDAR HD. Other visible maps do not confirm this source.');
  assert.equal(await notice.getAttribute('role'), 'status');
  const hdRequests = ign.requests.filter((r) => r.url.includes('LIDAR-HD'));
  assert.ok(hdRequests.some((r) => r.query.TILEMATRIX === '14'), 'tiles of the level drawn at zoom 13.4');

  // Switching relief off hides it; on again shows it.
  await page.evaluate(() => { const s = document.getElementById('lidarOn'); s.checked = false; s.dispatchEvent(new Event('change', { bubbles: true })); });
  await page.waitForFunction(() => document.getElementById('terrainStatus').hidden);
  await page.evaluate(() => { const s = document.getElementById('lidarOn'); s.checked = true; s.dispatchEvent(new Event('change', { bubbles: true })); });
  await notice.waitFor({ state: 'visible' });

  // Elsewhere, IGN answers with some other XML: that is an error, not "no data".
  hdAnswer = { status: 404, type: 'application/xml', body: '<ExceptionReport><Exception>Layer unknown</Exception></ExceptionReport>' };
  await page.evaluate(() => CV.map.jumpTo({ center: [4.6, 45.2], zoom: 13.4 }));
  await page.waitForFunction(() => /could not load/.test(document.getElementById('terrainStatus').textContent), null, { timeout: 30000 });
  assert.equal(await notice.textContent(),
    'IGN terrain could not load in part of this view: IGN LiDAR HD. Other visible maps do not confirm this source.');
});
