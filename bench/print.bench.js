// A3 print sheets drawn by `corvane-maps --serve` from England's 1 m model (the local fake WCS of
// the tests, a synthetic hillfort): the first preview from a cold elevation cache, the A3 file
// after its preview, then previews and A3 files of new sheets nearby from the warm cache, with
// the program's processor time beside the wall time (which a busy machine inflates) and its
// peak memory. Uses the fixed local test ports (run it in its own network namespace if others
// test at the same time).
//   CORVANE_BIN=build-test/corvane-maps node bench/print.bench.js [runs, default 3]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { corvaneBin } from '../tests/e2e/harness/index.js';
import { fakeEaWcs, hillfort, nationalGrid } from '../tests/e2e/harness/relief-fakes.js';

const RUNS = Number(process.argv[2]) || 3;
const CENTRE = { lat: 51.4285, lon: -1.8542 };
const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };

const root = mkdtempSync(join(tmpdir(), 'corvane-print-bench-'));
for (const d of ['home', 'data', 'config', 'cache']) mkdirSync(join(root, d));
const env = { ...process.env, HOME: join(root, 'home'), XDG_DATA_HOME: join(root, 'data'),
  XDG_CONFIG_HOME: join(root, 'config'), XDG_CACHE_HOME: join(root, 'cache') };

await fakeEaWcs(t, hillfort(nationalGrid(CENTRE.lon, CENTRE.lat)));
const child = spawn(corvaneBin(), ['--serve', '127.0.0.1:0'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((resolve, reject) => {
  child.stdout.on('data', (d) => { const m = /Serving on (http:\/\/\S+?)\/?\s/.exec(String(d)); if (m) resolve(m[1]); });
  child.on('exit', (code) => reject(new Error(`--serve ended with ${code}`)));
});

const ticks = 100;  // clock ticks a second on Linux
function cpuMs() {
  const fields = readFileSync(`/proc/${child.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 1000 / ticks;
}
const peakMb = () => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${child.pid}/status`, 'utf8'))[1]) / 1024;

async function timed(kind, lat, lon) {
  const cpu0 = cpuMs(), t0 = performance.now();
  const answer = await fetch(`${base}/print/${kind}?lat=${lat.toFixed(4)}&lon=${lon.toFixed(4)}`);
  const bytes = (await answer.arrayBuffer()).byteLength;
  if (answer.status !== 200) throw new Error(`${kind}: ${answer.status}`);
  return { wall: performance.now() - t0, cpu: cpuMs() - cpu0, bytes };
}
const line = (label, r) => console.log(`${label.padEnd(34)} ${(r.wall / 1000).toFixed(2).padStart(6)} s wall, ` +
  `${(r.cpu / 1000).toFixed(2).padStart(6)} s processor, ${(r.bytes / 1e6).toFixed(2)} MB`);

try {
  line('preview, cold elevation cache', await timed('preview', CENTRE.lat, CENTRE.lon));
  line('A3 file after its preview', await timed('a3', CENTRE.lat, CENTRE.lon));
  for (let i = 1; i <= RUNS; i++) {
    // A few metres away: the same elevation blocks, a new sheet.
    const lat = CENTRE.lat + i * 0.0001;
    line(`preview, warm cache (${i})`, await timed('preview', lat, CENTRE.lon));
    const lon = CENTRE.lon + i * 0.0001;
    line(`A3 file of a new sheet, warm (${i})`, await timed('a3', CENTRE.lat, lon));
  }
  console.log(`peak memory of the program: ${peakMb().toFixed(0)} MB`);
} finally {
  child.kill('SIGTERM');
  for (const fn of cleanups) await fn();
  rmSync(root, { recursive: true, force: true });
}
