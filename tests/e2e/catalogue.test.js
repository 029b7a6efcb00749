// The catalogue in the packed page: what the map core gets, and that its page-relative
// parts (glyphs) resolve against the real page address.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';

test('the packed page publishes the catalogue', async (t) => {
  const { page } = await openPage(t);
  const seen = await page.evaluate(async () => {
    const style = CVCatalogue.style();
    const glyphs = await Promise.all(['NotoSans-Regular', 'NotoSans-Italic', 'NotoSans-Bold'].map(async (face) => {
      const answer = await fetch(CVCatalogue.glyphs.replace('{fontstack}', face).replace('{range}', '0-255'));
      return answer.status;
    }));
    return {
      national: NATIONAL.length,
      areas: PRO_AREAS.length,
      layers: style.layers.length,
      sat: 'sat' in style.sources,
      throughScheme: Object.keys(style.sources).filter((id) => /^cvc:\/\//.test((style.sources[id].tiles || [''])[0])).length,
      glyphs,
    };
  });
  // The test configuration is a production one without an imagery token: no satellite source.
  assert.deepEqual(seen, { national: 15, areas: 7, layers: 74, sat: false, throughScheme: 1 + 15 + 35, glyphs: [200, 200, 200] });
});
