// Search speed: `suggest` latency while typing 200 real place names one keystroke at
// a time (warm keystrokes, keystrokes that read a new shard, and the fuzzy pass on
// the largest shard) in Chromium and in the real window, and `CVLinks.parse`
// throughput over 10,000 mixed links (Node, Chromium, real window).
//
//   node bench/search.bench.js [--index DIR] [--window] [--build DIR]
//
// --index: a folder holding places/ and heritage/ (default: web/ when it has the
// built index, else the test fixture, whose figures say little); it gives the names
// typed. Chromium reads the index the build embeds (through corvane-maps --serve), or
// that folder through a test route when the build has none; the real window reads
// the embedded index only, so --window needs a build made with the index in web/.
import { readFileSync, existsSync } from 'node:fs';
import { loadavg, cpus } from 'node:os';
import { chromium } from 'playwright-core';
import { servePage, CHROMIUM, freshUser, runInShell, corvaneBin, repoRoot } from '../tests/e2e/harness/index.js';

const args = process.argv.slice(2);
const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : undefined; };
const defaultIndex = existsSync(`${repoRoot}web/places/index.json`) ? `${repoRoot}web/` : `${repoRoot}build-test/search-fixture/`;
const indexDir = (option('--index') || defaultIndex).replace(/\/?$/, '/');
if (option('--build')) process.env.CORVANE_BIN = `${option('--build').replace(/\/$/, '')}/corvane-maps`;
const links = JSON.parse(readFileSync(`${repoRoot}config/corvane.json`, 'utf8')).links;

