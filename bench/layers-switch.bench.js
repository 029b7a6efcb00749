// Switching the hillforts and Roman roads packs on from cold, in the real window
// (WebKitGTK under Xvfb): the time from the switch to the file fetched, parsed and
// first drawn, for each pack, with the stages between (worker index, tiles, repaints),
// the embedded file fetched with the map at rest, one repaint of the view, and the memory
// the two parsed files hold.
//
//   CORVANE_BIN=build-test/corvane-maps xvfb-run -a node bench/layers-switch.bench.js [runs]
//
// Memory is given three ways: the pack cache's own estimate (8 bytes a character), the
// JavaScript heap the two parsed files take in Chromium (precise heap figures, after a
// collection), and the real window's web-process resident size with both packs drawn
// against the same window with neither.
import { readFileSync, existsSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { freshUser, removeUser, startShell, servePage, fakeServer, repoRoot, CHROMIUM } from '../tests/e2e/harness/index.js';
import { streetTile, streetTileJson, reliefTile, terrainTile, tileOf } from '../tests/e2e/harness/map-fixtures.js';

const RUNS = Number(process.argv[2]) || 5;
const FILES = ['hillforts.geojson', 'roman-roads-gb.geojson'];
for (const f of FILES) if (!existsSync(`${repoRoot}web/heat/${f}`)) throw new Error(`this build carries no heat/${f}`);

// In the page: wait for the map, put the view where both packs draw, then switch each on
// in turn and time fetch, parse (the page's own measures) and the first frame drawn with
// the pack's source loaded. Frames, not the map's idle event: idle also waits for every
// street and relief tile, which says nothing about the pack.
const script = (switchOn) => `
  const wait = async (ok, ms = 30000) => { const end = Date.now() + ms; while (!ok()) { if (Date.now() > end) throw new Error('timed out'); await new Promise((r) => setTimeout(r, 20)); } };
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  await wait(() => window.CV && CV.layers && CV.map && CV.map.isStyleLoaded());
  const map = CV.map;
  map.jumpTo({ center: [-2.3, 52.2], zoom: 8.5 });
  await new Promise((r) => setTimeout(r, 3000));
  await wait(() => ['hillforts', 'roman-roads-gb'].every((id) => CV.layers.available(CV.layers.registry.find((d) => d.id === id))));
  const out = {};
  const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
  if (${switchOn}) {
    // One repaint of this view with nothing new in it: every step of a switch that waits
    // for the map waits for one of these.
    const frames = [];
    for (let k = 0; k < 7; k++) {
      const a = performance.now();
      map.triggerRepaint();
      await new Promise((r) => map.once('render', r));
      frames.push(performance.now() - a);
    }
    out.idle = { frame: median(frames) };
    await new Promise((r) => setTimeout(r, 1000)); // the map at rest again, as when a user switches
  }
  if (${switchOn}) for (const id of ['hillforts', 'roman-roads-gb']) {
    const layer = 'pack-' + id;
    const t0 = performance.now();
    // The worker's answers: the file indexed (metadata) and the last tile of the view made.
    const stages = { renders: 0 };
    const onData = (e) => {
      if (e.sourceId !== layer) return;
      if (e.sourceDataType === 'metadata' && !stages.indexed) stages.indexed = performance.now() - t0;
      if (e.tile && !stages.firstTile) stages.firstTile = performance.now() - t0;
      if (e.tile) stages.tiles = performance.now() - t0;
    };
    // The first repaint with some of the pack on screen, before the view's last tile is in.
    const onRender = () => {
      stages.renders++;
      if (stages.firstTile && !stages.shown && map.queryRenderedFeatures({ layers: [layer] }).length) stages.shown = performance.now() - t0;
    };
    map.on('sourcedata', onData);
    map.on('render', onRender);
    CV.layers.setEnabled(id, true);
    let added = 0;
    while (!(map.getLayer(layer) && map.isSourceLoaded(layer))) {
      if (performance.now() - t0 > 60000) throw new Error(id + ' never loaded');
      if (!added && map.getLayer(layer)) added = performance.now() - t0;
      await frame();
    }
    await frame();
    const t1 = performance.now();
    map.off('sourcedata', onData);
    map.off('render', onRender);
    const measure = (kind) => { const m = performance.getEntriesByType('measure').find((e) => e.name === 'cv-layers-' + kind + ' heat/' + id + '.geojson'); return m ? m.duration : null; };
    out[id] = { total: t1 - t0, added, fetch: measure('fetch'), parse: measure('parse'), ...stages, drawn: map.queryRenderedFeatures({ layers: [layer] }).length };
  }
  if (${switchOn}) {
    // The embedded file on its own, with the map at rest: the scheme's share of a switch.
    // Last, so its garbage does not fall into a switch.
    const fetches = [];
    for (let k = 0; k < 5; k++) {
      const a = performance.now();
      await fetch('heat/hillforts.geojson', { cache: 'no-store' }).then((r) => r.text());
      fetches.push(performance.now() - a);
      await new Promise((r) => setTimeout(r, 100));
    }
    out.idle.fetch = median(fetches);
  }
  await new Promise((r) => setTimeout(r, 1500));
  return out;`;

// The web process may sit below a sandbox helper, so every descendant is looked at.
function descendants(pid) {
  let children = [];
  try { children = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).trim().split('\n').filter(Boolean); } catch (e) { /* none */ }
  return children.flatMap((child) => [child, ...descendants(child)]);
}

