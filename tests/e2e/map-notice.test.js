// When no base-map tile can be had at start (every provider refusing, nothing
// saved), a notice over the map says why; it goes once tiles arrive.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';
import { mapServers, settled, jumpTo } from './harness/map-helpers.js';

test('with every tile server refusing, the map says it needs a connection or a saved area, until tiles come', async (t) => {
  const { page } = await openPage(t, { languages: ['fr'] });
  const notice = page.locator('#mapNotice');
  await notice.waitFor({ state: 'visible', timeout: 30000 });
  assert.equal(await notice.textContent(), await page.evaluate(() => window.CVI18n.t('map.noTiles')));
  assert.match(await notice.textContent(), /connexion/);
  assert.equal(await notice.getAttribute('role'), 'status');

  // The servers come back and the page hears it is online: the base map is asked for again.
  await mapServers(t);
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await notice.waitFor({ state: 'hidden', timeout: 30000 });
  await settled(page);
  await jumpTo(page, { center: [-0.69, 54.07], zoom: 14 });
  assert.equal(await notice.isVisible(), false);
});

test('with the tile servers answering, no notice shows', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t);
  await settled(page);
  assert.equal(await page.locator('#mapNotice').isVisible(), false);
});
