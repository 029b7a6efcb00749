// Cost of one coverage predicate call on the largest ring set (Canada's HRDEM outline) over a
// 1000 x 1000 grid of points across its bounding box, and the heap allocated per call.
// Compared with the same even-odd walk without the per-ring boxes, and with an empty loop.
//   node --expose-gc --max-semi-space-size=64 bench/coverage.bench.js [module, default ca-hrdem.js] [grid side, default 1000]
// The large young generation keeps the collector out of the timed loop, so the growth of the
// new space over the loop is the bytes it allocated.
import { readFileSync } from 'node:fs';
import { PerformanceObserver } from 'node:perf_hooks';
import v8 from 'node:v8';

if (typeof globalThis.gc !== 'function') {
  console.error('run with: node --expose-gc bench/coverage.bench.js');
  process.exit(2);
}

const file = process.argv[2] || 'coverage/data/ca-hrdem.js';
const SIDE = Number(process.argv[3]) || 1000;

// The module runs as a plain function over a bare window: a vm or DOM window would put an
// interceptor in front of every global lookup and measure that instead.
const window = {};
for (const script of ['coverage/ring-set.js', file])
  new Function('window', readFileSync(new URL(`../web/${script}`, import.meta.url), 'utf8'))(window);
const dataName = Object.keys(window).find((k) => Array.isArray(window[k]?.rings));
const predicateName = Object.keys(window).find((k) => typeof window[k] === 'function');
const set = window[dataName];
const predicate = window[predicateName];

// The walk without ring boxes: every ring of the set is walked for every point in the bbox.
function plainWalk(lng, lat) {
  const box = set.bbox;
  if (!(lng > box[0] && lng < box[2] && lat > box[1] && lat < box[3])) return false;
  let inside = false;
  const rings = set.rings;
  for (let r = 0; r < rings.length; r++) {
    const ring = rings[r], count = ring.length;
    for (let i = 0, j = count - 2; i < count; j = i, i += 2) {
      const yi = ring[i + 1], yj = ring[j + 1];
      if ((yi > lat) !== (yj > lat) && lng < (ring[j] - ring[i]) * (lat - yi) / (yj - yi) + ring[i]) inside = !inside;
    }
  }
  return inside;
}

function emptyCall(lng, lat) { return lng > lat; }

let gcEvents = 0;
new PerformanceObserver((list) => { gcEvents += list.getEntries().length; }).observe({ entryTypes: ['gc'] });
const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const newSpaceUsed = () => v8.getHeapSpaceStatistics().find((s) => s.space_name === 'new_space').space_used_size;

// Cell centres of a side x side grid over the bbox, row by row. Each measurement gets its own
// copy of the loop, so the call site sees one function and the compiler can inline it: the
// numbers then stay unboxed and any allocation left is the predicate's own.
const sweepBody = `
  const w = bbox[0], s = bbox[1], e = bbox[2], n = bbox[3];
  const dx = (e - w) / side, dy = (n - s) / side;
  let hits = 0;
  for (let row = 0; row < side; row++) {
    const lat = s + (row + 0.5) * dy;
    for (let col = 0; col < side; col++) if (fn(w + (col + 0.5) * dx, lat)) hits++;
  }
  return hits;`;
const makeSweep = (fn) => { const loop = new Function('fn', 'bbox', 'side', sweepBody); return (side) => loop(fn, set.bbox, side); };

async function measure(label, fn, side) {
  const sweep = makeSweep(fn);
  sweep(Math.min(side, 300));  // warm up until the optimizing compiler has the loop,
  sweep(side);                 // then once over the whole grid so nothing is left to compile
  globalThis.gc();
  await settle(50);
  gcEvents = 0;
  const heapBefore = process.memoryUsage().heapUsed, newBefore = newSpaceUsed();
  // Processor time of this process rather than wall time: the machine is shared.
  const start = process.cpuUsage();
  const hits = sweep(side);
  const used = process.cpuUsage(start);
  const ns = (used.user + used.system) * 1000;
  const newAfter = newSpaceUsed(), heapAfter = process.memoryUsage().heapUsed;
  await settle(50);  // garbage-collection entries arrive after the fact
  const calls = side * side;
  console.log(`${label.padEnd(34)} ${(ns / calls).toFixed(1).padStart(8)} ns/call  ${String(calls).padStart(8)} calls  ` +
    `${String(hits).padStart(7)} inside  heap +${Math.max(0, heapAfter - heapBefore)} B ` +
    `(new space +${Math.max(0, newAfter - newBefore)} B, ${(Math.max(0, newAfter - newBefore) / calls).toFixed(4)} B/call)  ` +
    `GCs during run: ${gcEvents}`);
  return { hits, ns, gcs: gcEvents, perCall: Math.max(0, newAfter - newBefore) / calls };
}

const points = set.rings.reduce((n, r) => n + r.length / 2, 0);
console.log(`${file}: ${predicateName} over ${dataName}, ${set.rings.length} rings, ${points} points; ` +
  `node ${process.version}, grid ${SIDE} x ${SIDE} over bbox ${set.bbox.join(', ')}`);
const empty = await measure('empty loop (baseline)', emptyCall, SIDE);
const indexed = await measure(`${predicateName} (ring boxes)`, predicate, SIDE);
const plainSide = 200;
const plain = await measure(`plain walk, no ring boxes (${plainSide}^2)`, plainWalk, plainSide);
if (makeSweep(predicate)(plainSide) !== plain.hits) console.log('MISMATCH between the indexed and the plain walk');
console.log(`ring boxes speed-up: ${((plain.ns / plainSide ** 2) / (indexed.ns / SIDE ** 2)).toFixed(1)}x; ` +
  `allocation per call beyond the empty loop: ${Math.max(0, indexed.perCall - empty.perCall).toFixed(4)} B, ` +
  `GCs during the predicate run: ${indexed.gcs}`);
