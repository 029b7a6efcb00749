// The service API module in the real page: requests leave through the policy to the
// fake API and come back with what the features rely on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';
import { fakeApi } from './harness/fake-api.js';

test('the page talks to the service API through CVApi', async (t) => {
  const api = await fakeApi();
  t.after(() => api.close());
  const { page } = await openPage(t);

  const answers = await page.evaluate(async () => {
    const found = await CVApi.geocode('maiden castle', { lat: 50.69, lon: -2.47 });
    const preview = await CVApi.print('preview', 'lat=50.6948&lon=-2.4694&text=Maiden%20Castle', { noStore: true });
    const feedback = await CVApi.postFeedback({ app: 'Corvane Maps', kind: 'menu', text: 'Lovely relief' });
    const tile = await fetch(CVApi.proTemplate('combined').replace('{z}', 15).replace('{x}', 16158).replace('{y}', 10979));
    return {
      first: found.results[0].name,
      printTitle: preview.printTitle,
      previewType: preview.blob.type,
      feedback: feedback.status,
      tile: [tile.status, tile.headers.get('Content-Type')],
    };
  });
  assert.deepEqual(answers, {
    first: 'Maiden Castle', printTitle: 'custom', previewType: 'image/jpeg', feedback: 200, tile: [200, 'image/webp'],
  });
  const geocode = api.calls.find((call) => call.path === '/geocode');
  assert.equal(geocode.headers.accept, 'application/json');
  assert.equal(JSON.parse(api.calls.find((call) => call.path === '/feedback').body).text, 'Lovely relief');

  // Chosen statuses reach the page as codes; a missing endpoint is not asked again until reset.
  api.answer('/geocode', 429, { times: 1 });
  api.answer('/resolve', 501);
  const codes = await page.evaluate(async () => {
    const code = (promise) => promise.then(() => 'ok', (error) => error.code);
    return [
      await code(CVApi.geocode('avebury')),
      await code(CVApi.resolve('https://maps.app.goo.gl/x')),
      await code(CVApi.resolve('https://maps.app.goo.gl/y')),
      await code(CVApi.geocode('avebury')),
    ];
  });
  assert.deepEqual(codes, ['busy', 'missing', 'missing', 'ok']);
  assert.equal(api.calls.filter((call) => call.path === '/resolve').length, 1);
});
