// High-detail terrain in Chromium: the test build embeds made-up survey footprints near
// Maiden Castle (tests/fixtures/highdetail), and the fake service answers the catalogue and tiles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, fakeServer } from './harness/index.js';
import { mapServers, settled, VIEW_COLOURS } from './harness/map-helpers.js';
import { reliefTile } from './harness/map-fixtures.js';
import { reloadOnline } from './harness/online-shim.js';

const HD_COLOUR = [230, 120, 20];

test('a family shows its tiles, hides the other relief, is saved offline instead of the enhanced view, and resets on a view pick', async (t) => {
  const servers = await mapServers(t);
  // The relief fakes answer on the API origin too: take over /highdetail/ there.
  await servers.api.close();
  const catalogue = { v: 1, sources: { ea50: { res: 0.5, r: [['2023-01-22', '2023-01-22', -2.5, 50.68, -2.44, 50.71]] } } };
  const api = await fakeServer('api', (req, res, r) => {
    const send = (type, body) => { res.writeHead(200, { 'Content-Type': type }); res.end(body); };
    if (r.path === '/highdetail/catalogue.json') return send('application/json', JSON.stringify(catalogue));
    if (r.path.startsWith('/highdetail/ea50/')) return send('image/png', reliefTile(HD_COLOUR));
    const m = r.path.match(/^\/pro\/(\w+)\//);
    if (m && VIEW_COLOURS[m[1]]) return send('image/png', reliefTile(VIEW_COLOURS[m[1]]));
  });
  t.after(() => api.close());

  const opened = await openPage(t, { hash: '15/50.695/-2.47' });
  await reloadOnline(opened);
  const { page } = opened;
  await settled(page);
  // The catalogue keeps the English family only (through ea50).
  await page.waitForFunction(() => CV.map.getLayer('hd-ea50-v1') && !CV.map.getLayer('hd-nrw25-v1'));
  assert.deepEqual(await page.$$eval('#highDetail option', (o) => o.map((x) => [x.value, x.textContent])),
    [['', 'Default terrain (unchanged)'], ['ea', 'High detail (EA 25/50 cm)']]);

  await page.selectOption('#highDetail', 'ea');
  await page.waitForFunction(() => CV.map.getLayoutProperty('hd-ea50-v1', 'visibility') === 'visible');
  assert.equal(await page.evaluate(() => CV.map.getLayoutProperty('ea', 'visibility')), 'none');
  assert.equal(await page.textContent('#viewNote'), 'Optional terrain selected. Default 1 m views are unchanged.');
  await settled(page);
  for (let i = 0; i < 300 && !api.requests.some((r) => r.path.startsWith('/highdetail/ea50/')); i++) await new Promise((r) => setTimeout(r, 100));
  assert.ok(api.requests.some((r) => r.path.startsWith('/highdetail/ea50/')),
    `tiles of the set were asked for: ${api.requests.map((r) => r.path).slice(-5)}`);
  assert.match(await page.textContent('#highDetailNote'), /^50 cm · survey 22\/01\/2023 – 22\/01\/2023 Survey envelopes only/);
  assert.equal(await page.isVisible('#highDetailStatus'), true);

  // Saving for offline keeps the family's tiles instead of the enhanced view's.
  const plan = await page.evaluate(() => {
    const views = CVHighDetail.offlineViews();
    const jobs = CVOffline.planFor([-2.475, 50.69, -2.465, 50.7], views);
    return { views, sources: [...new Set(jobs.map((j) => j.src))] };
  });
  assert.deepEqual(plan, { views: ['hd:ea50'], sources: ['ofm', 'ea', 'hd-ea50-v1'] });
  const provenance = await page.evaluate(() => CVHighDetail.provenance([-2.475, 50.69, -2.465, 50.7]));
  assert.deepEqual(provenance.map((p) => [p.id, p.rasters.length]), [['ea50', 1]]);

  await page.evaluate(() => document.querySelector('#view [data-v="combined"]').click());
  await page.waitForFunction(() => document.getElementById('highDetail').value === '' && CVHighDetail.selected() === '');
  await page.waitForFunction(() => CV.map.getLayoutProperty('hd-ea50-v1', 'visibility') === 'none');
  assert.equal(await page.isVisible('#highDetailStatus'), false);
});

test('the area note names the rules where the map centre is, and goes where there are none', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t, { hash: '12/51.445/4.93' });
  const note = page.locator('#areaNote');
  await note.waitFor({ state: 'visible' });
  assert.equal(await note.textContent(),
    'No protected-site data here. Near a border: rules differ between countries, so check the rules of the one you’re in.');
  await page.evaluate(() => CV.map.jumpTo({ center: [5.12, 52.09], zoom: 12 }));
  await page.waitForFunction(() => /rijksmonument/.test(document.getElementById('areaNote').textContent));
  await page.evaluate(() => CV.map.jumpTo({ center: [-0.12, 51.5], zoom: 12 }));
  await note.waitFor({ state: 'hidden' });
});
