// Offline areas in Chromium against local fake providers: planning a 25 km² area, the
// longest gap between the map's frames while the four workers save an area (and while the
// map pans the same way with nothing saving, and while it saves with the map at rest), tiles
// saved per second and the stored size per km², and deleting an area of 5,000 tiles.
// Medians of RUNS.
//
//   xvfb-run -a node bench/offline-areas.bench.js [RUNS] [KM]
//
// KM is the side of the saved square (default 0.5 km): the providers' pace (one request
// start per host each half second) sets how long a save takes, so a small square keeps the
// run short; the stored size is given per km² of it.
import { openPage, fakeServer } from '../tests/e2e/harness/index.js';
import { streetTile, streetTileJson, reliefTile, terrainTile, tileOf } from '../tests/e2e/harness/map-fixtures.js';
import { VIEW_COLOURS, RELIEF_GREY } from '../tests/e2e/harness/map-helpers.js';
import { reloadOnline } from '../tests/e2e/harness/online-shim.js';

const RUNS = Number(process.argv[2]) || 3;
const KM = Number(process.argv[3]) || 0.5;
const CENTRE = { lng: -2.4745, lat: 50.6946 }; // Maiden Castle: England's relief, base map, enhanced views

const send = (res, type, body) => { res.writeHead(200, { 'Content-Type': type }); res.end(body); };
const servers = [
  await fakeServer('street', (req, res, r) => {
    if (r.path === '/planet') return send(res, 'application/json', JSON.stringify(streetTileJson(new URL(r.url).origin)));
    const tile = tileOf(r.url);
    if (tile) return send(res, 'application/x-protobuf', streetTile(tile.z, tile.x, tile.y));
  }),
  await fakeServer('ea', (req, res) => send(res, 'image/png', reliefTile(RELIEF_GREY))),
  await fakeServer('terrain', (req, res) => send(res, 'image/png', terrainTile())),
  await fakeServer('api', (req, res, r) => {
    const m = r.path.match(/^\/pro\/(\w+)\//);
    if (m && VIEW_COLOURS[m[1]]) return send(res, 'image/png', reliefTile(VIEW_COLOURS[m[1]]));
  }),
];

function square({ lng, lat }, km) {
  const dLat = km / 2 / 110.54;
  const dLng = km / 2 / (111.32 * Math.cos((lat * Math.PI) / 180));
  return [lng - dLng, lat - dLat, lng + dLng, lat + dLat];
}

// In the page: each measure in turn.
async function measure(page, bbox, bigBbox) {
  return page.evaluate(async ([bbox, bigBbox]) => {
    const out = {};
    // Planning: every tile of every layer of a 25 km² area, with one enhanced view.
    CVOffline.planFor(bigBbox, ['detail']); // warm
    const plans = [];
    let jobs = 0;
    for (let i = 0; i < 5; i++) {
      const t0 = performance.now();
      jobs = CVOffline.planFor(bigBbox, ['detail']).length;
      plans.push(performance.now() - t0);
    }
    out.planMs = plans.sort((a, b) => a - b)[2];
    out.planJobs = jobs;
    out.planKm2 = CVOffline.areaKm2(bigBbox);

    // Saving, with the map panning all the while: the longest gap between frames, against the
    // same panning with nothing saving (each frame of a panning map is one full map draw).
    const framesWhile = async (work, panning = true) => {
      const gaps = [];
      let last = performance.now(), busy = true;
      const tick = () => { const now = performance.now(); gaps.push(now - last); last = now; if (busy) requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
      const pan = panning && setInterval(() => CV.map.panBy([gaps.length % 2 ? 60 : -60, 0], { duration: 900 }), 1000);
      const t0 = performance.now();
      const result = await work();
      const ms = performance.now() - t0;
      busy = false;
      clearInterval(pan);
      await new Promise((r) => setTimeout(r, 1000));
      return { result, ms, longestGap: Math.max(...gaps.slice(1)) };
    };
    out.panningAloneGapMs = (await framesWhile(() => new Promise((r) => setTimeout(r, 8000)))).longestGap;
    const { result: area, ms: saveMs, longestGap } = await framesWhile(() => CVOffline.saveArea(bbox, 'Bench', ['detail'], [], true, () => {}));
    const saved = (await CVOffline.listAreas()).find((a) => a.id === (area && area.id)) || area || {};
    out.saveMs = saveMs;
    out.longestFrameGapMs = longestGap;
    out.tiles = saved.tiles;
    out.bytes = saved.bytes;
    out.done = saved.done;
    out.km2 = CVOffline.areaKm2(bbox);
    if (saved.id) await CVOffline.deleteArea(saved.id);
    // The same save again with the map at rest (its last pan drawn): what the save alone holds the page for.
    if (!CV.map.loaded()) await new Promise((r) => CV.map.once('idle', r));
    await new Promise((r) => setTimeout(r, 500));
    let repaints = 0;
    const repainted = () => { repaints++; };
    CV.map.on('render', repainted);
    const still = await framesWhile(() => CVOffline.saveArea(bbox, 'Bench', ['detail'], [], true, () => {}), false);
    CV.map.off('render', repainted);
    out.stillGapMs = still.longestGap;
    out.stillRepaints = repaints;
    if (still.result && still.result.id) await CVOffline.deleteArea(still.result.id);

    // Deleting an area of 5,000 tiles, written straight into the tile store.
    const { parts } = CVUtil.module('CVOffline');
    const db = await parts.areaDownload.openTileDb();
    const id = 'bench-delete';
    await new Promise((resolve, reject) => {
      const tx = db.transaction(['tiles', 'areas'], 'readwrite');
      tx.objectStore('areas').put({ id, name: 'Delete', bbox, proViews: [], sourceSnapshot: [], terrain: true, created: Date.now(),
        tiles: 5000, bytes: 5000 * 2048, done: true, highDetailProvenance: [], missingJobs: [], missing: 0, quota: false, repairError: null });
      const tiles = tx.objectStore('tiles');
      const bytes = new Uint8Array(2048);
      for (let i = 0; i < 5000; i++) tiles.put({ k: `bench/16/${i}/0`, a: [id], d: bytes.slice().buffer, revision: i });
      tx.oncomplete = resolve;
      tx.onerror = tx.onabort = () => reject(tx.error);
    });
    const d0 = performance.now();
    await CVOffline.deleteArea(id);
    out.deleteMs = performance.now() - d0;
    out.leftAfterDelete = await new Promise((resolve) => {
      const req = db.transaction('tiles').objectStore('tiles').index('area').count(IDBKeyRange.only(id));
      req.onsuccess = () => resolve(req.result);
    });
    return out;
  }, [bbox, bigBbox]);
}

const results = [];
for (let i = 0; i < RUNS; i++) {
  const cleanups = [];
  const t = { after: (fn) => cleanups.push(fn) };
  try {
    const opened = await openPage(t, { hash: `15/${CENTRE.lat}/${CENTRE.lng}` });
    await reloadOnline(opened);
    await opened.page.waitForFunction(() => window.CVOffline && CVOffline.saveArea && window.CV && CV.map && CV.map.loaded(), null, { timeout: 120000 });
    const r = await measure(opened.page, square(CENTRE, KM), square(CENTRE, 5));
    results.push(r);
    console.log(`run ${i + 1}: plan ${r.planMs.toFixed(1)} ms (${r.planJobs} tiles, ${r.planKm2.toFixed(1)} km²); save ${r.tiles} tiles in ` +
      `${(r.saveMs / 1000).toFixed(1)} s (${(r.tiles / (r.saveMs / 1000)).toFixed(1)} tiles/s, done ${r.done}), longest frame gap ` +
      `${r.longestFrameGapMs.toFixed(0)} ms (panning alone ${r.panningAloneGapMs.toFixed(0)} ms, saving with the map at rest ${r.stillGapMs.toFixed(0)} ms over ${r.stillRepaints} map repaints), ${(r.bytes / 1e6 / r.km2).toFixed(2)} MB/km²; delete 5,000 tiles ${r.deleteMs.toFixed(0)} ms ` +
      `(${r.leftAfterDelete} left)`);
  } finally {
    for (const fn of cleanups.reverse()) await fn();
  }
}
await Promise.all(servers.map((s) => s.close()));
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pick = (k) => median(results.map((r) => r[k]));
console.log(`median of ${RUNS}: plan a 25 km² area ${pick('planMs').toFixed(1)} ms (limit 50); longest frame gap while saving ` +
  `${pick('longestFrameGapMs').toFixed(0)} ms (limit 100; panning alone ${pick('panningAloneGapMs').toFixed(0)} ms, saving with the map at rest ` +
  `${pick('stillGapMs').toFixed(0)} ms); delete 5,000 tiles ${pick('deleteMs').toFixed(0)} ms (limit 2000); ` +
  `${median(results.map((r) => r.tiles / (r.saveMs / 1000))).toFixed(1)} tiles/s against the local fakes; ` +
  `${median(results.map((r) => r.bytes / 1e6 / r.km2)).toFixed(2)} MB stored per km² (fake tiles: small uniform PNGs and vector tiles)`);
process.exit(0);
