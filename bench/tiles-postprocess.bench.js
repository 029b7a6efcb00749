// Cost of tidying one 256-pixel relief tile in Chromium: knock-out, clip and
// blank test, median over 500 tiles each, against passing the bytes through
// and a bare decode of the same tiles (50 distinct tiles, each tidied 10 times).
//   node bench/tiles-postprocess.bench.js
import http from 'node:http';
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const web = new URL('../web/', import.meta.url);
const SCRIPTS = ['coverage/data/outlines.js', 'tiles/offline-store.js', 'tiles/offline-fetch.js', 'tiles/offline-pixels.js', 'tiles/offline.js'];
const TILES = 500;

const server = http.createServer((req, res) => {
  const name = req.url.slice(1);
  if (name === '') {
    res.setHeader('content-type', 'text/html');
    res.end(`<!doctype html><body>${SCRIPTS.map((s) => `<script src="${s}"></script>`).join('')}`);
  } else if (SCRIPTS.includes(name)) {
    res.setHeader('content-type', 'text/javascript');
    res.end(readFileSync(new URL(name, web)));
  } else {
    res.statusCode = 404;
    res.end();
  }
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'] });
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  const results = await page.evaluate(async (count) => {
    const { postProcess, decodeImage } = CVUtil.module('CVOffline').parts;
    const DISTINCT = 50; // distinct tiles, each tidied count / DISTINCT times
    // Relief-like tiles: smooth shading with noise, and 8 % painted-white no-data pixels for the knock-out case.
    async function tile(seed, { white = 0, uniform = null } = {}) {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 256;
      const ctx = canvas.getContext('2d');
      const img = ctx.createImageData(256, 256);
      let s = seed * 9301 + 49297;
      const rnd = () => ((s = (s * 9301 + 49297) % 233280) / 233280);
      for (let i = 0; i < 256 * 256; i++) {
        const x = i % 256, y = (i / 256) | 0;
        const v = uniform ?? Math.round(128 + 60 * Math.sin((x + seed) / 23) * Math.cos(y / 31) + 20 * rnd());
        const painted = rnd() < white;
        img.data.set(painted ? [255, 255, 255, 255] : [v, v, v, 255], i * 4);
      }
      ctx.putImageData(img, 0, 0);
      const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
      return blob.arrayBuffer();
    }
    const median = (a) => { const b = a.slice().sort((p, q) => p - q); return b[b.length >> 1]; };
    async function time(label, make, options, z, x, y) {
      const distinct = [];
      for (let i = 0; i < DISTINCT; i++) distinct.push(await make(i));
      const ms = [];
      let reencoded = 0, empty = 0;
      for (let i = 0; i < count; i++) {
        const bytes = distinct[i % DISTINCT];
        const t0 = performance.now();
        const out = await postProcess(bytes, options, z, x, y, null);
        ms.push(performance.now() - t0);
        if (!out.byteLength) empty++;
        else if (out !== bytes) reencoded++;
      }
      return { label, median: median(ms), p90: ms.slice().sort((a, b) => a - b)[Math.floor(count * 0.9)], reencoded, empty };
    }
    // A zoom-12 tile across Austria's western border near Bregenz.
    const az = 12, ax = Math.floor((9.75 + 180) / 360 * 4096), ay = 1430;
    const out = [];
    out.push(await time('pass-through (no options)', (i) => tile(i), {}, 12, 0, 0));
    const decode = [];
    const plain = [];
    for (let i = 0; i < DISTINCT; i++) plain.push(await tile(i));
    for (let i = 0; i < count; i++) {
      const bytes = plain[i % DISTINCT];
      const t0 = performance.now();
      const img = await decodeImage(bytes);
      decode.push(performance.now() - t0);
      img.removeAttribute('src');
    }
    out.push({ label: 'bare decode', median: median(decode), p90: decode.sort((a, b) => a - b)[Math.floor(count * 0.9)] });
    out.push(await time('knock, 8 % white (re-encoded)', (i) => tile(i, { white: 0.08 }), { knock: 'paintedWhite' }, 12, 0, 0));
    out.push(await time('knock, no match (kept as sent)', (i) => tile(i), { knock: 'paintedWhite' }, 12, 0, 0));
    out.push(await time('clip to austria (across the border)', (i) => tile(i), { clip: 'austria' }, az, ax, ay));
    out.push(await time('blank, uniform (10,10,10) at z16', (i) => tile(i, { uniform: 10 }), { blank: 16 }, 16, 0, 0));
    out.push(await time('blank, relief tile at z16 (kept)', (i) => tile(i), { blank: 16 }, 16, 0, 0));
    return out;
  }, TILES);
  console.log(`Tidying 256-pixel tiles in Chromium ${browser.version()}, median (p90) over ${TILES} tiles:`);
  for (const r of results) console.log(`  ${r.label.padEnd(40)} ${r.median.toFixed(2)} ms (${r.p90.toFixed(2)} ms)${r.reencoded ? `, ${r.reencoded} re-encoded` : ''}${r.empty ? `, ${r.empty} answered empty` : ''}`);
} finally {
  await browser.close();
  server.close();
}
