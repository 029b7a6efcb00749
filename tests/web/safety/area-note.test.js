// The legal area at a point, from the real coverage outlines: the Canada–United States
// band, the Chatham Islands, the Baarle enclaves and the countries' inland areas.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const OUTLINES = ['us-lower48', 'nl-ahn', 'nl-abroad', 'nz-linz', 'ca-hrdem', 'ca-land', 'dk-dhm', 'dk-abroad', 'at-als', 'at-abroad'];
const KM_LAT = 1 / 111.32;

test('legal areas at the edge cases', (t) => {
  const window = loadPage(['coverage/ring-set.js', ...OUTLINES.map((o) => `coverage/data/${o}.js`), 'safety/area-note.js']);
  t.after(() => window.happyDOM.close());
  const area = window.CVLegalArea;
  const cases = [
    ['Manitoba 3 km north of the 49th parallel', -100, 49 + 3 * KM_LAT, 'caus'],
    ['Manitoba 10 km north of the 49th parallel', -100, 49 + 10 * KM_LAT, 'ca'],
    ['North Dakota 10 km south of the 49th parallel', -100, 49 - 10 * KM_LAT, ''],
    ['Chatham Islands', -176.5, -43.9, 'nz'],
    ['Wellington', 174.78, -41.29, 'nz'],
    ['Baarle-Nassau', 4.93, 51.445, 'border'],
    ['Utrecht', 5.12, 52.09, 'nl'],
    ['Jutland inland', 9.5, 56.2, 'dk'],
    ['Styria inland', 14.9, 47.3, 'at'],
    ['London', -0.12, 51.5, ''],
    ['not a number', NaN, 50, ''],
  ];
  for (const [where, lng, lat, code] of cases) assert.equal(area(lng, lat), code, where);
});
