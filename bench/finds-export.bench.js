// Exporting a finds log of 2,000 records with photos in the real window (WebKitGTK under
// Xvfb): the time of each export (CSV, GPX, KML, PDF) from start to the file handed to the
// download, and the longest time the page was held without a turn while it ran (a 10 ms
// ticker measures the gaps between its turns).
//
//   CORVANE_BIN=build-test/corvane-maps xvfb-run -a node bench/finds-export.bench.js [runs]
import { existsSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { freshUser, removeUser, startShell, corvaneBin } from '../tests/e2e/harness/index.js';

const RUNS = Number(process.argv[2]) || 3;
const RECORDS = 2000;
if (!existsSync(corvaneBin())) throw new Error(`no build at ${corvaneBin()}`);

// In the page: 2,000 records, one in three with two photos, each a 480 × 240 JPEG thumbnail
// of its own; then each export in turn, with the ticker running.
const script = `
  const wait = async (ok, ms = 60000) => { for (const end = Date.now() + ms; Date.now() < end && !ok();) await new Promise((r) => setTimeout(r, 50)); };
  await wait(() => window.CV && CV.map && window.CVPinExport && CV.map.loaded());
  // Let the map's own start-up work end first: the ticker is to see the exports only.
  await new Promise((r) => setTimeout(r, 3000));
  const canvas = Object.assign(document.createElement('canvas'), { width: 480, height: 240 });
  const ctx = canvas.getContext('2d');
  const thumbs = [];
  for (let i = 0; i < 16; i++) {
    ctx.fillStyle = 'hsl(' + (i * 22) + ', 45%, 45%)';
    ctx.fillRect(0, 0, 480, 240);
    for (let k = 0; k < 300; k++) { ctx.fillStyle = 'hsl(' + ((i * 22 + k) % 360) + ', 50%, ' + (20 + k % 60) + '%)'; ctx.fillRect((k * 37) % 480, (k * 53) % 240, 24, 18); }
    thumbs.push(await new Promise((r) => canvas.toBlob(r, 'image/jpeg', 0.7)));
  }
  const records = [];
  for (let i = 0; i < ${RECORDS}; i++) {
    const t = new Date(Date.UTC(2024, 0, 1) + i * 3600000).toISOString();
    records.push({ id: 'f' + i.toString(36), type: i % 5 ? 'find' : 'site', title: 'Find number ' + i + ', a bronze buckle', t,
      lon: -1.8 + (i % 50) / 1000, lat: 51.4 + Math.floor(i / 50) / 1000, acc: 5, src: 'gps', grid: 'SU 10295 69964', depth: i % 40,
      perm: 'Landowner agreed, June 2024', notes: 'Found in the ploughsoil near the old hedge line.\\nSecond line of notes.',
      photos: i % 3 ? [] : ['f' + i + '-1', 'f' + i + '-2'], created: t, updated: t, v: 1 });
  }
  const readFile = async (key) => (key.startsWith('thumbs/') ? thumbs[key.length % 16] : null);
  const out = {};
  for (const kind of ['csv', 'gpx', 'kml', 'pdf']) {
    let last = performance.now(), longest = 0, running = true;
    const tick = () => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; if (running) setTimeout(tick, 10); };
    setTimeout(tick, 10);
    const button = document.createElement('button');
    let firstPage = 0;
    new MutationObserver(() => { if (!firstPage && /1\\D/.test(button.textContent) && kind === 'pdf') firstPage = performance.now(); })
      .observe(button, { childList: true, characterData: true, subtree: true });
    const t0 = performance.now();
    const name = await CVPinExport.run(kind, { source: { records, readFile }, button });
    const ms = performance.now() - t0;
    running = false;
    await new Promise((r) => setTimeout(r, 30));
    const step = (n) => { const m = performance.getEntriesByName(n).pop(); return m ? Math.round(m.duration) : undefined; };
    out[kind] = { ms: Math.round(ms), longestHoldMs: Math.round(longest), name, prepMs: firstPage ? Math.round(firstPage - t0) : undefined,
      steps: kind === 'pdf' ? { prepare: step('cv-export-pdf-prepare'), layout: step('cv-export-pdf-layout') } : undefined };
  }
  return out;`;

const results = [];
for (let i = 0; i < RUNS; i++) {
  const user = freshUser(null);
  try {
    const shell = startShell(user, { script, timeoutMs: 300000 });
    const out = await shell.result;
    await shell.exited;
    const sizes = Object.fromEntries(readdirSync(user.downloads).map((f) => [f.split('.').pop(), statSync(join(user.downloads, f)).size]));
    results.push(out);
    console.log(`run ${i + 1}: ${Object.entries(out).map(([k, v]) => `${k} ${v.ms} ms (longest hold ${v.longestHoldMs} ms, ` +
      `${((sizes[k] || 0) / 1e6).toFixed(1)} MB${v.prepMs !== undefined ? `, texts and photos ready after ${v.prepMs} ms` : ''}` +
      `${v.steps ? `; texts and photos made ready in ${v.steps.prepare} ms while the worker lays out, then ${v.steps.layout} ms more to the file` : ''})`).join('; ')}`);
  } finally {
    removeUser(user);
  }
}
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const kind of ['csv', 'gpx', 'kml', 'pdf']) {
  console.log(`${kind}: median ${median(results.map((r) => r[kind].ms))} ms, worst hold ${Math.max(...results.map((r) => r[kind].longestHoldMs))} ms ` +
    `(${RECORDS} records; limits 10000 ms and 200 ms)`);
}
