// The cvc tile scheme in Chromium against fake providers: what is requested,
// what is drawn, what is tidied, saved copies, overzoom, IGN handling.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openTilePage, fakeProvider, paths, sameBytes, isPng } from './harness/tiles-helpers.js';

const lon2x = (lng, z) => ((lng + 180) / 360) * 2 ** z;
const lat2y = (lat, z) => {
  const phi = (lat * Math.PI) / 180;
  return ((1 - Math.log(Math.tan(phi) + 1 / Math.cos(phi)) / Math.PI) / 2) * 2 ** z;
};

test('tiles that cannot hold data cost no request; blank, knock and clip tidy the pixels', async (t) => {
  const { page } = await openTilePage(t);
  const tiles = new Map();
  const serve = (bytes, type = 'image/png') => ({ status: 200, type, body: bytes });
  const ign = await fakeProvider(t, 'ign', (url) => tiles.get(`ign${url}`));
  const ea = await fakeProvider(t, 'ea', (url) => tiles.get(`ea${url}`));
  const at = await fakeProvider(t, 'basemapAt', (url) => tiles.get(`at${url}`));
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push(m.text()));

  await page.evaluate(() => {
    const wrap = CVOffline.wrap;
    wrap('ea', T.origin('ea') + '/{z}/{x}/{y}', true, null, { blank: 16, minzoom: 5 });
    wrap('fr-alti', T.origin('ign') + '/wmts?M={z}&R={y}&C={x}', true, (lng) => lng < 5, {
      availability: 'ign-wmts', knock: 'paintedWhite', coverage: (z, x) => x % 2 === 0, minzoom: 6,
    });
    wrap('austria', T.origin('basemapAt') + '/{z}/{y}/{x}.jpeg', true, null, { clip: 'austria', minzoom: 5 });
    wrap('lost', T.origin('basemapAt') + '/lost/{z}/{y}/{x}.png', true, null, { clip: 'nowhere' });
  });

  // Cheap tests: coverage (odd column), centre (east of 5°E), outline box; none reaches the provider.
  for (const [id, z, x, y] of [['fr-alti', 10, 513, 360], ['fr-alti', 10, 528, 360], ['austria', 12, 2100, 1400], ['austria', 12, 2270, 1400]]) {
    assert.deepEqual(await page.evaluate((a) => T.load(...a), [id, z, x, y]), { bytes: [] }, `${id} ${z}/${x}/${y}`);
  }
  assert.deepEqual([...paths(ign), ...paths(at)], []);

  // Blank test from zoom 16 on the England source.
  const dark10 = await page.evaluate(() => T.make({ fill: [10, 10, 10, 255] }));
  const dark20 = await page.evaluate(() => T.make({ fill: [20, 20, 20, 255] }));
  tiles.set('ea/15/16000/10000', serve(dark10));
  tiles.set('ea/16/32000/20000', serve(dark10));
  tiles.set('ea/16/32000/20001', serve(dark20));
  const blank15 = await page.evaluate(() => T.load('ea', 15, 16000, 10000));
  assert.ok(sameBytes(blank15.bytes, dark10), 'zoom 15 drawn unchanged');
  assert.deepEqual(await page.evaluate(() => T.load('ea', 16, 32000, 20000)), { bytes: [] });
  assert.ok(sameBytes((await page.evaluate(() => T.load('ea', 16, 32000, 20001))).bytes, dark20), '(20,20,20) drawn');

  // Knock-out of painted-white pixels: only the first of the three matches.
  const mixed = await page.evaluate(() => T.make({
    fill: [120, 110, 100, 255],
    pixels: [[0, 0, [250, 250, 250, 255]], [1, 0, [244, 255, 255, 255]], [2, 0, [250, 250, 250, 239]]],
  }));
  const plain = await page.evaluate(() => T.make({ fill: [120, 110, 100, 255], pixels: [[5, 5, [244, 255, 255, 255]]] }));
  tiles.set('ign/wmts?M=10&R=360&C=512', serve(mixed));
  tiles.set('ign/wmts?M=10&R=360&C=514', serve(plain));
  const knocked = await page.evaluate(() => T.load('fr-alti', 10, 512, 360));
  assert.ok(isPng(knocked.bytes) && !sameBytes(knocked.bytes, mixed));
  const probe = await page.evaluate((b) => T.probe(b, [[0, 0], [1, 0], [2, 0], [3, 0]]), knocked.bytes);
  assert.deepEqual(probe.points.map((p) => p[3]), [0, 255, 239, 255]);
  assert.deepEqual(probe.points[1], [244, 255, 255, 255]);
  const untouched = await page.evaluate(() => T.load('fr-alti', 10, 514, 360));
  assert.ok(sameBytes(untouched.bytes, plain), 'no matching pixel: the provider bytes as they came');

  // Clip: a JPEG tile across the border at Braunau comes back as PNG, transparent
  // outside Austria's outline (pixels within 2 px of the border may blend).
  const z = 12;
  const x = Math.floor(lon2x(13.04, z));
  const y = Math.floor(lat2y(48.25, z));
  const jpeg = await page.evaluate(() => T.make({ fill: [90, 140, 60, 255], type: 'image/jpeg' }));
  tiles.set(`at/${z}/${y}/${x}.jpeg`, serve(jpeg, 'image/jpeg'));
  const clipped = await page.evaluate((a) => T.load('austria', ...a), [z, x, y]);
  assert.ok(isPng(clipped.bytes), 'PNG from JPEG');
  const sides = await page.evaluate(async ([bytes, z, x, y]) => {
    const ring = CV_OUTLINES.austria[0];
    const inside = (lng, lat) => {
      let c = false;
      for (let i = 0, j = ring.length - 2; i < ring.length; j = i, i += 2) {
        const [xi, yi, xj, yj] = [ring[i], ring[i + 1], ring[j], ring[j + 1]];
        if ((yi > lat) !== (yj > lat) && lng < ((xj - xi) * (lat - yi)) / (yj - yi) + xi) c = !c;
      }
      return c;
    };
    const where = (px, py) => {
      const n = 2 ** z;
      return [((x + px / 256) / n) * 360 - 180, (Math.atan(Math.sinh(Math.PI * (1 - (2 * (y + py / 256)) / n))) * 180) / Math.PI];
    };
    const points = [];
    for (let py = 2; py < 256; py += 9) for (let px = 2; px < 256; px += 9) points.push([px, py]);
    const { points: rgba } = await T.probe(bytes, points);
    const tally = { in: 0, out: 0, wrong: [] };
    points.forEach(([px, py], i) => {
      const centre = inside(...where(px + 0.5, py + 0.5));
      const near = [[-2, 0], [2, 0], [0, -2], [0, 2]].some(([dx, dy]) => inside(...where(px + 0.5 + dx, py + 0.5 + dy)) !== centre);
      if (near) return;
      if (centre) tally.in++; else tally.out++;
      if (rgba[i][3] !== (centre ? 255 : 0)) tally.wrong.push([px, py, rgba[i]]);
    });
    return tally;
  }, [clipped.bytes, z, x, y]);
  assert.ok(sides.in > 50 && sides.out > 50, `the tile straddles the border (${sides.in} in, ${sides.out} out)`);
  assert.deepEqual(sides.wrong, []);
  assert.deepEqual(paths(at), [`/${z}/${y}/${x}.jpeg`]);

  // A missing outline leaves tiles out, with one console warning per page load.
  for (let i = 0; i < 3; i++) tiles.set(`at/lost/12/1400/${2100 + i}.png`, serve(dark20));
  for (let i = 0; i < 3; i++) assert.deepEqual(await page.evaluate((n) => T.load('lost', 12, 2100 + n, 1400), i), { bytes: [] });
  assert.deepEqual(consoleLines.filter((l) => l.includes('national shading: tile left out')), ['national shading: tile left out (no outline "nowhere")']);
  assert.deepEqual(paths(ea).length, 3);
});

