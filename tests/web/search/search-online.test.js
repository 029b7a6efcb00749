// Online place search and short-link look-ups through the service API, against the
// fake API: found, not found, a long address behind the link, 404 marking the
// endpoint missing until reset, 429 busy, and the caller's abort.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { loadSearch, config } from './search-helpers.js';
import { fakeApiOnFreePort } from '../../e2e/harness/fake-api.js';

const fake = fakeApiOnFreePort();

const plain = (value) => JSON.parse(JSON.stringify(value));
const failure = async (promise) => {
  try { await promise; } catch (error) { return error; }
  assert.fail('expected a failure');
};
const SHORT = `https://${config.links.googleMapsShort}/AbC12`;

describe('online search', () => {
  test('sends the text and the rounded centre, and reads the answer into items', async () => {
    const { CVSearch } = loadSearch({ api: fake.base });
    fake.clear();
    fake.calls.length = 0;
    assert.deepEqual(plain(await CVSearch.online('m a', [-2.4694, 50.6948])), [], 'two compact characters ask nothing');
    assert.equal(fake.calls.length, 0);
    const items = await CVSearch.online('maiden', [-2.4694, 50.6948]);
    assert.deepEqual(plain(items.map((i) => [i.type, i.title, i.sub, i.zoom, i.kind, i.osm ?? null])), [
      ['online', 'Maiden Castle', 'Hillfort · Dorset, England', 15, 'hillfort', 'W4224972'],
      ['online', 'Maiden Newton', 'Village · Dorset, England', 15, 'village', null],
      ['online', 'Maidenhead', 'Town · Berkshire, England', 13, 'town', null]
    ]);
    const [call] = fake.calls;
    assert.deepEqual([call.query.get('q'), call.query.get('lat'), call.query.get('lon'), call.query.get('limit')],
      ['maiden', '50.7', '-2.5', '6']);
  });

  test('answers without a position are dropped; a 404 stops asking until reset', async () => {
    const { CVSearch } = loadSearch({ api: fake.base });
    fake.clear();
    fake.answer('/geocode', 200, { type: 'application/json', times: 1,
      body: JSON.stringify({ results: [{ name: 'Nowhere', lat: 'x', lon: 1 }, { name: 'Avebury', kind: 'village', lat: 51.43, lon: -1.85 }] }) });
    assert.deepEqual(plain((await CVSearch.online('avebury', null)).map((i) => i.title)), ['Avebury']);
    fake.answer('/geocode', 404, { times: 1 });
    assert.equal((await failure(CVSearch.online('avebury', null))).code, 'missing');
    const asked = fake.calls.length;
    assert.equal((await failure(CVSearch.online('old sarum', null))).code, 'missing');
    assert.equal(fake.calls.length, asked, 'not asked again');
    CVSearch.reset();
    assert.equal((await CVSearch.online('old sarum', null)).length, 3);
  });

  test('without an API online search is off', async () => {
    const { CVSearch } = loadSearch({ api: '' });
    assert.equal((await failure(CVSearch.online('avebury', null))).code, 'off');
    assert.equal((await failure(CVSearch.resolve({ type: 'short', url: SHORT, source: 'google' }))).code, 'off');
  });
});

describe('short-link look-ups', () => {
  let CVSearch;
  before(() => { ({ CVSearch } = loadSearch({ api: fake.base })); });

  test('a position behind the link gives one exact link item', async () => {
    fake.clear();
    fake.calls.length = 0;
    const { items: [item] } = await CVSearch.suggest(SHORT, [-1.8, 51.1]);
    const { items } = await CVSearch.resolve(item, { center: [-1.8, 51.1] });
    assert.deepEqual(plain(items.map((i) => [i.type, i.title, i.lat, i.lon, i.exact, i.source, i.sub])), [
      ['link', 'Old Sarum', 51.09318, -1.80431, true, 'google', 'Google Maps link · 51.09318, -1.80431']
    ]);
    assert.equal(fake.calls.at(-1).path, '/resolve');
    assert.equal(fake.calls.at(-1).query.get('url'), SHORT);
  });

  test('a long address behind the link is read offline; no position gives no items', async () => {
    fake.clear();
    const long = `https://www.${config.links.google}.com/maps/place/Old+Sarum/@51.09,-1.80,15z/data=!3d51.0936!4d-1.8047`;
    fake.answer('/resolve', 200, { type: 'application/json', times: 1, body: JSON.stringify({ url: long }) });
    const { items } = await CVSearch.resolve({ type: 'short', url: SHORT, source: 'google', label: 'The fort' });
    assert.deepEqual(plain(items.map((i) => [i.title, i.lat, i.lon])), [['Old Sarum', 51.0936, -1.8047]]);
    for (const body of ['{}', JSON.stringify({ lat: 95, lon: 1 }), JSON.stringify({ url: SHORT }), JSON.stringify({ url: 'javascript:x' })]) {
      fake.answer('/resolve', 200, { type: 'application/json', times: 1, body });
      assert.deepEqual(plain((await CVSearch.resolve({ type: 'short', url: SHORT, source: 'google' })).items), [], body);
    }
  });

  test('an OpenStreetMap object is placed by the geocoder', async () => {
    fake.clear();
    const { items } = await CVSearch.resolve({ type: 'osm', osm: 'way', id: '23654612', source: 'osm' });
    assert.deepEqual(plain(items.map((i) => [i.title, i.source, i.exact])), [['Avebury Henge', 'osm', true]]);
    assert.equal(fake.calls.at(-1).query.get('osm'), 'W23654612');
    fake.answer('/geocode', 200, { type: 'application/json', times: 1, body: '{"results":[]}' });
    assert.deepEqual(plain((await CVSearch.resolve({ type: 'osm', osm: 'node', id: '1', source: 'osm' })).items), []);
  });

  test('failures carry their codes: missing until reset, busy, failed, and the abort', async () => {
    const intent = { type: 'short', url: SHORT, source: 'google' };
    const rows = [[429, 'busy'], [500, 'failed'], [501, 'missing'], [404, 'missing']];
    for (const [status, code] of rows) {
      CVSearch.reset();
      fake.clear();
      fake.answer('/resolve', status, { times: 1 });
      assert.equal((await failure(CVSearch.resolve(intent))).code, code, String(status));
    }
    const asked = fake.calls.length;
    assert.equal((await failure(CVSearch.resolve(intent))).code, 'missing', 'remembered');
    assert.equal(fake.calls.length, asked);
    CVSearch.reset();
    const controller = new AbortController();
    const pending = CVSearch.resolve(intent, { signal: controller.signal });
    controller.abort();
    const aborted = await failure(pending);
    assert.equal(aborted.name, 'AbortError');
  });
});
