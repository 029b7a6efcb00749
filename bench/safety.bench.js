// Scheduled-monument lookups over a monument folder of England's size: `checkProtected` from a
// cold cell cache and warm, and `cachedMonuments` for a full view at zoom 11, in a page window
// whose fetch answers from memory (so the figures are the module's own work: parsing, checking,
// measuring and building features; not the embedded file table's decoding or the web view's fetch).
// Compared with parsing the same cell files alone.
//   node bench/safety.bench.js [runs, default 20] [monument folder]
// Without a folder (one holding index.json and the cell files, such as the data builder's
// scaled-up copy), a synthetic set of about 20,000 monuments in about 1,870 cells is used:
// the test fixture's writer, scaled up; not England's data.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { loadPage } from '../tests/web/page-env.js';
import { monumentFiles, syntheticMonuments } from '../tests/fixtures/monuments/fixture.mjs';

const RUNS = Number(process.argv[2]) || 20;
const FOLDER = process.argv[3];
const SCRIPTS = ['i18n/en-GB.js', 'i18n/i18n.js', 'core/api.js', 'map/catalogue-street.js', 'map/catalogue.js', 'safety/safety-geometry.js', 'safety/safety-data.js', 'safety/safety.js'];

const files = FOLDER
  ? new Map(readdirSync(FOLDER).filter((f) => f.endsWith('.json')).map((f) => [f, readFileSync(join(FOLDER, f), 'utf8')]))
  : monumentFiles(syntheticMonuments());
const index = JSON.parse(files.get('index.json'));
let bytes = 0;
for (const text of files.values()) bytes += text.length;
console.log(`folder${FOLDER ? ` ${FOLDER}` : ' (synthetic)'}: ${index.count} monuments, ${index.cells.length} cells, ${(bytes / 1e6).toFixed(1)} MB`);

function openWindow() {
  const window = loadPage(SCRIPTS, {
    languages: ['en-GB'],
    before(w) {
      // A bare answer: node's own Response would add its stream machinery to every figure.
      w.fetch = async (url) => {
        const text = files.get(String(url).replace(/^monuments\//, ''));
        const type = text === undefined ? 'text/html' : 'application/json';
        return { status: 200, ok: true, headers: { get: () => type }, text: async () => text ?? '<!DOCTYPE html>' };
      };
    },
  });
  return window;
}

const stats = (list) => {
  const s = [...list].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(2)} ms, p90 ${at(0.9).toFixed(2)} ms, max ${s.at(-1).toFixed(2)} ms`;
};
async function timed(fn) { const t0 = performance.now(); const r = await fn(); return [performance.now() - t0, r]; }

// Positions spread over the synthetic block (3.9°W to 0.1°E, 50.6°N to 55.3°N), all in England's box.
let seed = 7;
const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
const positions = Array.from({ length: RUNS }, () => [-3.85 + random() * 3.8, 50.65 + random() * 4.5]);

for (const accuracy of [0, 250]) {
  const cold = [], warm = [];
  for (const [lng, lat] of positions) {
    const window = openWindow();
    await window.CVUtil.module('CVSafety').parts.data.ready;
    cold.push((await timed(() => window.checkProtected(lng, lat, accuracy)))[0]);
    warm.push((await timed(() => window.checkProtected(lng, lat, accuracy)))[0]);
    await window.happyDOM.close();
  }
  console.log(`checkProtected, accuracy ${accuracy} m (${accuracy > 90 ? 'up to 4 cells' : '1 cell'}): cold ${stats(cold)}; warm ${stats(warm)}`);
}

// Views at zoom 11: 80 cells (10 × 8, the most a view may cover) and the default 1280 × 860 window.
const views = {
  '80 cells (10 x 8)': (lng, lat) => {
    const w = (Math.floor(lng * 10) + 0.05) / 10, s = (Math.floor(lat * 10) + 0.05) / 10;
    return [w, s, w + 0.98, s + 0.78];
  },
  '1280 x 860 window at zoom 11': (lng, lat) => [lng, lat, lng + 1280 * 360 / 256 / 2048, lat + 0.42],
};
for (const [label, box] of Object.entries(views)) {
  const cold = [], warm = [], parseOnly = [];
  let features = 0;
  for (const [lng, lat] of positions.map(([x, y]) => [Math.min(x, -1.1), Math.min(y, 54.4)])) {
    const window = openWindow();
    await window.CVUtil.module('CVSafety').parts.data.ready;
    const bounds = box(lng, lat);
    const [ms, collection] = await timed(() => window.cachedMonuments(bounds));
    cold.push(ms);
    features += collection.features.length;
    warm.push((await timed(() => window.cachedMonuments(bounds)))[0]);
    // Baseline: the same cell files' text parsed, nothing else.
    const t0 = performance.now();
    for (let x = Math.floor(bounds[0] / 0.1); x <= Math.floor(bounds[2] / 0.1); x++) {
      for (let y = Math.floor(bounds[1] / 0.1); y <= Math.floor(bounds[3] / 0.1); y++) {
        const text = files.get(`${x}_${y}.json`);
        if (text) JSON.parse(text);
      }
    }
    parseOnly.push(performance.now() - t0);
    await window.happyDOM.close();
  }
  console.log(`cachedMonuments, ${label}, ${Math.round(features / RUNS)} monuments on average: cold ${stats(cold)}; warm ${stats(warm)}; JSON.parse of the same files alone ${stats(parseOnly)}`);
}