test('saved tiles are served without a request; offline, a saved ancestor stands in up to four levels', async (t) => {
  const { page } = await openTilePage(t);
  const provider = await fakeProvider(t, 'swisstopo', () => ({ status: 500 }));
  await page.evaluate(() => CVOffline.wrap('swiss', T.origin('swisstopo') + '/{z}/{x}/{y}.png', true, null, { minzoom: 5 }));
  const saved = await page.evaluate(() => T.make({ fill: [1, 2, 3, 255] }));
  await page.evaluate((b) => T.save('swiss', 14, 8500, 5700, b, 'a1'), saved);
  assert.ok(sameBytes((await page.evaluate(() => T.load('swiss', 14, 8500, 5700))).bytes, saved));
  assert.deepEqual(paths(provider), []);

  // Online with a failing provider the fallback runs too; offline it is the only way.
  const grid = await page.evaluate(() => T.make({ grid: 8 }));
  const [x, y] = [8 * 1061 + 5, 8 * 712 + 3]; // zoom 16 tile in cell (5, 3) of its zoom-13 ancestor
  await page.evaluate(([b, ax, ay]) => T.save('swiss', 13, ax, ay, b, 'a1'), [grid, 1061, 712]);
  await page.context().setOffline(true);
  const cut = await page.evaluate((a) => T.load('swiss', 16, ...a), [x, y]);
  assert.ok(isPng(cut.bytes));
  const probe = await page.evaluate((b) => T.probe(b, [[16, 16], [128, 128], [240, 240]]), cut.bytes);
  assert.deepEqual([probe.width, probe.height], [256, 256]);
  for (const p of probe.points) assert.deepEqual(p, [150, 90, 100, 255]);

  // Five levels up is too far.
  await page.evaluate(() => T.save('swiss', 11, 265, 178, [0x89], 'a1'));
  assert.deepEqual(await page.evaluate(() => T.load('swiss', 16, 8500, 5700)), { error: 'offline: tile not saved', code: undefined, name: 'Error' });
  assert.equal(paths(provider).length, 0);
  await page.context().setOffline(false);
  const failing = await page.evaluate(() => T.load('swiss', 16, 8500, 5700));
  assert.equal(failing.error, 'swiss tile 500');
  assert.equal(paths(provider).length, 1);
});

