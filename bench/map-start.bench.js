// Start-up time: from process start to the map's first idle event, in the real shell
// (WebKitGTK under Xvfb), in a bare WebKitGTK program showing a minimal MapLibre page with
// the same start view (the anchor), and for the real page in Chromium, side by side in one
// run. Tile providers are the local fakes of the map tests, so no network is involved.
// Each run is broken down: process start → navigation start → page load event → map created →
// style loaded → first render → first idle, plus the first paint (the panel, in the real page).
//
//   CORVANE_BIN=build-test/corvane-maps xvfb-run -a node bench/map-start.bench.js [runs] [--no-chromium]
//   ... node bench/map-start.bench.js --page-out FILE    writes the anchor's page to FILE and stops
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { chromium } from 'playwright-core';
import { fakeServer, servePage, freshUser, removeUser, runInShell, CHROMIUM } from '../tests/e2e/harness/index.js';
import { corvaneBin } from '../tests/e2e/harness/config.js';
import { streetTile, streetTileJson, reliefTile, terrainTile, tileOf } from '../tests/e2e/harness/map-fixtures.js';

const RUNS = Number(process.argv.find((a) => /^\d+$/.test(a))) || 10;
const WITH_CHROMIUM = !process.argv.includes('--no-chromium');
const TIMEOUT_MS = 60000;
const BARE_BIN = join(dirname(corvaneBin()), 'bench', 'corvane-bench-bare-webview');

// Waits for the first idle, then resolves with the epoch times of every step.
const COLLECT = `
  for (let i = 0; i < 1200 && !performance.getEntriesByName('cv-map-idle').length; i++) {
    await new Promise((r) => setTimeout(r, 50));
  }
  if (!performance.getEntriesByName('cv-map-idle').length) throw new Error('the map never became idle');
  const at = (name) => { const e = performance.getEntriesByName(name)[0]; return e ? performance.timeOrigin + e.startTime : null; };
  const nav = performance.getEntriesByType('navigation')[0];
  return {
    navigation: performance.timeOrigin,
    load: nav ? performance.timeOrigin + nav.loadEventStart : null,
    paint: at('first-contentful-paint') || at('first-paint'),
    created: at('cv-map-created'), style: at('cv-style-load'), render: at('cv-first-render'), idle: at('cv-map-idle'),
  };`;

const STEPS = ['navigation', 'load', 'paint', 'created', 'style', 'render', 'idle'];
const relative = (times, started) => Object.fromEntries(STEPS.map((k) => [k, times[k] == null ? NaN : times[k] - started]));

async function startProviders() {
  const send = (res, type, body) => { res.writeHead(200, { 'Content-Type': type }); res.end(body); };
  const relief = reliefTile([110, 110, 110]);
  const terrain = terrainTile();
  return Promise.all([
    fakeServer('street', (req, res, r) => {
      if (r.path.startsWith('/planet/')) { const { z, x, y } = tileOf(r.url); return send(res, 'application/x-protobuf', streetTile(z, x, y)); }
      if (r.path === '/planet') return send(res, 'application/json', JSON.stringify(streetTileJson(new URL(r.url).origin)));
    }),
    fakeServer('ea', (req, res) => send(res, 'image/png', relief)),
    fakeServer('api', (req, res) => send(res, 'image/png', relief)),
    fakeServer('terrain', (req, res) => send(res, 'image/png', terrain)),
  ]);
}

// The anchor's page: MapLibre alone, with the real page's start view and the part of its style
// the start view draws (street base, names, England's relief), fetching straight from the
// providers. The style is taken from the real page's catalogue, so the two cannot drift apart.
async function barePage(url) {
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    const setup = await page.evaluate(() => {
      const catalogue = window.CVCatalogue;
      const groups = catalogue.layerGroups();
      const keep = new Set([...groups.base, ...groups.labels, 'ea']);
      const style = catalogue.style();
      style.layers = style.layers.filter((l) => keep.has(l.id));
      for (const layer of style.layers) if (layer.layout) delete layer.layout.visibility;
      const ea = window.NATIONAL.find((n) => n.id === 'ea');
      style.sources = {
        ofm: { type: 'vector', url: catalogue.streetTileJson },
        ea: { ...style.sources.ea, tiles: [ea.tiles[0]] },
      };
      delete style.glyphs;
      const view = window.CVUtil.module('CV').parts.viewState.DEFAULT;
      return { style, center: view.center, zoom: view.zoom };
    });
    return `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>bare</title>
<link rel="stylesheet" href="vendor/maplibre-gl.css">
<style>html, body, #map { margin: 0; width: 100%; height: 100%; }</style>
<script src="vendor/maplibre-gl.js"></script>
</head><body><div id="map"></div>
<script>
const style = ${JSON.stringify(setup.style)};
style.glyphs = new URL('vendor/fonts/', location.href).href + '{fontstack}/{range}.pbf';
const map = new maplibregl.Map({ container: 'map', style, center: ${JSON.stringify(setup.center)}, zoom: ${setup.zoom},
  attributionControl: false, canvasContextAttributes: { preserveDrawingBuffer: true } });
performance.mark('cv-map-created');
map.once('style.load', () => performance.mark('cv-style-load'));
map.once('render', () => performance.mark('cv-first-render'));
map.once('idle', () => performance.mark('cv-map-idle'));
</script>
</body></html>`;
  } finally {
    await browser.close();
  }
}

