// Start-up time: from process start to the map's first idle event, in the real
// shell (WebKitGTK under Xvfb) and for the same page in Chromium, side by side.
// Tile providers are the local fakes of the map tests, so no network is involved.
//
//   CORVANE_BIN=build-test/corvane-maps xvfb-run -a node bench/map-start.bench.js [runs]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { fakeServer, servePage, freshUser, removeUser, runInShell, CHROMIUM } from '../tests/e2e/harness/index.js';
import { streetTile, streetTileJson, reliefTile, terrainTile, tileOf } from '../tests/e2e/map-fixtures.js';

const RUNS = Number(process.argv[2]) || 10;
const TIMEOUT_MS = 60000;

// Resolves with the epoch time of the first idle, once the page has marked it.
const WAIT_FOR_IDLE = `
  for (let i = 0; i < 1200; i++) {
    const mark = performance.getEntriesByName('cv-map-idle')[0];
    if (mark) return performance.timeOrigin + mark.startTime;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('the map never became idle');`;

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

async function shellRun() {
  const user = freshUser();
  try {
    const started = Date.now();  // the window is spawned synchronously inside runInShell
    return (await runInShell(user, WAIT_FOR_IDLE, { timeoutMs: TIMEOUT_MS })) - started;
  } finally {
    removeUser(user);
  }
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
    const idle = await page.evaluate(`(async () => {${WAIT_FOR_IDLE}})()`);
    return idle - started;
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const median = (list) => { const s = [...list].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

const providers = await startProviders();
const url = await servePage();
const shell = [];
const browser = [];
for (let i = 0; i < RUNS; i++) {
  shell.push(await shellRun());
  browser.push(await chromiumRun(url));
}
await Promise.all(providers.map((p) => p.close()));

const row = (name, list) => `${name.padEnd(26)} median ${Math.round(median(list))} ms   min ${Math.round(Math.min(...list))}   max ${Math.round(Math.max(...list))}`;
console.log(`Process start to the map's first idle event, ${RUNS} runs each (fresh profile per run):`);
console.log(row('WebKitGTK shell (Xvfb)', shell));
console.log(row('Chromium (headless)', browser));
console.log('runs (ms):', JSON.stringify({ shell: shell.map(Math.round), chromium: browser.map(Math.round) }));
process.exit(0);
