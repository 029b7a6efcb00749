// The service API module against the fake API on a local server: request forms,
// failure codes and the memory of missing endpoints.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { once } from 'node:events';
import { loadPage } from '../page-env.js';
import { fakeApiOnFreePort } from '../../e2e/harness/fake-api.js';

const fake = fakeApiOnFreePort();

const loadApi = (config) => loadPage(['core/api.js'], { before(window) { if (config) window.CORVANE = config(); } });
const plain = (value) => JSON.parse(JSON.stringify(value));
const failure = async (promise) => {
  try { await promise; } catch (error) { return error; }
  assert.fail('expected a failure');
};

describe('without an API', () => {
  test('everything is off and tile templates use the page origin', async () => {
    const { CVApi } = loadApi(() => ({ api: '', origins: {} }));
    const asked = fake.calls.length;
    assert.equal(CVApi.on(), false);
    assert.equal(CVApi.url('/b'), null);
    for (const call of [CVApi.geocode('avebury'), CVApi.resolve('https://x/y'), CVApi.highDetailCatalogue(),
      CVApi.postCounts({ d: '2026-01-01' }), CVApi.postFeedback({})]) {
      assert.equal((await failure(call)).code, 'off');
    }
    assert.equal(fake.calls.length, asked, 'nothing was sent');
    assert.equal(CVApi.proTemplate('svf'), 'http://app.test/pro/svf/{z}/{x}/{y}.webp');
  });

  test('prints are asked of the page origin, which draws them itself', async () => {
    const page = loadApi(() => ({ api: '', origins: {} }));
    const asked = [];
    page.fetch = async (url) => { asked.push(String(url)); return new page.Response('x', { status: 502 }); };
    assert.equal((await failure(page.CVApi.print('a3', 'lat=1&lon=2'))).code, 'failed');
    assert.deepEqual(asked, ['http://app.test/print/a3?lat=1&lon=2']);
  });
});