test('status rules per kind of source', async (t) => {
  const { page } = await openTilePage(t);
  const provider = await fakeProvider(t, 'usgsDownloads', (url) => {
    if (url.startsWith('/pbf/')) return { status: 404 };
    if (url.startsWith('/layers/')) return { status: 204 };
    if (url.startsWith('/gone/')) return { status: 503 };
    return { status: 200, type: 'application/x-protobuf', body: [0x1a, 0x00] };
  });
  const results = await page.evaluate(async () => {
    const api = T.origin('usgsDownloads');
    CVOffline.wrap('vec', api + '/pbf/{z}/{x}/{y}.pbf', false);
    CVOffline.wrap('hist-1', api + '/layers/h/1/{z}/{x}/{y}.png', true, null, { indexed: true, hasTile: () => true });
    CVOffline.wrap('gone', api + '/gone/{z}/{x}/{y}.png', true);
    CVOffline.wrap('ok-vec', api + '/ok/{z}/{x}/{y}.pbf', false);
    return [await T.load('vec', 3, 1, 1), await T.load('hist-1', 3, 1, 1), await T.load('gone', 3, 1, 1), await T.load('ok-vec', 3, 1, 1)];
  });
  assert.equal(results[0].error, 'vec tile 404');
  assert.equal(results[1].error, 'Indexed history tile unavailable');
  assert.equal(results[2].error, 'gone tile 503');
  assert.deepEqual(results[3], { bytes: [0x1a, 0x00] });
  // The vector source and the indexed source never look for ancestors: one request each, nothing more.
  assert.equal(paths(provider).length, 4);
});

const REPORT = '<ExceptionReport xmlns="http://www.opengis.net/ows/1.1"><Exception exceptionCode="Not Found" >No data found</Exception></ExceptionReport>';

