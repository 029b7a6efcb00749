// Parse-and-convert throughput of each position notation the search reads, beside the
// outside libraries the tests check against (proj4, mgrs, open-location-code).
//   node bench/coords.bench.js
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import proj4 from 'proj4';
import mgrs from 'mgrs';
import { prng, between } from '../tests/web/grid/coords-helpers.js';

const { OpenLocationCode } = createRequire(import.meta.url)('open-location-code');
const olcRef = new OpenLocationCode();

// The page scripts run as plain functions over a stub window with just enough of a
// document for the translation runtime: in the test window (happy-dom) or a vm context
// every global lookup goes through an interceptor and runs several times slower than a page.
function loadBare(scripts) {
  const noop = () => {};
  const document = {
    readyState: 'complete', documentElement: { setAttribute: noop },
    getElementById: () => null, querySelectorAll: () => [], addEventListener: noop
  };
  const window = {
    console, document, navigator: { languages: ['en-GB'], language: 'en-GB' },
    addEventListener: noop, dispatchEvent: noop, CustomEvent: class { constructor(type) { this.type = type; } }
  };
  for (const file of scripts) {
    new Function('window', 'document', 'navigator', readFileSync(new URL(`../web/${file}`, import.meta.url), 'utf8'))(
      window, document, window.navigator);
  }
  return window;
}
const PACKS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'].map((tag) => `i18n/${tag}.js`);
const { CVSearch, CVCoords, OSGrid } = loadBare(['core/util.js', ...PACKS, 'i18n/i18n.js', 'grid/osgrid.js', 'grid/search-coords.js', 'search/search-readers.js']);
const N = 20000;
const random = prng(2024);

// Points over Great Britain, texts written from them once, before timing.
const points = Array.from({ length: N }, () => [between(random, -5.5, 1.5), between(random, 50.2, 58.5)]);
const grids = points.map(([lon, lat]) => OSGrid.fromLonLat(lon, lat));
const utms = points.map(([lon, lat]) => CVCoords.latLonToUtm(lat, lon));
const dms = (v, pos, neg) => {
  const tenths = Math.round(Math.abs(v) * 36000);
  const d = Math.floor(tenths / 36000), m = Math.floor((tenths % 36000) / 600), s = (tenths % 600) / 10;
  return `${d}°${m}′${s.toFixed(1)}″${v < 0 ? neg : pos}`;
};
const band = (lat) => 'CDEFGHJKLMNPQRSTUVWX'[Math.floor((lat + 80) / 8)];
const irishPoints = Array.from({ length: N }, () => [Math.floor(between(random, 100000, 300000)), Math.floor(between(random, 100000, 400000))]);
const irishText = ([e, n]) => `${'VWXYZQRSTULMNOPFGHJKABCDE'[Math.floor(n / 1e5) * 5 + Math.floor(e / 1e5)]} ${String(e % 1e5).padStart(5, '0')} ${String(n % 1e5).padStart(5, '0')}`;

const texts = {
  decimal: points.map(([lon, lat]) => `${lat.toFixed(5)}, ${lon.toFixed(5)}`),
  dms: points.map(([lon, lat]) => `${dms(lat, 'N', 'S')} ${dms(lon, 'E', 'W')}`),
  osRef: grids.map((g) => OSGrid.format(g.e, g.n, 10)),
  osEastNorth: grids.map((g) => `${Math.round(g.e)}, ${Math.round(g.n)}`),
  utm: utms.map((u, i) => `${u.zone}${band(points[i][1])} ${Math.round(u.easting)} ${Math.round(u.northing)}`),
  mgrs: points.map(([lon, lat]) => mgrs.forward([lon, lat], 5)),
  irish: irishPoints.map(irishText),
  plusFull: points.map(([lon, lat]) => CVCoords.olc.encode(lat, lon)),
  plusShort: points.map(([lon, lat]) => CVCoords.olc.encode(lat, lon).slice(4))
};

