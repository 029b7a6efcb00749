// Coverage ring sets: the point-in-outline predicates of the generated modules, on our data
// and on small fixtures swapped in for the data record.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const SETS = [
  { file: 'coverage/data/us-lower48.js', data: 'US_LOWER48', predicate: 'inUSLower48', indexed: true, decimals: 4 },
  { file: 'coverage/data/nl-ahn.js', data: 'NL_AHN', predicate: 'inNetherlands', indexed: true, decimals: 4 },
  { file: 'coverage/data/nl-abroad.js', data: 'NL_ABROAD', predicate: 'nearAbroadNL', indexed: false, decimals: 4 },
  { file: 'coverage/data/nz-linz.js', data: 'NZ_LINZ', predicate: 'inNewZealand', indexed: true, decimals: 4 },
  { file: 'coverage/data/ca-hrdem.js', data: 'CA_HRDEM', predicate: 'inCanadaHRDEM', indexed: true, decimals: 4 },
  { file: 'coverage/data/ca-land.js', data: 'CA_LAND', predicate: 'inCanadaLand', indexed: true, decimals: 3 },
  { file: 'coverage/data/dk-dhm.js', data: 'DK_DHM', predicate: 'inDenmark', indexed: true, decimals: 4 },
  { file: 'coverage/data/dk-abroad.js', data: 'DK_ABROAD', predicate: 'nearAbroadDK', indexed: false, decimals: 4 },
  { file: 'coverage/data/at-als.js', data: 'AT_ALS', predicate: 'inAustria', indexed: true, decimals: 4 },
  { file: 'coverage/data/at-abroad.js', data: 'AT_ABROAD', predicate: 'nearAbroadAT', indexed: false, decimals: 4 },
];

const page = loadPage(['coverage/ring-set.js', ...SETS.map((s) => s.file), 'coverage/data/outlines.js']);

// The even-odd rule written out plainly, without bounding boxes, to check the indexed walk.
function reference(set, lng, lat) {
  let inside = false;
  for (const ring of set.rings) {
    for (let i = 0, j = ring.length - 2; i < ring.length; j = i, i += 2) {
      const yi = ring[i + 1], yj = ring[j + 1];
      if ((yi > lat) !== (yj > lat) && lng < (ring[j] - ring[i]) * (lat - yi) / (yj - yi) + ring[i]) inside = !inside;
    }
  }
  return inside;
}

// The shared point test over a fixture record, indexed or plain like the given set.
function withData(set, record) {
  return loadPage(['coverage/ring-set.js']).CVRingSet.predicate(record, set.indexed);
}

