// Search box latency in the real window (under the current X display): from a key
// press (xdotool, through the X server; timed from its keydown in the page) to the
// next frame after the suggestion list was rendered, for 100 typed prefixes with a warm index and online search off.
// Compared with the suggestion search alone (CVSearch.suggest, same prefixes, warm)
// and with a trivial text change's wait for the next frame (what the web view's
// frame pacing costs on this machine); the key figures include the 40 ms pause.
// Usage: node bench/search-ui.mjs BUILD_DIR
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, existsSync } from 'node:fs';
import { tmpdir, loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { fakeServer } from '../tests/e2e/harness/index.js';
import { streetTile, streetTileJson, tileOf } from '../tests/e2e/harness/map-fixtures.js';

const build = resolve(process.argv[2] || 'build-test');
const COUNT = 100;
const WORDS = ['avebury', 'salisbury', 'stonehenge', 'maiden castle', 'oxford', 'winchester', 'glastonbury',
  'dorchester', 'marlborough', 'swindon', 'wells', 'bath', 'york'];
const prefixes = [];
for (const word of WORDS) for (let i = 1; i <= word.length && prefixes.length < COUNT; i++) prefixes.push(word.slice(0, i));

const SCRIPT = `
  for (let i = 0; i < 1200 && !(window.CV && CV.map && CV.map.isStyleLoaded()); i++) await new Promise((r) => setTimeout(r, 50));
  localStorage.setItem('cv.searchOnline', '0');
  const prefixes = ${JSON.stringify(prefixes)};
  // Warm: every shard the prefixes need is read once, then the search alone is timed.
  for (const p of prefixes) await CVSearch.suggest(p, null, {});
  const alone = [];
  for (const p of prefixes) { const t0 = performance.now(); await CVSearch.suggest(p, null, {}); alone.push(performance.now() - t0); }
  // Baseline: a one-line text change elsewhere on the page to its next frame, at the same pace.
  const probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;right:80px;top:80px;font:12px sans-serif';
  document.body.appendChild(probe);
  const baseline = [];
  for (let i = 0; i < prefixes.length; i++) {
    await new Promise((r) => setTimeout(r, 150));
    const t0 = performance.now();
    probe.textContent = 'frame ' + i;
    await new Promise((r) => requestAnimationFrame(r));
    baseline.push(performance.now() - t0);
  }
  probe.remove();
  const q = document.getElementById('q');
  const pop = document.getElementById('srch-pop');
  const seen = [];
  let pressed = null;
  q.addEventListener('keydown', (e) => { pressed = { at: performance.now(), key: e.key }; }, true);
  new MutationObserver(() => {
    const start = pressed, text = q.value, rendered = performance.now();
    if (!start || !text.trim() || start.key.length !== 1) return;
    pressed = null;
    requestAnimationFrame(() => {
      const painted = performance.now();
      seen.push({ text, ms: painted - start.at, render: rendered - start.at, frame: painted - rendered });
    });
  }).observe(pop, { childList: true, subtree: true, characterData: true, attributes: true });
  q.focus();
  console.log('cv-bench-ready');
  for (let i = 0; i < 2400 && seen.length < prefixes.length; i++) await new Promise((r) => setTimeout(r, 50));
  return { seen, alone, baseline };`;

const send = (res, type, body) => { res.writeHead(200, { 'Content-Type': type }); res.end(body); };
const street = await fakeServer('street', (req, res, r) => {
  if (r.path.startsWith('/planet/')) { const { z, x, y } = tileOf(r.url); return send(res, 'application/x-protobuf', streetTile(z, x, y)); }
  if (r.path === '/planet') return send(res, 'application/json', JSON.stringify(streetTileJson(new URL(r.url).origin)));
});

const root = mkdtempSync(join(tmpdir(), 'corvane-bench-search-'));
const report = join(root, 'report.json');
const env = {
  ...process.env, HOME: root, XDG_CONFIG_HOME: join(root, 'config'), XDG_DATA_HOME: join(root, 'data'),
  XDG_CACHE_HOME: join(root, 'cache'), GTK_A11Y: 'none', CORVANE_TEST_CONSOLE: '1',
  CORVANE_TEST_SCRIPT: SCRIPT, CORVANE_TEST_REPORT: report, CORVANE_TEST_QUIT: '1',
};
let out = '';
const child = spawn(join(build, 'corvane-maps'), [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
child.stdout.on('data', (d) => { out += d; });
child.stderr.on('data', (d) => { out += d; });
const exited = new Promise((done) => child.on('exit', done));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdo = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' });

try {
  for (let i = 0; i < 1200 && !out.includes('cv-bench-ready'); i++) await sleep(100);
  if (!out.includes('cv-bench-ready')) throw new Error(`the page never got ready\n${out}`);
  const id = xdo('search', '--sync', '--onlyvisible', '--pid', String(child.pid)).trim().split('\n').pop();
  xdo('windowfocus', '--sync', id);
  let typed = 0;
  for (const word of WORDS) {
    if (typed >= COUNT) break;
    for (const ch of word) {
      if (typed >= COUNT) break;
      xdo('key', ch === ' ' ? 'space' : ch);
      typed++;
      await sleep(160);
    }
    xdo('key', 'ctrl+a', 'BackSpace');
    await sleep(160);
  }
  await exited;
  if (!existsSync(report)) throw new Error(`no report\n${out}`);
  const { seen, alone, baseline } = JSON.parse(readFileSync(report, 'utf8')).result;
  const stats = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    const at = (p) => s[Math.min(s.length - 1, Math.ceil(p * s.length) - 1)];
    return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms (n=${s.length})`;
  };
  console.log(`key press to rendered suggestion list: ${stats(seen.map((x) => x.ms))}`);
  console.log(`  handler to rendered list (includes the pause): ${stats(seen.map((x) => x.render))}`);
  console.log(`  rendered list to next frame: ${stats(seen.map((x) => x.frame))}`);
  console.log(`CVSearch.suggest alone, same prefixes, warm: ${stats(alone)}`);
  console.log(`baseline, a text change elsewhere on the page to its next frame: ${stats(baseline)}`);
  console.log(`machine load (1, 5, 15 min): ${loadavg().map((x) => x.toFixed(1)).join(', ')}`);
} finally {
  child.kill('SIGKILL');
  await street.close();
  try { rmSync(root, { recursive: true, force: true, maxRetries: 5 }); } catch { /* helpers still closing */ }
}
