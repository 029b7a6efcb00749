// The search in the served page (Chromium) and once in the real window: the module
// loads in its place under the page's policy, reads the index roots (the fixture
// index the test build makes with the index builder), reads shared links with the configured hosts, and looks short links
// up through the fake service API.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { dirname } from 'node:path';
import { openPage, corvaneBin, freshUser, runInShell, repoRoot } from './harness/index.js';
import { fakeApi } from './harness/fake-api.js';

const links = JSON.parse(readFileSync(`${repoRoot}tests/fixtures/config.test.json`, 'utf8')).links;
const fixtures = process.env.CORVANE_SEARCH_FIXTURE ? process.env.CORVANE_SEARCH_FIXTURE.replace(/\/?$/, '/')
  : `${dirname(corvaneBin())}/search-fixture/`;
const noFixture = !existsSync(`${fixtures}places/index.json`) && `no search fixture index in ${fixtures} (build the test configuration)`;
const SHORT = `https://${links.googleMapsShort}/AbC12`;

// Serves the index roots from the fixture folder instead of the embedded ones.
async function useFixtureIndex(page) {
  await page.route(/\/(places|heritage)\/.+\.json$/, (route) => {
    const path = new URL(route.request().url()).pathname.replace(/^.*?\/(places|heritage)\//, '$1/');
    const file = fixtures + path;
    if (!existsSync(file)) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({ status: 200, contentType: 'application/json', body: readFileSync(file) });
  });
}

test('the search answers names, postcodes, pairs and links in the page', { skip: noFixture }, async (t) => {
  const api = await fakeApi();
  t.after(() => api.close());
  const { page } = await openPage(t);
  await useFixtureIndex(page);
  const seen = await page.evaluate(async ({ SHORT, google }) => {
    const london = [-0.12, 51.5];
    const brief = (answer) => answer.items.map((i) => [i.type, i.title, i.sub]);
    CVSearch.warm();
    const swansea = brief(await CVSearch.suggest('Swansea', london));
    const postcode = brief(await CVSearch.suggest('SO17 1BJ', london));
    const pair = brief(await CVSearch.suggest('-0.12 51.5', london)).map((i) => i[2]);
    const typo = await CVSearch.suggest('litlehamptn', london);
    const link = brief(await CVSearch.suggest(`https://www.${google}.com/maps/@51.0932,-1.8043,15z`, london));
    const [short] = (await CVSearch.suggest(SHORT, london)).items;
    const resolved = brief(await CVSearch.resolve(short, { center: london }));
    const online = (await CVSearch.online('maiden', london)).map((i) => i.title);
    CVI18n.set('cy');
    const welsh = [CVSearch.describe((await CVSearch.suggest('st albans', london)).items[0]), CVSearch.sourceName('geo')];
    CVI18n.set('en-GB');
    return { swansea, postcode, pair, typo: [typo.didYouMean, typo.items[0].fuzzy], link, resolved, online, welsh };
  }, { SHORT, google: links.google });
  assert.deepEqual(seen, {
    swansea: [['place', 'Swansea (Abertawe)', 'City · Swansea']],
    postcode: [
      ['postcode', 'Near SO17 1', "SO17 1BJ isn't stored offline: centre of its sector · Portswood, Southampton"],
      ['postcode', 'SO17', 'Postcode district · Portswood / Highfield']
    ],
    pair: ['Read as longitude, latitude · OS grid TQ 30591 79571', 'Latitude, longitude'],
    typo: ['Littlehampton', true],
    link: [['link', '51.0932, -1.8043', 'Google Maps link (map view) · 51.0932, -1.8043']],
    resolved: [['link', 'Old Sarum', 'Google Maps link · 51.09318, -1.80431']],
    online: ['Maiden Castle', 'Maiden Newton', 'Maidenhead'],
    welsh: ['Tref · Hertfordshire', 'Map']
  });
  assert.equal(api.calls.find((c) => c.path === '/resolve').query.get('url'), SHORT);
});

test('the real window reads links and positions and looks a short link up', { skip: !existsSync(corvaneBin()) && 'no test build' }, async (t) => {
  const api = await fakeApi();
  t.after(() => api.close());
  const user = freshUser(t);
  const seen = await runInShell(user, `
    const london = [-0.12, 51.5];
    const [short] = (await CVSearch.suggest(${JSON.stringify(SHORT)}, london)).items;
    const resolved = await CVSearch.resolve(short, { center: london });
    const w3w = (await CVSearch.suggest('///filled.count.soap', london)).items[0];
    const pair = (await CVSearch.suggest('-0.12 51.5', london)).items.map((i) => [i.lat, i.lon]);
    const name = await CVSearch.suggest('Old Sarum', london);
    return {
      short: [short.type, short.sub], resolved: resolved.items.map((i) => i.title), w3w: w3w.url, pair,
      name: Array.isArray(name.items) && typeof name.error === 'boolean'
    };`);
  assert.deepEqual(seen, {
    short: ['resolve', 'Google Maps short link · looked up online'],
    resolved: ['Old Sarum'],
    w3w: `https://${links.what3words}/filled.count.soap`,
    pair: [[51.5, -0.12], [-0.12, 51.5]],
    name: true
  });
});