describe('places', () => {
  // [predicate, lng, lat, expected, where]
  const cases = [
    ['inUSLower48', -100, 40, true, 'Kansas, where four grid pieces meet'],
    ['inUSLower48', -100, 39.5, true, 'Kansas, on a cut line between two pieces'],
    ['inUSLower48', -122.42, 37.77, true, 'San Francisco'],
    ['inUSLower48', -149.9, 61.2, false, 'Anchorage, Alaska'],
    ['inUSLower48', -157.86, 21.31, false, 'Honolulu'],
    ['inUSLower48', -75.7, 45.42, false, 'Ottawa'],
    ['inNetherlands', 4.9, 52.37, true, 'Amsterdam'],
    ['inNetherlands', 4.35, 50.85, false, 'Brussels'],
    ['nearAbroadNL', 4.9, 52.37, false, 'Amsterdam, far from the border'],
    ['nearAbroadNL', 5.95, 50.85, true, 'Limburg, by the German border'],
    ['inNewZealand', 174.76, -36.85, true, 'Auckland'],
    ['inNewZealand', 172.64, -43.53, true, 'Christchurch'],
    ['inNewZealand', -176.5, -44, false, 'Chatham Islands'],
    ['inCanadaHRDEM', -75.7, 45.42, true, 'Ottawa'],
    ['inCanadaHRDEM', -96, 54, true, 'inland Manitoba, where four grid pieces meet'],
    ['inCanadaHRDEM', -97.5, 54, true, 'inland Manitoba, on a cut line'],
    ['inCanadaHRDEM', -80, 80, false, 'Ellesmere Island, north of the mosaic'],
    ['inCanadaLand', -80, 80, true, 'Ellesmere Island'],
    ['inCanadaLand', -85, 60, false, 'Hudson Bay'],
    ['inCanadaLand', -114.07, 51.05, true, 'Calgary'],
    ['inCanadaLand', -100, 40, false, 'Kansas'],
    ['inDenmark', 12.57, 55.68, true, 'Copenhagen'],
    ['inDenmark', 12.66, 55.68, true, 'the sound east of Copenhagen, within 2 km of the coast'],
    ['inDenmark', 12.7, 55.68, false, 'the sound, further out'],
    ['inDenmark', 9.44, 54.78, false, 'Flensburg, Germany'],
    ['nearAbroadDK', 9.4, 54.85, true, 'Padborg, at the German border'],
    ['nearAbroadDK', 12.57, 55.68, false, 'Copenhagen'],
    ['inAustria', 16.37, 48.21, true, 'Vienna'],
    ['nearAbroadAT', 16.37, 48.21, false, 'Vienna'],
    ['inAustria', 12.5, 48.257, false, 'Bavaria, west of Braunau'],
    ['inAustria', 13.04, 48.257, true, 'Braunau'],
    ['nearAbroadAT', 13.49, 48.21, false, 'Ried im Innkreis, inland from Braunau'],
  ];
  for (const [predicate, lng, lat, expected, where] of cases) {
    test(`${predicate}(${lng}, ${lat}) is ${expected}: ${where}`, () => {
      assert.equal(page[predicate](lng, lat), expected);
    });
  }
});

// Along latitude 48.257, across the Inn at Braunau: the border band reaches from 12.95 to
// 13.08, and the Austrian model's extent begins at 12.98.
describe('the border at Braunau', () => {
  const lat = 48.257;
  const at = (lng) => Math.round(lng * 100) / 100;
  test('nearAbroadAT holds from 12.95 to 13.08 and not beyond', () => {
    for (let lng = 12.9; lng <= 13.13; lng += 0.01) {
      assert.equal(page.nearAbroadAT(at(lng), lat), at(lng) >= 12.95 && at(lng) <= 13.08, `${at(lng)}`);
    }
  });
  test('inAustria holds from 12.98 eastwards', () => {
    for (let lng = 12.9; lng <= 13.13; lng += 0.01) {
      assert.equal(page.inAustria(at(lng), lat), at(lng) >= 12.98, `${at(lng)}`);
    }
  });
});

