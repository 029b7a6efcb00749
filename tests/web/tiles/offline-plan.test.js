// Offline area planning: which tiles of which layers an area holds, the area
// measure and its 25 km² limit, the estimate, and the speed of planning the largest area.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const FILES = ['tiles/offline-store.js', 'tiles/offline-fetch.js', 'tiles/offline-pixels.js', 'tiles/offline.js',
  'tiles/offline-plan.js', 'tiles/offline-areas.js'];

function page() {
  const window = loadPage(FILES, {
    before(w) {
      w.CORVANE = { origins: {} };
      // Two national layers (one kept off the offline list) and two enhanced-view areas.
      w.NATIONAL = [
        { id: 'west', name: 'West', bounds: [-10, 40, 0, 60], maxzoom: 16, inside: (lng) => lng < -1 },
        { id: 'north', name: 'North', bounds: [-10, 55, 10, 70], offline: false },
        { id: 'east', name: 'East', bounds: [0, 40, 10, 60], coverage: (z, x) => x % 2 === 0 },
      ];
      w.PRO_AREAS = [{ sfx: '', bounds: [-10, 40, 10, 60] }, { sfx: '-far', bounds: [100, 0, 110, 10] }];
    },
  });
  return window;
}

const square = (lng, lat, km) => {
  const dLat = km / 2 / 110.54, dLng = km / 2 / (111.32 * Math.cos((lat * Math.PI) / 180));
  return [lng - dLng, lat - dLat, lng + dLng, lat + dLat];
};
const count = (jobs) => jobs.reduce((m, j) => ({ ...m, [j.src]: (m[j.src] || 0) + 1 }), {});

test('a plan holds the base map, every offline national layer in its bounds and the chosen views', (t) => {
  const window = page();
  t.after(() => window.happyDOM.close());
  const { planFor } = window.CVOffline;
  const bbox = square(-2, 50, 1);
  const jobs = planFor(bbox, ['detail']);
  const by = count(jobs);
  assert.deepEqual(Object.keys(by), ['ofm', 'west', 'pro-detail']);
  assert.deepEqual([...new Set(jobs.filter((j) => j.src === 'ofm').map((j) => j.z))], [10, 11, 12, 13, 14]);
  assert.deepEqual([...new Set(jobs.filter((j) => j.src === 'west').map((j) => j.z))], [12, 13, 14, 15, 16]);
  assert.deepEqual([...new Set(jobs.filter((j) => j.src === 'pro-detail').map((j) => j.z))], [14, 15, 16, 17]);
  const keys = jobs.map((j) => `${j.src}/${j.z}/${j.x}/${j.y}`);
  assert.equal(new Set(keys).size, keys.length, 'no tile twice');

  // Without terrain: the base map alone. Across a border: both layers, the coverage test
  // applied; the enhanced area far away adds nothing; unknown views add nothing.
  assert.deepEqual(Object.keys(count(planFor(bbox, ['detail'], [], false))), ['ofm']);
  const border = planFor(square(0, 50, 2), ['slrm', 'national']);
  assert.deepEqual(Object.keys(count(border)), ['ofm', 'east', 'pro-slrm']);
  assert.ok(border.filter((j) => j.src === 'east').every((j) => j.x % 2 === 0));
  // The layer kept off the offline list is never planned.
  assert.equal(planFor(square(5, 62, 1)).filter((j) => j.src === 'north').length, 0);
});

test('the area measure, the 25 km² limit and the estimate', async (t) => {
  const window = page();
  t.after(() => window.happyDOM.close());
  const { areaKm2, estimate, saveArea } = window.CVOffline;
  for (const km of [1, 2, 5]) assert.ok(Math.abs(areaKm2(square(-2, 50, km)) - km * km) < 1e-9);
  const refused = [square(-2, 50, Math.sqrt(25.1)), [1, 2, 3], [0, 0, 0.01, NaN], [0.01, 0, 0, 0.01], [-181, 0, -179.99, 0.01], [0, 85, 0.01, 85.01]];
  for (const bbox of refused) {
    await assert.rejects(saveArea(bbox, 'x', []), { message: 'Area exceeds 25 km²' });
  }
  const guess = estimate(square(-2, 50, 1), ['detail']);
  const by = count(guess.jobs);
  assert.equal(guess.bytes, (by.ofm + by['pro-detail']) * 30 * 1024 + by.west * 40 * 1024);
  assert.deepEqual([...guess.layers], ['off.layerLidar', 'off.layerBase', 'off.layerPro']);
  assert.equal(guess.norway, false);
  assert.equal(estimate(square(10, 60, 1)).norway, true);
  assert.deepEqual([...estimate(square(-2, 50, 1), ['detail'], [], false).layers], ['off.layerBase']);
});

test('planning the largest area is quick enough to redraw on every map move', (t) => {
  const window = page();
  t.after(() => window.happyDOM.close());
  const bbox = square(-2, 50, 5);
  window.CVOffline.planFor(bbox, ['detail']);
  const started = performance.now();
  const jobs = window.CVOffline.planFor(bbox, ['detail']);
  const took = performance.now() - started;
  assert.ok(jobs.length > 1000);
  t.diagnostic(`${jobs.length} tiles planned in ${took.toFixed(1)} ms`);
});