describe('with the fake API', () => {
  let CVApi;
  before(() => { ({ CVApi } = loadApi(() => ({ api: fake.base + '/', origins: { api: fake.base, tiles: 'http://tiles.test' } }))); });

  test('place search sends its query and reads the fixture', async () => {
    fake.calls.length = 0;
    const answer = await CVApi.geocode('Maiden ' + 'x'.repeat(300), { lat: 50.6948, lon: -2.4694 });
    assert.equal(answer.results[0].name, 'Maiden Castle');
    const [call] = fake.calls;
    assert.equal(call.path, '/geocode');
    assert.equal(call.query.get('q').length, 200, 'the text is cut to 200 characters');
    assert.deepEqual([call.query.get('lat'), call.query.get('lon'), call.query.get('limit')], ['50.7', '-2.5', '6']);
    assert.equal(call.headers.accept, 'application/json');
    assert.equal((await CVApi.geocodeOsm('w', 23654612)).results[0].name, 'Avebury Henge');
    assert.equal(fake.calls[1].query.get('osm'), 'W23654612');
    assert.equal((await CVApi.resolve('https://maps.app.goo.gl/abc?x=1&y=2')).lat, 51.09318);
    assert.equal(fake.calls[2].query.get('url'), 'https://maps.app.goo.gl/abc?x=1&y=2');
  });

  test('statuses become codes; 404 and 501 are remembered per endpoint until reset', async () => {
    const rows = [[404, 'missing'], [501, 'missing'], [429, 'busy'], [500, 'failed'], [403, 'failed']];
    for (const [status, code] of rows) {
      CVApi.reset();
      fake.clear();
      fake.answer('/geocode', status);
      const error = await failure(CVApi.geocode('avebury'));
      assert.equal(error.code, code, String(status));
      assert.equal(error.status, status);
      if (code === 'failed') assert.equal(error.message, 'server ' + status);
    }
    fake.clear();
    // The last 404/501 was forgotten by reset(); make the endpoint missing again.
    CVApi.reset();
    fake.answer('/geocode', 404, { times: 1 });
    await failure(CVApi.geocode('avebury'));
    const asked = fake.calls.length;
    assert.equal((await failure(CVApi.geocode('old sarum'))).code, 'missing', 'remembered');
    assert.equal(fake.calls.length, asked, 'without asking the server again');
    assert.equal((await CVApi.resolve('https://goo.gl/maps/x')).name, 'Old Sarum', 'other endpoints are still asked');
    CVApi.reset();
    assert.equal((await CVApi.geocode('maiden')).results.length, 3, 'asked again after reset');
  });

  test('a bad answer, a dead server and the caller\'s abort', async () => {
    fake.answer('/resolve', 200, { body: '{"lat": 5', type: 'application/json', times: 1 });
    assert.equal((await failure(CVApi.resolve('https://x.test/'))).code, 'failed');

    const dead = createServer();
    dead.listen(0, '127.0.0.1');
    await once(dead, 'listening');
    const port = dead.address().port;
    dead.close();
    await once(dead, 'close');
    const { CVApi: gone } = loadApi(() => ({ api: 'http://127.0.0.1:' + port }));
    assert.equal((await failure(gone.geocode('avebury'))).code, 'failed');

    const controller = new AbortController();
    const pending = CVApi.geocode('avebury', { signal: controller.signal });
    controller.abort();
    const aborted = await failure(pending);
    assert.equal(aborted.name, 'AbortError');
    assert.ok(!['off', 'missing', 'busy', 'failed'].includes(aborted.code), 'an abort is not a server failure');
  });

  test('texts are cut on character boundaries; text that cannot be sent fails with a code', async () => {
    fake.calls.length = 0;
    await CVApi.geocode('a'.repeat(199) + '\u{1F600}');
    assert.equal(fake.calls.at(-1).query.get('q'), 'a'.repeat(199), 'the emoji is left out whole');
    await CVApi.geocode('a'.repeat(198) + '\u{1F600}');
    assert.equal(fake.calls.at(-1).query.get('q'), 'a'.repeat(198) + '\u{1F600}');
    const asked = fake.calls.length;
    for (const [name, call] of [
      ['lone high surrogate', () => CVApi.geocode('Old \ud800 Sarum')],
      ['lone low surrogate', () => CVApi.geocode('\udc00')],
      ['link with a lone surrogate', () => CVApi.resolve('https://maps.example/\ud83d')],
      ['object id with a lone surrogate', () => CVApi.geocodeOsm('n', '1\ud800')]
    ]) {
      let pending;
      assert.doesNotThrow(() => { pending = call(); }, name);
      assert.equal((await failure(pending)).code, 'failed', name);
    }
    assert.equal(fake.calls.length, asked, 'nothing was sent');
  });

  test('usage counts and feedback', async () => {
    fake.calls.length = 0;
    assert.equal(await CVApi.postCounts({ d: '2026-12-13', v: '1.0.5', p: 'desktop', c: { open: 2 } }), 204);
    assert.equal(fake.calls[0].method, 'POST');
    assert.equal(fake.calls[0].headers['content-type'], 'text/plain');
    assert.deepEqual(JSON.parse(fake.calls[0].body).c, { open: 2 });

    fake.answer('/b', 400, { times: 1 });
    assert.equal(await CVApi.postCounts({ d: '2026-12-13' }), 400, 'the status is the caller\'s to judge');

    const sent = await CVApi.postFeedback({ app: 'Corvane Maps', kind: 'menu', text: 'Lovely relief' });
    assert.deepEqual(plain(sent), { status: 200, ok: true, retryAfterMs: 0 });
    assert.equal(fake.calls.at(-1).headers['content-type'], 'application/json');
    fake.answer('/feedback', 503, { headers: { 'Retry-After': '7200' }, times: 1 });
    assert.deepEqual(plain(await CVApi.postFeedback({ text: 'again' })), { status: 503, ok: false, retryAfterMs: 7200000 });
  });

  test('print images, high-detail catalogue and tile templates', async () => {
    const preview = await CVApi.print('preview', 'lat=51.0932&lon=-1.8043&text=Old%20Sarum', { noStore: true });
    assert.equal(preview.printTitle, 'custom');
    assert.ok(preview.blob.size > 1000);
    const plainPreview = await CVApi.print('preview', 'lat=51.0932&lon=-1.8043');
    assert.equal(plainPreview.printTitle, null);
    fake.answer('/print/a3', 429, { times: 1 });
    assert.equal((await failure(CVApi.print('a3', 'lat=51'))).code, 'busy');

    assert.equal((await CVApi.highDetailCatalogue()).v, 1);
    assert.equal(CVApi.proTemplate('combined'), fake.base + '/pro/combined/{z}/{x}/{y}.webp');
    assert.equal(CVApi.highDetailTemplate('ea50'), fake.base + '/highdetail/ea50/{z}/{x}/{y}.webp');
    assert.equal(CVApi.layerTemplate('os1900', 3), 'http://tiles.test/layers/os1900/3/{z}/{x}/{y}.png');
  });
});