describe('every ring set', () => {
  for (const spec of SETS) {
    const set = page[spec.data];
    const inside = page[spec.predicate];

    test(`${spec.data}: rings are open, at least 3 points, ${spec.decimals} decimals, bbox is their extent`, () => {
      const factor = 10 ** spec.decimals;
      const box = [180, 90, -180, -90];
      assert.ok(set.rings.length > 0);
      for (const ring of set.rings) {
        assert.equal(ring.length % 2, 0);
        assert.ok(ring.length >= 6);
        assert.ok(ring[0] !== ring[ring.length - 2] || ring[1] !== ring[ring.length - 1], 'closing point repeated');
        for (let i = 0; i < ring.length; i += 2) {
          assert.equal(Math.round(ring[i] * factor) / factor, ring[i]);
          assert.equal(Math.round(ring[i + 1] * factor) / factor, ring[i + 1]);
          box[0] = Math.min(box[0], ring[i]); box[2] = Math.max(box[2], ring[i]);
          box[1] = Math.min(box[1], ring[i + 1]); box[3] = Math.max(box[3], ring[i + 1]);
        }
      }
      assert.deepEqual([...set.bbox], box);
    });

    test(`${spec.predicate}: points on the bbox lines are outside, and the walk agrees with plain even-odd`, () => {
      const [w, s, e, n] = set.bbox;
      // Every vertex on a bbox line: the crossing test alone might call some of them inside.
      for (const ring of set.rings) {
        for (let i = 0; i < ring.length; i += 2) {
          if (ring[i] === w || ring[i] === e || ring[i + 1] === s || ring[i + 1] === n) {
            assert.equal(inside(ring[i], ring[i + 1]), false, `${ring[i]}, ${ring[i + 1]}`);
          }
        }
      }
      for (const lat of [s, n]) assert.equal(inside((w + e) / 2, lat), false);
      for (const lng of [w, e]) assert.equal(inside(lng, (s + n) / 2), false);
      // Pseudo-random points over the box, seeded so a failure repeats.
      let seed = 12345;
      const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
      let hits = 0;
      for (let k = 0; k < 4000; k++) {
        const lng = w + (e - w) * next(), lat = s + (n - s) * next();
        const expected = reference(set, lng, lat);
        assert.equal(inside(lng, lat), expected, `${lng}, ${lat}`);
        if (expected) hits++;
      }
      assert.ok(hits > 0);
    });

    test(`${spec.predicate}: not-a-number and missing arguments are outside`, () => {
      assert.equal(inside(NaN, set.bbox[1] + 0.1), false);
      assert.equal(inside(), false);
    });
  }
});

describe('even-odd rule on fixtures', () => {
  // An outer square with a hole, an island, an overlapping piece and a diamond apart.
  const fixture = {
    bbox: [0, 0, 40, 10],
    rings: [
      [0, 0, 10, 0, 10, 10, 0, 10],
      [4, 4, 6, 4, 6, 6, 4, 6],
      [20, 2, 22, 2, 22, 8, 20, 8],
      [8, 2, 12, 2, 12, 4, 8, 4],
      [30, 5, 35, 0, 40, 5, 35, 10],
    ],
  };
  const cases = [
    [2, 2, true, 'inside the outer square'],
    [5, 5, false, 'inside the hole'],
    [21, 5, true, 'on the island'],
    [9, 3, false, 'where two rings overlap'],
    [11, 3, true, 'the overlapping piece outside the square'],
    [6, 5, true, 'on the hole\'s east edge: belongs to the ring east of it'],
    [4, 5, false, 'on the hole\'s west edge: belongs to the hole'],
    [2, 4, true, 'level with the hole\'s horizontal edge, west of it'],
    [33, 5, true, 'level with two diamond corners'],
    [15, 5, false, 'between the square and the island'],
    [0, 5, false, 'on the bbox west line'],
    [5, 0, false, 'on the bbox south line'],
    [37, 10, false, 'on the bbox north line'],
    [40, 5, false, 'on the bbox east line, at the diamond corner'],
    [-1, 5, false, 'west of the bbox'],
  ];
  for (const spec of [SETS[0], SETS[2]]) {
    const inside = withData(spec, fixture);
    for (const [lng, lat, expected, what] of cases) {
      test(`${spec.indexed ? 'indexed' : 'plain'} predicate at ${lng}, ${lat}: ${what}`, () => {
        assert.equal(inside(lng, lat), expected);
      });
    }
  }
});

test('CV_OUTLINES holds Austria\'s border as one ring with 5 decimals', () => {
  const rings = page.CV_OUTLINES.austria;
  assert.deepEqual(Object.keys(page.CV_OUTLINES), ['austria']);
  assert.equal(rings.length, 1);
  const points = rings[0].length / 2;
  assert.ok(points >= 850 && points <= 950, `${points} points`);
  for (const v of rings[0]) assert.equal(Math.round(v * 1e5) / 1e5, v);
  // The border follows Austria: Vienna lies inside it, Munich outside.
  const atBorder = { bbox: [-180, -90, 180, 90], rings };
  const inside = withData(SETS[0], atBorder);
  assert.equal(inside(16.37, 48.21), true);
  assert.equal(inside(11.58, 48.14), false);
});