function run(label, list, fn) {
  for (let i = 0; i < 2000; i++) fn(list[i % list.length], i);
  // Best of three passes: the machine is shared, and the best pass is the least disturbed.
  let sink = 0, ns = Infinity;
  for (let pass = 0; pass < 3; pass++) {
    sink = 0;
    const start = process.hrtime.bigint();
    for (let i = 0; i < list.length; i++) if (fn(list[i], i)) sink++;
    ns = Math.min(ns, Number(process.hrtime.bigint() - start));
  }
  const rate = list.length / (ns / 1e9);
  console.log(`${label.padEnd(46)} ${(rate / 1000).toFixed(1).padStart(8)} k/s ${(ns / list.length / 1000).toFixed(2).padStart(7)} µs each  (${sink} read)`);
}

const bng = proj4('EPSG:4326', '+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 ' +
  '+a=6377563.396 +b=6356256.909 +towgs84=446.448,-125.157,542.06,0.1502,0.247,0.8421,-20.4894 +units=m +no_defs');
const irishRef = proj4('+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000 +a=6377340.189 ' +
  '+b=6356034.447938534 +towgs84=482.53,-130.596,564.557,-1.042,-0.214,-0.631,8.15 +units=m +no_defs', 'EPSG:4326');
const utm30 = proj4('+proj=utm +zone=30 +datum=WGS84 +units=m +no_defs', 'EPSG:4326');

console.log(`node ${process.version}, ${N} inputs per notation\n`);
console.log('-- the search readers: text to item (parse, convert, build the item)');
run('decimal degrees (parseCoords)', texts.decimal, (t) => CVSearch.parseCoords(t));
run('degrees-minutes-seconds (parseCoords)', texts.dms, (t) => CVSearch.parseCoords(t));
run('OS grid reference (parseGrid)', texts.osRef, (t) => CVSearch.parseGrid(t));
run('OS easting/northing (parseGrid)', texts.osEastNorth, (t) => CVSearch.parseGrid(t));
run('UTM (parseGridSystems)', texts.utm, (t) => CVSearch.parseGridSystems(t));
run('MGRS (parseGridSystems, after UTM fails)', texts.mgrs, (t) => CVSearch.parseGridSystems(t));
run('Irish Grid (parseGridSystems, last)', texts.irish, (t) => CVSearch.parseGridSystems(t));
console.log('\n-- the notations alone: text to position');
run('OSGrid.parse + toLonLat', texts.osRef, (t) => { const r = OSGrid.parse(t); return OSGrid.toLonLat(r.e, r.n); });
run('CVCoords.parseUTM', texts.utm, (t) => CVCoords.parseUTM(t));
run('CVCoords.parseMGRS', texts.mgrs, (t) => CVCoords.parseMGRS(t));
run('CVCoords.parseIrishGrid', texts.irish, (t) => CVCoords.parseIrishGrid(t));
run('plus code, full (findPlusCode + decode)', texts.plusFull, (t) => CVCoords.olc.decode(CVCoords.findPlusCode(t).code));
run('plus code, short (findPlusCode + recoverNearest)', texts.plusShort, (t, i) => CVCoords.olc.recoverNearest(CVCoords.findPlusCode(t).code, points[i][1], points[i][0]));
run('OSGrid.fromLonLat + format (position to ref)', points, ([lon, lat]) => { const g = OSGrid.fromLonLat(lon, lat); return OSGrid.format(g.e, g.n, 10); });
console.log('\n-- outside libraries on the same inputs');
run('proj4 WGS84 -> BNG with the same shift', points, (p) => bng.forward(p));
run('proj4 UTM zone 30 inverse', utms, (u) => utm30.forward([u.easting, u.northing]));
run('mgrs.toPoint', texts.mgrs, (t) => mgrs.toPoint(t));
run('proj4 Irish Grid inverse', irishPoints, (p) => irishRef.forward(p));
run('open-location-code decode (full)', texts.plusFull, (t) => olcRef.decode(t));
run('open-location-code recoverNearest', texts.plusShort, (t, i) => olcRef.recoverNearest(t, points[i][1], points[i][0]));