function webProcessRss(pid) {
  let total = 0;
  for (const child of descendants(pid)) {
    const status = readFileSync(`/proc/${child}/status`, 'utf8');
    if (!/^Name:\s+WebKitWebProces/m.test(status)) continue;
    total += Number(/^VmRSS:\s+(\d+)/m.exec(status)[1]) * 1024;
  }
  return total;
}

async function shellRun(switchOn) {
  const user = freshUser();
  const shell = startShell(user, { script: script(switchOn), quit: false, timeoutMs: 120000 });
  try {
    const result = await shell.result;
    return { result, rss: webProcessRss(shell.child.pid) };
  } finally {
    await shell.stop();
    removeUser(user);
  }
}

// The same steps in Chromium on the served page, for comparison.
async function chromiumRun() {
  const profile = mkdtempSync(join(tmpdir(), 'cv-bench-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, viewport: { width: 1280, height: 860 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.goto(await servePage());
    return await page.evaluate(`(async () => {${script(true)}})()`);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

async function chromiumHeap() {
  const profile = mkdtempSync(join(tmpdir(), 'cv-bench-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true,
    args: ['--no-sandbox', '--enable-precise-memory-info', '--js-flags=--expose-gc', '--disable-background-networking'],
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    const base = await servePage();
    await page.goto(base + 'layers/layers.css');
    return await page.evaluate(async (files) => {
      const texts = await Promise.all(files.map((f) => fetch('/heat/' + f).then((r) => r.text())));
      const heap = () => { window.gc(); window.gc(); return performance.memory.usedJSHeapSize; };
      const before = heap();
      window.__held = texts.map((text) => JSON.parse(text));
      const after = heap();
      return { parsed: after - before, characters: texts.map((t) => t.length) };
    }, FILES);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const median = (list) => { const s = [...list].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const ms = (v) => `${v.toFixed(0)} ms`;
const mib = (v) => `${(v / 1048576).toFixed(1)} MiB`;

// Local stand-ins for the street map, relief and terrain, as in the start-up benchmark.
const send = (res, type, body) => { res.writeHead(200, { 'Content-Type': type }); res.end(body); };
const relief = reliefTile([110, 110, 110]);
// Best effort: on a shared machine another run may hold a port; tiles then simply fail.
const optional = (start) => start.catch((error) => { console.warn(error.message); return null; });
const providers = (await Promise.all([
  fakeServer('street', (req, res, r) => {
    if (r.path.startsWith('/planet/')) { const { z, x, y } = tileOf(r.url); return send(res, 'application/x-protobuf', streetTile(z, x, y)); }
    if (r.path === '/planet') return send(res, 'application/json', JSON.stringify(streetTileJson(new URL(r.url).origin)));
  }),
  fakeServer('ea', (req, res) => send(res, 'image/png', relief)),
  fakeServer('api', (req, res) => send(res, 'image/png', relief)),
  fakeServer('terrain', (req, res) => send(res, 'image/png', terrainTile())),
].map(optional))).filter(Boolean);

const runs = { hillforts: [], 'roman-roads-gb': [], idle: [] };
const chromiumRuns = { hillforts: [], 'roman-roads-gb': [], idle: [] };
const rssOn = [];
const rssOff = [];
for (let i = 0; i < RUNS; i++) {
  const on = await shellRun(true);
  for (const id of Object.keys(runs)) runs[id].push(on.result[id]);
  rssOn.push(on.rss);
  rssOff.push((await shellRun(false)).rss);
  const browser = await chromiumRun();
  for (const id of Object.keys(runs)) chromiumRuns[id].push(browser[id]);
}
const heap = await chromiumHeap();
await Promise.all(providers.map((p) => p.close()));

function report(all) {
  const { idle, ...packs } = all;
  const rest = (k) => median(idle.map((r) => r[k]));
  console.log(`  map at rest: 1 MB embedded file fetched in ${ms(rest('fetch'))}; one repaint of the view ${ms(rest('frame'))}`);
  for (const [id, list] of Object.entries(packs)) {
    const pick = (k) => median(list.map((r) => r[k] || 0));
    console.log(`  ${id.padEnd(15)} switch → first draw ${ms(pick('total'))} in ${pick('renders')} repaints: fetched ${ms(pick('fetch'))}, ` +
      `parsed ${ms(pick('parse'))}, on the map at ${ms(pick('added'))}, indexed by the worker at ${ms(pick('indexed'))}, ` +
      `tiles at ${ms(pick('firstTile'))}–${ms(pick('tiles'))}, first on screen at ${ms(pick('shown'))}; all runs: ${list.map((r) => r.total.toFixed(0)).join(', ')} ms; ` +
      `features drawn in view: ${list[0].drawn}`);
  }
}
console.log(`Switching packs on from cold in the real window, median of ${RUNS} runs (fresh user each):`);
report(runs);
console.log('The same in Chromium (served page, SwiftShader), for comparison:');
report(chromiumRuns);
const estimate = heap.characters.reduce((sum, n) => sum + 8 * n, 0);
console.log('Memory of the two parsed files:');
console.log(`  pack cache estimate (8 B a character of ${heap.characters.join(' + ')}): ${mib(estimate)} of the 24 MiB limit`);
console.log(`  Chromium JS heap held by the two parsed collections: ${mib(heap.parsed)}`);
console.log(`  real window web-process RSS, both packs drawn vs none: ${mib(median(rssOn))} vs ${mib(median(rssOff))} ` +
  `(+${mib(median(rssOn) - median(rssOff))}, includes the renderer's own copies and tiles)`);
process.exit(0);