test('IGN replies: the exact exception records no-data, anything else an error, and the table keeps 512', async (t) => {
  const { page } = await openTilePage(t);
  const provider = await fakeProvider(t, 'ign', (url) => {
    const col = Number(new URL(url, 'http://x').searchParams.get('C'));
    if (col === 1) return { status: 404, type: 'application/xml', body: REPORT };
    if (col === 2) return { status: 404, type: 'text/xml', body: REPORT.replace('No data found', 'Layer unknown') };
    if (col === 3) return { status: 404, type: 'application/xml', body: REPORT + ' '.repeat(420) };
    if (col === 4) return { status: 404, type: 'application/xml', chunks: [[Buffer.from(REPORT), 0]] };
    return { status: 500 };
  });
  const [noData, otherXml, padded, chunked] = await page.evaluate(async () => {
    CVOffline.wrap('fr-hd', T.origin('ign') + '/wmts?M={z}&R={y}&C={x}', true, null, { availability: 'ign-wmts' });
    const events = [];
    addEventListener('cv-terrain-availability', (e) => events.push(e.detail.state));
    const out = [];
    for (const col of [1, 2, 3, 4]) out.push(await T.load('fr-hd', 14, col, 5900));
    return out.map((r, i) => ({ ...r, state: CVOffline.terrainAvailability()[i].state, events }));
  });
  assert.equal(noData.error, 'fr-hd tile 404: IGN No data found (14/1/5900)');
  assert.equal(noData.code, 'IGN_NO_DATA');
  assert.equal(noData.state, 'no-data');
  assert.deepEqual([otherXml.state, padded.state, chunked.state], ['error', 'error', 'no-data']);
  assert.equal(otherXml.error, 'fr-hd tile 404');
  assert.deepEqual(noData.events, ['no-data', 'error', 'error', 'no-data']);

  const table = await page.evaluate(async () => {
    // In small batches: a queue of hundreds behind the browser's six connections
    // would trip the 8-second idle timer on a busy machine.
    for (let i = 0; i < 513; i += 8) {
      await Promise.all(Array.from({ length: Math.min(8, 513 - i) }, (_, j) => T.load('fr-hd', 15, 100 + i + j, 7000)));
    }
    return CVOffline.terrainAvailability().map((e) => `${e.z}/${e.x}`);
  });
  assert.equal(table.length, 512);
  assert.ok(!table.includes('15/100') && table.includes('15/101') && table.includes('15/612'));
  assert.equal(paths(provider).length, 4 + 513, 'one request per tile, no retries and no fallback online');
});

test('a stalled England or IGN tile is tried twice and then times out; a slow body that keeps coming is not cut off', async (t) => {
  const { page } = await openTilePage(t);
  const ea = await fakeProvider(t, 'ea', (url) => {
    if (url.startsWith('/slow/')) return { status: 200, type: 'image/png', chunks: [[[0x89, 0x50], 0], [[0x4e, 0x47], 5000], [[1, 2, 3], 5000]] };
    return { status: 200, stall: Infinity };
  });
  const started = Date.now();
  const [stalled, slow, aborted] = await page.evaluate(async () => {
    CVOffline.wrap('ea', T.origin('ea') + '/{z}/{x}/{y}', true, null, { minzoom: 5 });
    CVOffline.wrap('ea-slow', T.origin('ea') + '/slow/{z}/{x}/{y}', true, null, { minzoom: 5 });
    await T.save('ea', 13, 4000, 2600, await T.make({ fill: [9, 9, 9, 255] }), 'a1');
    const ctrl = new AbortController();
    setTimeout(() => ctrl.abort(), 300);
    return Promise.all([T.load('ea', 16, 32000, 20800), T.load('ea-slow', 16, 1, 1), T.load('ea', 16, 5, 5, ctrl.signal)]);
  });
  assert.deepEqual(stalled, { error: 'Terrain request timed out after two attempts', code: 'TERRAIN_TIMEOUT', name: 'TimeoutError' });
  assert.ok(Date.now() - started >= 16000);
  // The slow body is read in full: 10 s in all, with progress every 5 s, through the England source's timer.
  assert.deepEqual(slow, { bytes: [0x89, 0x50, 0x4e, 0x47, 1, 2, 3] });
  assert.equal(aborted.name, 'AbortError');
  const stalledRequests = paths(ea).filter((p) => p === '/16/32000/20800');
  assert.equal(stalledRequests.length, 2);
  assert.equal(paths(ea).filter((p) => p === '/16/5/5').length, 1, 'an aborted request is not tried again');
});