async function shellRun() {
  const user = freshUser();
  try {
    const started = Date.now();  // the window is spawned synchronously inside runInShell
    return relative(await runInShell(user, COLLECT, { timeoutMs: TIMEOUT_MS }), started);
  } finally {
    removeUser(user);
  }
}

function bareRun(pageFile) {
  const user = freshUser();
  return new Promise((resolve, reject) => {
    let out = '';
    const started = Date.now();
    const child = spawn(BARE_BIN, [pageFile, COLLECT], { env: user.env, stdio: ['ignore', 'pipe', 'inherit'] });
    const timer = setTimeout(() => child.kill('SIGKILL'), TIMEOUT_MS);
    child.stdout.on('data', (d) => { out += d; });
    child.on('exit', () => {
      clearTimeout(timer);
      removeUser(user);
      try { resolve(relative(JSON.parse(out.trim()), started)); } catch { reject(new Error(`bare page: no times reported (${out.trim()})`)); }
    });
  });
}

async function chromiumRun(url) {
  const profile = mkdtempSync(join(tmpdir(), 'cv-bench-chromium-'));
  const started = Date.now();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, viewport: { width: 1280, height: 860 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.goto(url);
    return relative(await page.evaluate(`(async () => {${COLLECT}})()`), started);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const median = (list) => {
  const s = list.filter(Number.isFinite).sort((a, b) => a - b);
  if (!s.length) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const providers = await startProviders();
const url = await servePage();
const work = mkdtempSync(join(tmpdir(), 'cv-bench-bare-'));
const pageFile = join(work, 'bench.html');
writeFileSync(pageFile, await barePage(url));
const pageOut = process.argv.indexOf('--page-out');
if (pageOut > 0) {  // only write the anchor's page, to look at or profile
  writeFileSync(process.argv[pageOut + 1], await barePage(url));
  process.exit(0);
}

// A start that reports nothing (WebKit now and then fails to hand back the page's answer) is
// counted and run again, rather than ending the whole benchmark.
const failed = { shell: 0, bare: 0, chromium: 0 };
async function measured(kind, start) {
  for (;;) {
    try {
      return await start();
    } catch (error) {
      if (++failed[kind] > 3) throw error;
      console.warn(`${kind}: ${String(error.message).split('\n')[0]}; running it again`);
    }
  }
}

const runs = { shell: [], bare: [], chromium: [] };
for (let i = 0; i < RUNS; i++) {
  runs.bare.push(await measured('bare', () => bareRun(pageFile)));
  runs.shell.push(await measured('shell', shellRun));
  if (WITH_CHROMIUM) runs.chromium.push(await measured('chromium', () => chromiumRun(url)));
}
await Promise.all(providers.map((p) => p.close()));
rmSync(work, { recursive: true, force: true });

const fmt = (v) => (Number.isFinite(v) ? String(Math.round(v)) : '-').padStart(10);
const names = { shell: 'WebKitGTK shell (Xvfb)', bare: 'bare WebKitGTK + MapLibre', chromium: 'Chromium (headless)' };
console.log(`Process start to each step, ms; median of ${RUNS} runs (fresh profile per run):`);
console.log(`${''.padEnd(27)}${STEPS.map((s) => s.padStart(10)).join(' ')}`);
for (const kind of Object.keys(runs)) {
  if (!runs[kind].length) continue;
  console.log(`${names[kind].padEnd(27)}${STEPS.map((s) => fmt(median(runs[kind].map((r) => r[s])))).join(' ')}`);
}
const idle = (kind) => median(runs[kind].map((r) => r.idle));
console.log(`first idle, shell / bare:          ${(idle('shell') / idle('bare')).toFixed(2)}   (goal at most 1.15)`);
console.log(`panel first paint / bare load:     ${(median(runs.shell.map((r) => r.paint)) / median(runs.bare.map((r) => r.load))).toFixed(2)}   (goal at most 1.10)`);
if (failed.shell + failed.bare + failed.chromium) console.log(`starts run again after reporting nothing: ${JSON.stringify(failed)}`);
console.log('per run (ms):');
for (const kind of Object.keys(runs)) {
  runs[kind].forEach((r, i) => console.log(`  ${kind.padEnd(8)} ${i + 1}: ${STEPS.map((s) => `${s} ${fmt(r[s]).trim()}`).join(', ')}`));
}
process.exit(0);
