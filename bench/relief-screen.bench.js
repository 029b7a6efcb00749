// A whole zoom-16 screen of enhanced views (6 x 5 = 30 tiles, six at a time as a web view
// asks) from `corvane-maps --serve`, against the local fake elevation services of the tests
// (England's 1 m model as a synthetic hillfort, terrarium terrain). The first view fills the
// elevation cache; every other view then computes the same 30 tiles from that warm cache, and
// the last pass asks again for finished tiles. Wall time and the program's processor time.
// Uses the fixed local test ports (run it in its own network namespace if others test).
//   CORVANE_BIN=build-test/corvane-maps node bench/relief-screen.bench.js [rounds, default 3]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir, cpus } from 'node:os';
import { join } from 'node:path';
import { corvaneBin } from '../tests/e2e/harness/index.js';
import { fakeEaWcs, fakeTerrain, hillfort, nationalGrid, tileAt } from '../tests/e2e/harness/relief-fakes.js';

const ROUNDS = Number(process.argv[2]) || 3;
const AVEBURY = [-1.85418, 51.42852];
const VIEWS = ['hillshade', 'detail', 'slrm', 'svf', 'combined'];
const PARALLEL = 6;
const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };

const root = mkdtempSync(join(tmpdir(), 'corvane-relief-bench-'));
for (const d of ['home', 'data', 'config', 'cache']) mkdirSync(join(root, d));
const env = { ...process.env, HOME: join(root, 'home'), XDG_DATA_HOME: join(root, 'data'),
  XDG_CONFIG_HOME: join(root, 'config'), XDG_CACHE_HOME: join(root, 'cache') };

await fakeEaWcs(t, hillfort(nationalGrid(...AVEBURY)));
await fakeTerrain(t);
const child = spawn(corvaneBin(), ['--serve', '127.0.0.1:0'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((resolve, reject) => {
  child.stdout.on('data', (d) => { const m = /Serving on (http:\/\/\S+?)\/?\s/.exec(String(d)); if (m) resolve(m[1]); });
  child.on('exit', (code) => reject(new Error(`--serve ended with ${code}`)));
});

const cpuMs = () => {
  const fields = readFileSync(`/proc/${child.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 10;  // 100 clock ticks a second
};

// The screen around Avebury; each round moves one screen east, so its tiles are new.
function screen(round) {
  const centre = tileAt(...AVEBURY, 16);
  const tiles = [];
  for (let dy = -2; dy <= 2; dy++) {
    for (let dx = -3; dx <= 2; dx++) tiles.push({ x: centre.x + dx + 6 * round, y: centre.y + dy });
  }
  return tiles;
}

async function fetchScreen(view, tiles) {
  const queue = [...tiles];
  const cpu0 = cpuMs(), t0 = performance.now();
  const worker = async () => {
    for (let tile = queue.shift(); tile; tile = queue.shift()) {
      const answer = await fetch(`${base}/pro/${view}/16/${tile.x}/${tile.y}.webp`);
      await answer.arrayBuffer();
      if (answer.status !== 200) throw new Error(`${view} 16/${tile.x}/${tile.y}: ${answer.status}`);
    }
  };
  await Promise.all(Array.from({ length: PARALLEL }, worker));
  return { wall: performance.now() - t0, cpu: cpuMs() - cpu0 };
}

const line = (label, r) => console.log(`${label.padEnd(40)} ${r.wall.toFixed(0).padStart(6)} ms wall, ` +
  `${r.cpu.toFixed(0).padStart(6)} ms processor (${(r.wall / 30).toFixed(1)} ms a tile)`);

try {
  console.log(`${cpus().length} cores; 30 tiles at zoom 16, ${PARALLEL} requests at a time`);
  for (let round = 0; round < ROUNDS; round++) {
    const tiles = screen(round);
    line(`round ${round + 1}: ${VIEWS[0]}, cold elevation`, await fetchScreen(VIEWS[0], tiles));
    for (const view of VIEWS.slice(1)) line(`round ${round + 1}: ${view}, warm elevation`, await fetchScreen(view, tiles));
    line(`round ${round + 1}: ${VIEWS.at(-1)} again, finished tiles`, await fetchScreen(VIEWS.at(-1), tiles));
  }
} finally {
  child.kill('SIGTERM');
  for (const fn of cleanups) await fn();
  rmSync(root, { recursive: true, force: true });
}