test('the tile store: verification clears bad copies and a fetch repairs them; concurrent writers keep every area', async (t) => {
  const { page } = await openTilePage(t);
  const good = [0x89, 0x50, 0x4e, 0x47, 7, 7, 7];
  const provider = await fakeProvider(t, 'usgsDownloads', () => ({ status: 200, type: 'image/png', body: good }));
  const result = await page.evaluate(async (goodBytes) => {
    const digest = async (b) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', b))).join();
    const expected = await digest(new Uint8Array(goodBytes));
    CVOffline.wrap('hist-2', T.origin('usgsDownloads') + '/layers/h/2/{z}/{x}/{y}.png', true, null, {
      indexed: true, hasTile: () => true,
      verifyTile: async (bytes) => { if ((await digest(bytes)) !== expected) throw new Error('digest mismatch'); },
    });
    const key = 'hist-2/12/10/20';
    await T.save('hist-2', 12, 10, 20, [0x89, 0x50, 0x4e, 0x47, 6, 6, 6], 'a1');
    const before = await T.record(key);
    // Offline: the bad copy is cleared on read, and nothing can replace it.
    const offline = await (async () => {
      const had = Object.getOwnPropertyDescriptor(Navigator.prototype, 'onLine');
      Object.defineProperty(navigator, 'onLine', { get: () => false, configurable: true });
      try { return await T.load('hist-2', 12, 10, 20); } finally { delete navigator.onLine; void had; }
    })();
    const cleared = await T.record(key);
    const online = await T.load('hist-2', 12, 10, 20);
    const repaired = await T.record(key);

    // Two areas saving the same tile at once both end up listed.
    const k2 = 'hist-2/12/11/20';
    await Promise.all([T.save('hist-2', 12, 11, 20, goodBytes, 'a2'), T.save('hist-2', 12, 11, 20, goodBytes, 'a3')]);
    const shared = await T.record(k2);
    await CVUtil.module('CVOffline').parts.areaDownload.deleteAreaTiles('a2');
    const afterOne = await T.record(k2);
    await CVUtil.module('CVOffline').parts.areaDownload.deleteAreaTiles('a3');
    const afterBoth = await T.record(k2);
    return { before, offline, cleared, online, repaired, shared, afterOne, afterBoth };
  }, good);
  assert.deepEqual(result.offline, { error: 'offline: tile not saved', code: undefined, name: 'Error' });
  assert.equal(result.cleared.d, null);
  assert.deepEqual(result.cleared.a, ['a1']);
  assert.notEqual(result.cleared.revision, result.before.revision);
  assert.deepEqual(result.online, { bytes: good });
  assert.deepEqual(result.repaired.d, good);
  assert.deepEqual(result.repaired.a, ['a1']);
  assert.notEqual(result.repaired.revision, result.cleared.revision);
  assert.match(result.repaired.revision, /^\d+-\d+-\d+-\d+$/);
  assert.deepEqual(result.shared.a.sort(), ['a2', 'a3']);
  assert.deepEqual(result.afterOne.a, ['a3']);
  assert.equal(result.afterBoth, null);
  assert.equal(paths(provider).length, 1);
});

