// Share of tile requests that the tile scheme's cheap tests (coverage, index,
// outline box, tile centre) answer without storage or network, on a scripted
// pan along France's land border, with the real catalogue and coverage data.
//   node bench/tiles-cheap-tests.bench.js
import { readFileSync } from 'node:fs';
import { loadPage } from '../tests/web/page-env.js';

const config = JSON.parse(readFileSync(new URL('../tests/fixtures/config.test.json', import.meta.url), 'utf8'));
const SCRIPTS = ['core/util.js', 'i18n/i18n.js', 'coverage/ring-set.js', 'coverage/data/us-lower48.js', 'coverage/data/nl-ahn.js', 'coverage/data/nl-abroad.js', 'coverage/data/nz-linz.js', 'coverage/data/ca-hrdem.js', 'coverage/data/ca-land.js',
  'coverage/data/dk-dhm.js', 'coverage/data/dk-abroad.js', 'coverage/data/at-als.js', 'coverage/data/at-abroad.js', 'coverage/data/outlines.js', 'coverage/data/france-coverage.js',
  'tiles/offline-store.js', 'tiles/offline-fetch.js', 'tiles/offline-pixels.js', 'tiles/offline.js', 'core/api.js', 'map/catalogue-street.js', 'map/catalogue.js'];
const window = loadPage(SCRIPTS, { before(w) { w.CORVANE = { api: config.origins.api, production: false, origins: config.origins }; } });
const { internal } = window.CVOffline;

// Dunkirk, the Belgian, Luxembourg, German, Swiss and Italian borders, the
// Mediterranean, the Pyrenees and the Basque coast.
const ROUTE = [[2.4, 51.05], [3.1, 50.75], [4.2, 50.1], [4.9, 49.8], [6.0, 49.5], [7.0, 49.15], [8.1, 48.95], [7.6, 47.6],
  [6.9, 47.4], [6.1, 46.2], [6.9, 45.6], [7.0, 44.6], [7.5, 43.8], [3.1, 42.45], [1.5, 42.5], [-0.5, 42.8], [-1.8, 43.35]];
const VIEW = [1280, 860];
const STEPS_PER_LEG = 20;

const lon2x = (lng, z) => ((lng + 180) / 360) * 2 ** z;
const lat2y = (lat, z) => { const p = (lat * Math.PI) / 180; return ((1 - Math.log(Math.tan(p) + 1 / Math.cos(p)) / Math.PI) / 2) * 2 ** z; };

function stops() {
  const out = [];
  for (let i = 0; i + 1 < ROUTE.length; i++) {
    for (let s = 0; s < STEPS_PER_LEG; s++) {
      const f = s / STEPS_PER_LEG;
      out.push([ROUTE[i][0] + (ROUTE[i + 1][0] - ROUTE[i][0]) * f, ROUTE[i][1] + (ROUTE[i + 1][1] - ROUTE[i][1]) * f]);
    }
  }
  out.push(ROUTE.at(-1));
  return out;
}

/** The tiles the renderer asks a 256-pixel raster source for at map zoom `zoom` over the route. */
function requestedTiles(entry, zoom) {
  const minzoom = Math.max(5, entry.minzoom || 0);
  const maxzoom = entry.maxzoom || 19;
  const z = Math.round(zoom + 1);
  if (z < minzoom) return [];
  const tz = Math.min(z, maxzoom);
  const [bw, bs, be, bn] = entry.bounds;
  const keys = new Set();
  for (const [lng, lat] of stops()) {
    // Half the viewport in tile units at level tz (the world is 512·2^zoom pixels wide).
    const scale = 2 ** tz / (512 * 2 ** zoom);
    const cx = lon2x(lng, tz), cy = lat2y(lat, tz);
    const hx = (VIEW[0] / 2) * scale, hy = (VIEW[1] / 2) * scale;
    const x0 = Math.max(Math.floor(cx - hx), Math.floor(lon2x(bw, tz)));
    const x1 = Math.min(Math.floor(cx + hx), Math.floor(lon2x(be, tz) - 1e-9));
    const y0 = Math.max(Math.floor(cy - hy), Math.floor(lat2y(bn, tz)));
    const y1 = Math.min(Math.floor(cy + hy), Math.floor(lat2y(bs, tz) - 1e-9));
    for (let x = x0; x <= x1; x++) for (let y = y0; y <= y1; y++) keys.add(`${tz}/${x}/${y}`);
  }
  return [...keys].map((k) => k.split('/').map(Number));
}

const rows = [];
for (const zoom of [9, 11, 13, 15]) {
  let requested = 0, avoided = 0;
  const perSource = {};
  const started = performance.now();
  for (const entry of window.NATIONAL) {
    const src = internal.sources.get(entry.id);
    for (const [z, x, y] of requestedTiles(entry, zoom)) {
      requested++;
      const skip = !internal.mayHoldData(src, z, x, y);
      if (skip) avoided++;
      const s = (perSource[entry.id] = perSource[entry.id] || [0, 0]);
      s[0]++;
      if (skip) s[1]++;
    }
  }
  const ms = performance.now() - started;
  rows.push({ zoom, requested, avoided, share: `${((100 * avoided) / requested).toFixed(1)} %`, 'µs per tile': ((1000 * ms) / requested).toFixed(1),
    bySource: Object.entries(perSource).map(([id, [r, a]]) => `${id} ${a}/${r}`).join(', ') });
}
console.log('Cheap tests on a pan along the French border (%d stops, %dx%d view):', stops().length, ...VIEW);
for (const r of rows) {
  console.log(`zoom ${r.zoom}: ${r.avoided} of ${r.requested} tile requests answered empty without storage or network (${r.share}); ${r['µs per tile']} µs per tile`);
  console.log(`  ${r.bySource}`);
}
await window.happyDOM.close();
