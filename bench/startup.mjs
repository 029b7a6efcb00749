// Time from process start to the page's load event, under the current X
// display: corvane-maps against the bare WebKitGTK program, alternating runs,
// each with a fresh profile. Usage: node bench/startup.mjs BUILD_DIR [RUNS]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const build = resolve(process.argv[2] || 'build-test');
const runs = Number(process.argv[3] || 10);
const loadTime = "return performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventStart;";

function once(kind) {
  const root = mkdtempSync(join(tmpdir(), 'corvane-bench-'));
  const report = join(root, 'report.json');
  const env = {
    ...process.env, HOME: root, XDG_CONFIG_HOME: join(root, 'config'), XDG_DATA_HOME: join(root, 'data'),
    XDG_CACHE_HOME: join(root, 'cache'), GTK_A11Y: 'none', MESA_SHADER_CACHE_DISABLE: 'true',
    CORVANE_TEST_SCRIPT: loadTime, CORVANE_TEST_REPORT: report, CORVANE_TEST_QUIT: '1',
  };
  const bin = kind === 'shell' ? join(build, 'corvane-maps') : join(build, 'bench', 'corvane-bench-bare-webview');
  return new Promise((done, fail) => {
    let out = '';
    const started = Date.now();
    const child = spawn(bin, [], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    child.stdout.on('data', (d) => { out += d; });
    child.on('exit', () => {
      const text = kind === 'shell' ? (existsSync(report) ? JSON.parse(readFileSync(report, 'utf8')).result : NaN) : Number(out.trim());
      try { rmSync(root, { recursive: true, force: true, maxRetries: 5 }); } catch { /* helpers still closing */ }
      if (!Number.isFinite(text)) fail(new Error(`${kind}: no load time reported`));
      else done(text - started);
    });
  });
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const times = { shell: [], bare: [] };
for (let i = 0; i < runs; i++) {
  for (const kind of ['bare', 'shell']) times[kind].push(await once(kind));
}
const shell = median(times.shell);
const bare = median(times.bare);
console.log(`start to load event, median of ${runs} runs (ms):`);
console.log(`  corvane-maps        ${shell.toFixed(0)}   runs: ${times.shell.map((t) => t.toFixed(0)).join(' ')}`);
console.log(`  bare WebKitGTK      ${bare.toFixed(0)}   runs: ${times.bare.map((t) => t.toFixed(0)).join(' ')}`);
console.log(`  ratio               ${(shell / bare).toFixed(2)}`);
