// France coverage rows: the zoom-10 tile table and the tile test over it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const { CVFranceCoverage: france } = loadPage(['coverage/data/france-coverage.js']);

test('rows: zoom-10 rows of ascending, disjoint column ranges, frozen', () => {
  const rows = Object.keys(france.rows).map(Number);
  assert.ok(rows.length >= 38 && rows.length <= 45, `${rows.length} rows`);
  for (const row of rows) {
    let previous = -Infinity;
    for (const [first, last] of france.rows[row]) {
      assert.ok(first <= last && first > previous + 1, `row ${row}`);
      previous = last;
      assert.ok(first >= 490 && last <= 545, `row ${row} spans ${first}..${last}`);
    }
  }
  assert.ok(Object.isFrozen(france) && Object.isFrozen(france.rows) && Object.isFrozen(france.rows[rows[0]]));
  assert.ok(Object.isFrozen(france.rows[rows[0]][0]));
});

test('intersects at, above and below zoom 10', () => {
  // Row 342 (Dunkirk's) holds columns 517 to 519; row 341 lies in the sea north of France.
  assert.deepEqual(JSON.parse(JSON.stringify(france.rows[342])), [[517, 519]]);
  const cases = [
    [10, 518, 342, true, 'Dunkirk'],
    [10, 520, 342, false, 'east of the range, in Belgium'],
    [10, 516, 342, false, 'west of the range, in the sea'],
    [10, 518, 341, false, 'a row with no data'],
    [11, 1036, 684, true, 'its zoom-10 ancestor is 518, 342'],
    [11, 1041, 685, false, 'its zoom-10 ancestor is 520, 342'],
    [18, 518 * 256 + 200, 342 * 256 + 17, true, 'deep inside that ancestor'],
    [9, 259, 171, true, 'a block of zoom-10 columns 518-519, rows 342-343'],
    [9, 258, 170, false, 'a block of rows 340-341, none with data'],
    [7, 62, 44, true, 'Brittany at zoom 7 (columns 496-503, rows 352-359)'],
    [5, 14, 11, false, 'the Atlantic west of Portugal (zoom-10 columns 448-479)'],
    [0, 0, 0, true, 'the whole world'],
    [10, 0, 0, false, 'the far north-west corner'],
    [24, 2 ** 24 - 1, 2 ** 24 - 1, false, 'the last tile of zoom 24'],
  ];
  for (const [z, x, y, expected, what] of cases) assert.equal(france.intersects(z, x, y), expected, `${z}/${x}/${y}: ${what}`);
});

test('Corsica is covered, the sea between it and the mainland is not', () => {
  const tile = (lng, lat) => [Math.floor((lng + 180) / 360 * 1024),
    Math.floor((1 - Math.asinh(Math.tan(lat * Math.PI / 180)) / Math.PI) / 2 * 1024)];
  assert.equal(france.intersects(10, ...tile(9.15, 42.15)), true);   // Corte
  assert.equal(france.intersects(10, ...tile(8.0, 43.0)), false);    // Ligurian Sea
  assert.equal(france.intersects(10, ...tile(2.35, 48.86)), true);   // Paris
});

test('invalid tiles throw "Invalid France coverage tile"', () => {
  const invalid = [
    [10, 1024, 300], [10, 518, 1024], [10, -1, 342], [10, 518, -1], [2.5, 1, 1], [10, 518.5, 342],
    [-1, 0, 0], [25, 0, 0], [0, 1, 0], ['10', 518, 342], [NaN, 0, 0], [10, Infinity, 342], [undefined, 0, 0],
  ];
  for (const args of invalid) {
    assert.throws(() => france.intersects(...args), { message: 'Invalid France coverage tile' }, JSON.stringify(args));
  }
});