// ---------------------------------------------------------------- inputs

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const norm = (s) => s.toLowerCase().normalize('NFKD').replace(/[\u0300-\u036f]/g, '').replace(/['’]/g, '').replace(/[^a-z0-9]+/g, ' ').trim();

// 200 main names spread over the shards, each from the shard of its own first letters.
function placeNames(dir) {
  const index = JSON.parse(readFileSync(`${dir}places/index.json`, 'utf8'));
  const keys = Object.keys(index.shards).sort();
  const names = [];
  const step = Math.max(1, keys.length / 200);
  for (let i = 0; names.length < 200 && i < keys.length * 4; i++) {
    const key = keys[Math.floor((i * step) % keys.length)];
    const lines = JSON.parse(readFileSync(`${dir}places/n/${key}.json`, 'utf8'));
    const own = lines.map((l) => l.split('|')[0]).filter((n) => norm(n).replace(/ /g, '').startsWith(key) && n.length >= 4 && !names.includes(n));
    if (own.length) names.push(own[Math.floor(own.length / 2)]);
  }
  const [largest] = Object.entries(index.shards).sort((a, b) => b[1][1] - a[1][1]);
  const lines = JSON.parse(readFileSync(`${dir}places/n/${largest[0]}.json`, 'utf8'));
  const long = lines.map((l) => l.split('|')[0]).find((n) => norm(n).replace(/ /g, '').length >= 9 && norm(n).replace(/ /g, '').startsWith(largest[0]));
  // Two letters changed after the first two: the exact pass finds little, the fuzzy pass runs.
  const typo = long ? long.slice(0, 3) + (long[3] === 'x' ? 'q' : 'x') + long.slice(4, 6) + (long[6] === 'z' ? 'q' : 'z') + long.slice(7) : '';
  return { names, largest: { key: largest[0], records: largest[1][0], bytes: largest[1][1] }, typo };
}

function mixedLinks(n) {
  const r = random(7);
  const G = `www.${links.google}.com`;
  const lat = () => (49 + r() * 10).toFixed(5), lon = () => (-8 + r() * 10).toFixed(5);
  const shapes = [
    () => `https://${G}/maps/place/Old+Sarum/@${lat()},${lon()},15z/data=!3m1!4b1!4m6!3m5!8m2!3d${lat()}!4d${lon()}`,
    () => `https://${G}/maps/@${lat()},${lon()},14z`,
    () => `https://${G}/maps/search/pubs+near+avebury/@${lat()},${lon()},13z`,
    () => `https://${links.googleMapsShort}/${Math.floor(r() * 1e9).toString(36)}`,
    () => `https://${links.apple}/?ll=${lat()},${lon()}&q=Pub`,
    () => `https://www.${links.osm}/?mlat=${lat()}&mlon=${lon()}#map=16/${lat()}/${lon()}`,
    () => `https://www.${links.osm}/node/${Math.floor(r() * 1e9)}`,
    () => `https://www.${links.bing}/maps?cp=${lat()}~${lon()}&lvl=12`,
    () => `https://${links.waze}/ul?ll=${lat()},${lon()}&navigate=yes`,
    () => `geo:${lat()},${lon()}?z=15`,
    () => `Meet me here: https://${G}/maps/@${lat()},${lon()},15z thanks!`,
    () => '///filled.count.soap',
    () => `https://example.org/page?lat=${lat()}&lon=${lon()}`,
    () => 'Old Sarum'
  ];
  return Array.from({ length: n }, (_, i) => shapes[i % shapes.length]());
}

// ---------------------------------------------------------------- in the page

// Runs in the page: types each name a keystroke at a time; a keystroke that fetched a
// file is a cold one. Then the fuzzy pass on the largest shard, and parse throughput.
async function measureInPage({ names, typo, linkList }) {
  const centre = [-1.5, 52.5];
  const realFetch = window.fetch;
  let fetched = 0;
  window.fetch = (...a) => { fetched++; return realFetch(...a); };
  const X = CVUtil.module('CVSearch').parts;
  await Promise.all(['places/', 'heritage/'].map((root) => X.readIndex(root).catch(() => null)));
  const warm = [], cold = [];
  for (const name of names) {
    for (let i = 1; i <= name.length; i++) {
      const before = fetched;
      const t0 = performance.now();
      await CVSearch.suggest(name.slice(0, i), centre, {});
      const dt = performance.now() - t0;
      (fetched > before ? cold : warm).push(dt);
    }
  }
  window.fetch = realFetch;
  const fuzzyRuns = [], exactRuns = [];
  if (typo) {
    await X.nameSearch(typo, centre, 8, {});
    for (let i = 0; i < 15; i++) {
      let t0 = performance.now();
      await X.nameSearch(typo, centre, 8, {});
      fuzzyRuns.push(performance.now() - t0);
      t0 = performance.now();
      await X.nameSearch(typo, centre, 8, { fuzzy: false });
      exactRuns.push(performance.now() - t0);
    }
  }
  for (let i = 0; i < 2000; i++) CVLinks.parse(linkList[i % linkList.length]);
  let best = Infinity;
  for (let pass = 0; pass < 3; pass++) {
    const t0 = performance.now();
    for (const link of linkList) CVLinks.parse(link);
    best = Math.min(best, performance.now() - t0);
  }
  return { warm, cold, fuzzyRuns, exactRuns, parseUs: best * 1000 / linkList.length };
}

// ---------------------------------------------------------------- report

const quantile = (xs, q) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const ms = (v) => `${v.toFixed(2)} ms`;

function report(where, m) {
  console.log(`\n== ${where} · load average ${loadavg().map((v) => v.toFixed(1)).join(' ')} on ${cpus().length} cores`);
  console.log(`warm keystrokes (${m.warm.length}): median ${ms(quantile(m.warm, 0.5))}, p95 ${ms(quantile(m.warm, 0.95))}, max ${ms(quantile(m.warm, 1))}   [budget: median < 5 ms, p95 < 10 ms]`);
  console.log(`keystrokes reading a new shard (${m.cold.length}): median ${ms(quantile(m.cold, 0.5))}, p95 ${ms(quantile(m.cold, 0.95))}, max ${ms(quantile(m.cold, 1))}   [budget: < 30 ms]`);
  if (m.fuzzyRuns.length) {
    const f = quantile(m.fuzzyRuns, 0.5), e = quantile(m.exactRuns, 0.5);
    console.log(`name search with the fuzzy pass on the largest shard: median ${ms(f)}, least ${ms(quantile(m.fuzzyRuns, 0))} (exact pass alone: median ${ms(e)}, least ${ms(quantile(m.exactRuns, 0))})   [budget: fuzzy pass < 15 ms]`);
  }
  console.log(`CVLinks.parse over 10,000 mixed links: ${m.parseUs.toFixed(2)} µs per link`);
}

const { names, largest, typo } = placeNames(indexDir);
const linkList = mixedLinks(10000);
console.log(`index: ${indexDir} · ${names.length} names, ${names.reduce((n, s) => n + s.length, 0)} keystrokes · largest shard "${largest.key}" (${largest.records} records, ${(largest.bytes / 1024).toFixed(0)} KB) · fuzzy query "${typo}"`);

// Node, for comparison: the link reader alone over a bare window.
{
  const window = { CORVANE: { links }, console };
  new Function('window', readFileSync(`${repoRoot}web/search/search-links.js`, 'utf8'))(window);
  for (let i = 0; i < 2000; i++) window.CVLinks.parse(linkList[i % linkList.length]);
  let best = Infinity;
  for (let pass = 0; pass < 3; pass++) {
    const t0 = performance.now();
    for (const link of linkList) window.CVLinks.parse(link);
    best = Math.min(best, performance.now() - t0);
  }
  console.log(`\n== Node ${process.version}\nCVLinks.parse over 10,000 mixed links: ${(best * 1000 / linkList.length).toFixed(2)} µs per link`);
}

{
  const base = await servePage();
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox', '--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
  const page = await browser.newPage();
  // A build that embeds the index serves it itself (decompressed by the shell, as in use).
  const isIndex = (r) => r.ok && !/^text\/html/.test(r.headers.get('Content-Type') || '');
  const embedded = await fetch(base + 'places/index.json').then(isIndex, () => false);
  if (!embedded) await page.route(/\/(places|heritage)\/.+\.json$/, (route) => {
    const path = new URL(route.request().url()).pathname.replace(/^.*?\/(places|heritage)\//, '$1/');
    const file = indexDir + path;
    return existsSync(file)
      ? route.fulfill({ status: 200, contentType: 'application/json', body: readFileSync(file) })
      : route.fulfill({ status: 404, body: '' });
  });
  await page.goto(base, { waitUntil: 'load' });
  report(embedded ? 'Chromium (index embedded in the build, served by corvane-maps --serve)' : 'Chromium (index served through a test route)',
    await page.evaluate(measureInPage, { names, typo, linkList }));
  await browser.close();
}

if (args.includes('--window')) {
  const user = freshUser();
  try {
    const m = await runInShell(user, `
      const ok = await fetch('places/index.json').then((r) => r.ok && !/^text\\/html/.test(r.headers.get('Content-Type') || ''), () => false);
      if (!ok) return null;
      // The links are made in the page: the script travels in an environment variable.
      const links = ${JSON.stringify(links)};
      const random = ${random.toString()};
      const linkList = (${mixedLinks.toString()})(10000);
      return await (${measureInPage.toString()})({ names: ${JSON.stringify(names)}, typo: ${JSON.stringify(typo)}, linkList });`, { timeoutMs: 600000 });
    if (m) report(`real window (${corvaneBin()}, embedded index)`, m);
    else console.log('\n== real window: this build embeds no places/ index');
  } finally {
    const { removeUser } = await import('../tests/e2e/harness/index.js');
    removeUser(user);
  }
}
process.exit(0);