test('offline, a saved ancestor that will not decode gives way to the next one; with none left the failure is recorded', async (t) => {
  const { page } = await openTilePage(t);
  const broken = [0x89, 0x50, 0x4e, 0x47, 0, 0, 0];
  // Zoom 16 tile in cell (3, 1) of its zoom-14 ancestor; its zoom-15 ancestor is the broken copy.
  const [x, y] = [4 * 8500 + 3, 4 * 5700 + 1];
  await page.evaluate(async ([x, y, broken]) => {
    CVOffline.wrap('swiss', T.origin('swisstopo') + '/{z}/{x}/{y}.png', true, null, { minzoom: 5 });
    // An IGN-like source whose check lets the broken bytes through, so the fallback meets them.
    CVOffline.wrap('fr-hd', T.origin('ign') + '/{z}/{x}/{y}', true, null, { availability: 'ign-wmts', verifyTile: async () => {} });
    const grid = await T.make({ grid: 4 });
    await T.save('swiss', 14, 8500, 5700, grid, 'a1');
    await T.save('swiss', 15, x >> 1, y >> 1, broken, 'a1');
    await T.save('fr-hd', 15, x >> 1, y >> 1, broken, 'a1');
  }, [x, y, broken]);
  await page.context().setOffline(true);
  const [cut, failed, states] = await page.evaluate(async ([x, y]) => {
    const states = [];
    addEventListener('cv-terrain-availability', (e) => states.push(e.detail.state));
    return [await T.load('swiss', 16, x, y), await T.load('fr-hd', 16, x, y), states];
  }, [x, y]);
  assert.equal(cut.error, undefined, 'the broken copy gives way to the one above it');
  assert.ok(isPng(cut.bytes));
  const probe = await page.evaluate((b) => T.probe(b, [[16, 16], [240, 240]]), cut.bytes);
  for (const p of probe.points) assert.deepEqual(p, [90, 30, 100, 255]);
  assert.deepEqual(failed, { error: 'offline: tile not saved', code: undefined, name: 'Error' });
  assert.deepEqual(states, ['error']);
  assert.deepEqual(await page.evaluate(() => CVOffline.terrainAvailability().map((e) => [e.source, e.z, e.x, e.y, e.state])),
    [['fr-hd', 16, x, y, 'error']]);
});

test('a tile saved for an area while the area is deleted leaves no record behind, whichever starts first', async (t) => {
  const { page } = await openTilePage(t);
  const outcome = await page.evaluate(async () => {
    const { saveTileForArea, deleteAreaTiles } = CVUtil.module('CVOffline').parts.areaDownload;
    const settle = (p) => p.then(() => 'ok', (e) => e.code || e.message);
    const cases = {};
    for (const [i, order] of ['delete first', 'save first'].entries()) {
      const key = `swiss/14/1/${i}`;
      await T.area('gone');
      const save = () => settle(saveTileForArea(key, new Uint8Array([1, 2, 3]).buffer, 'gone'));
      const remove = () => settle(deleteAreaTiles('gone'));
      const [first, second] = order === 'delete first' ? [remove(), save()] : [save(), remove()];
      cases[order] = { results: await Promise.all([first, second]), record: await T.record(key) };
    }
    return cases;
  });
  assert.deepEqual(outcome, {
    'delete first': { results: ['ok', 'AREA_DELETED'], record: null },
    'save first': { results: ['ok', 'ok'], record: null },
  });
});

test('deleting an area drops only its own tiles, whatever lies between them in key order', async (t) => {
  const { page } = await openTilePage(t);
  const left = await page.evaluate(async () => {
    const db = await CVUtil.module('CVOffline').parts.openTileDb();
    // Area x's tiles interleaved with another area's, a shared one, one held by no area and
    // one listing an area whose record is gone.
    const held = { '0': ['x'], '1': ['y'], '2': ['x', 'y'], '3': ['x'], '4': [], '5': ['x'], '6': ['ghost'], '7': ['x'], '8': ['x'] };
    await new Promise((resolve, reject) => {
      const tx = db.transaction(['tiles', 'areas'], 'readwrite');
      for (const id of ['x', 'y']) tx.objectStore('areas').put({ id, name: id, done: true });
      for (const [y, a] of Object.entries(held)) tx.objectStore('tiles').put({ k: `s/9/1/${y}`, a, d: new Uint8Array([Number(y)]).buffer, revision: y });
      tx.oncomplete = resolve;
      tx.onabort = () => reject(tx.error);
    });
    await CVUtil.module('CVOffline').parts.deleteAreaTiles('x');
    const records = await new Promise((resolve) => { const req = db.transaction('tiles').objectStore('tiles').getAll(); req.onsuccess = () => resolve(req.result); });
    const areas = await new Promise((resolve) => { const req = db.transaction('areas').objectStore('areas').getAllKeys(); req.onsuccess = () => resolve(req.result); });
    return { tiles: records.map((r) => [r.k, r.a, new Uint8Array(r.d)[0]]), areas };
  });
  assert.deepEqual(left, {
    tiles: [['s/9/1/1', ['y'], 1], ['s/9/1/2', ['y'], 2], ['s/9/1/4', [], 4], ['s/9/1/6', ['ghost'], 6]],
    areas: ['y'],
  });
});
