// Offline areas in Chromium against local fake providers: the picker and its
// limits, provider etiquette, the deletion race, a full store, an interrupted
// save completed by Retry, and a saved area drawing with every provider gone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, freshProfile, fakeServer } from './harness/index.js';
import { streetTile, streetTileJson, reliefTile, tileOf } from './harness/map-fixtures.js';
import { settled, VIEW_COLOURS, RELIEF_GREY } from './harness/map-helpers.js';
import { reloadOnline } from './harness/online-shim.js';

const MAIDEN = { lng: -2.4745, lat: 50.6946 };
// The middle of the zoom-14 tile that holds Maiden Castle: a small square there lies in one
// tile at every zoom of the base map, so it plans exactly five tiles.
const SPOT = (() => {
  const n = 2 ** 14;
  const x = Math.floor(((MAIDEN.lng + 180) / 360) * n);
  const phi = (MAIDEN.lat * Math.PI) / 180;
  const y = Math.floor(((1 - Math.log(Math.tan(phi) + 1 / Math.cos(phi)) / Math.PI) / 2) * n);
  const lat = (Math.atan(Math.sinh(Math.PI * (1 - (2 * (y + 0.5)) / n))) * 180) / Math.PI;
  return { lng: ((x + 0.5) / n) * 360 - 180, lat };
})();
const send = (res, type, body, headers = {}) => { res.writeHead(200, { 'Content-Type': type, ...headers }); res.end(body); };

/** Street, England relief and enhanced-view fakes; `answer(name, request)` may take over a request. */
async function providers(t, answer = () => null) {
  const times = { street: [], ea: [], api: [] };
  const make = (name, normal) => fakeServer(name, async (req, res, r) => {
    times[name].push({ path: r.path + (new URL(r.url).search || ''), at: Date.now() });
    const own = await answer(name, r, res);
    if (own === 'handled') return;
    return normal(req, res, r);
  });
  const servers = {
    street: await make('street', (req, res, r) => {
      if (r.path === '/planet') return send(res, 'application/json', JSON.stringify(streetTileJson(new URL(r.url).origin)));
      const tile = tileOf(r.url);
      if (tile) return send(res, 'application/x-protobuf', streetTile(tile.z, tile.x, tile.y));
    }),
    ea: await make('ea', (req, res) => send(res, 'image/png', reliefTile(RELIEF_GREY))),
    api: await make('api', (req, res, r) => {
      const m = r.path.match(/^\/pro\/(\w+)\//);
      if (m && VIEW_COLOURS[m[1]]) return send(res, 'image/png', reliefTile(VIEW_COLOURS[m[1]]));
    }),
  };
  let closed = false;
  const close = async () => {
    if (closed) return;
    closed = true;
    await Promise.all(Object.values(servers).map((s) => s.close()));
  };
  t.after(close);
  return { servers, times, close };
}

/** A bbox of `km` × `km` around a point. */
function square({ lng, lat }, km) {
  const dLat = km / 2 / 110.54;
  const dLng = km / 2 / (111.32 * Math.cos((lat * Math.PI) / 180));
  return [lng - dLng, lat - dLat, lng + dLng, lat + dLat];
}

const PAGE = () => {
  window.O = {
    save: (bbox, views = [], terrain = true) => CVOffline.saveArea(bbox, 'Test', views, [], terrain, (n, total) => {
      O.progress = { n, total };
    }),
    areas: () => CVOffline.listAreas(),
    /** Every tile record as { k, a } (without bytes). */
    tiles: async () => {
      const db = await CVUtil.module('CVOffline').parts.areaDownload.openTileDb();
      return new Promise((resolve) => {
        const req = db.transaction('tiles').objectStore('tiles').getAll();
        req.onsuccess = () => resolve(req.result.map((r) => ({ k: r.k, a: r.a, bytes: r.d ? r.d.byteLength : 0 })));
      });
    },
    toast: () => { const el = document.getElementById('toast'); return el && el.classList.contains('show') ? el.textContent : ''; },
    click: (selector) => document.querySelector(selector).click(),
  };
};

async function openOffline(t, options = {}) {
  const { offline, ...rest } = options;
  const opened = await openPage(t, { hash: '4/0/-30', ...rest });
  if (!offline) await reloadOnline(opened);
  await opened.page.waitForFunction(() => window.CVOffline && CVOffline.saveArea && document.getElementById('offNote'));
  await opened.page.evaluate(PAGE);
  return opened;
}

test('the picker offers "This view" only between 1 and 25 km², estimates, and refuses what will not fit', async (t) => {
  await providers(t);
  const { page } = await openOffline(t);
  await page.waitForFunction(() => document.getElementById('offNote').textContent.startsWith('Save an area'));

  // A view of about 40 km² (zoom 13 here) and one of about 0.5 km²: both start on 2 km.
  for (const zoom of [13, 17.2]) {
    await page.evaluate(([c, zoom]) => CV.map.jumpTo({ center: c, zoom }), [[MAIDEN.lng, MAIDEN.lat], zoom]);
    const km2 = await page.evaluate(() => { const b = CV.map.getBounds(); return CVOffline.areaKm2([b.getWest(), b.getSouth(), b.getEast(), b.getNorth()]); });
    assert.ok(km2 < 1 || km2 > 25, `view measures ${km2} km²`);
    await page.evaluate(() => { document.getElementById('offPick').hidden = true; O.click('#offSave'); });
    const sizes = await page.$$eval('#offPick [data-size]', (b) => b.map((x) => [x.textContent, x.getAttribute('aria-pressed')]));
    assert.deepEqual(sizes, [['1 km', 'false'], ['2 km', 'true'], ['5 km', 'false']]);
  }
  // At zoom 15 the view fits: it is offered (the size already chosen stays); the note counts
  // tiles and names what is kept.
  await page.evaluate(([c]) => CV.map.jumpTo({ center: c, zoom: 15 }), [[MAIDEN.lng, MAIDEN.lat]]);
  await page.waitForFunction(() => document.querySelector('#offPick [data-size="view"]'));
  assert.equal(await page.textContent('#offPick [aria-pressed="true"]'), '2 km');
  await page.evaluate(() => O.click('#offPick [data-size="view"]'));
  assert.equal(await page.textContent('#offPick [aria-pressed="true"]'), 'This view');
  const note = await page.textContent('#offPick .off-estimate');
  assert.match(note, /^About [\d,]+ map tiles, roughly [\d.]+ MB\. Keeps: LiDAR \(England\), base map, .*Detail\)\. Not satellite\.$/);
  // Without terrain only the base map is kept.
  await page.evaluate(() => O.click('#offTerrain'));
  assert.match(await page.textContent('#offPick .off-estimate'), /Keeps: base map(, Scheduled Monuments)?\. Not satellite\.$/);
  assert.equal(await page.textContent('#offGo'), 'Save this view');

  // A 5 km square measures 25 km² and passes; 25.1 km² is refused before anything is stored.
  const five = await page.evaluate((b) => CVOffline.areaKm2(b), square(MAIDEN, 5));
  assert.ok(Math.abs(five - 25) < 1e-6, `5 km square measures ${five}`);
  const big = await page.evaluate((b) => O.save(b).then(() => 'saved', (e) => e.message), square(MAIDEN, Math.sqrt(25.1)));
  assert.equal(big, 'Area exceeds 25 km²');
  assert.deepEqual(await page.evaluate(() => O.areas()), []);

  // Storage that would not hold 1.5 × the estimate: a clear message and nothing saved.
  await page.evaluate(() => {
    navigator.storage.estimate = async () => ({ quota: 50 * 1024, usage: 0 });
    O.click('#offGo');
  });
  await page.waitForFunction(() => /^Not enough free space on this device for this area \(it needs about [\d.]+ MB\)\. Try a smaller size\.$/.test(O.toast()));
  assert.deepEqual(await page.evaluate(() => O.areas()), []);

  // Norway: no relief of its own is saved, and the note says so.
  await page.evaluate(() => CV.map.jumpTo({ center: [10.75, 59.91], zoom: 15 }));
  await page.evaluate(() => { document.getElementById('offPick').hidden = true; O.click('#offSave'); });
  assert.match(await page.textContent('#offPick .off-estimate'), /Norway’s LiDAR isn’t saved for offline yet\.$/);
  const norwayJobs = await page.evaluate(() => CVOffline.planFor([10.7, 59.9, 10.72, 59.92], ['detail']).filter((j) => j.src === 'norway').length);
  assert.equal(norwayJobs, 0);
});

test('saving keeps the pace per host, honours "busy" and Retry-After, and counts what failed as missing', async (t) => {
  const bbox = square(SPOT, 0.3);
  let busyOnce = true;
  let z13Fails = true;
  const { times } = await providers(t, (name, r, res) => {
    const tile = tileOf(r.url);
    if (name !== 'street' || !tile) return null;
    if (tile.z === 12 && busyOnce) {
      busyOnce = false;
      res.writeHead(429, { 'Retry-After': '12' });
      res.end();
      return 'handled';
    }
    if (tile.z === 13 && z13Fails) { res.writeHead(500); res.end(); return 'handled'; }
    if (tile.z === 11) { res.writeHead(404); res.end(); return 'handled'; }
    return null;
  });
  const { page } = await openOffline(t);
  const streetBefore = times.street.length;
  const area = await page.evaluate((b) => O.save(b, [], false), bbox);
  const plan = await page.evaluate((b) => CVOffline.planFor(b, [], [], false), bbox);
  assert.deepEqual(plan.map((j) => j.src + '/' + j.z), ['ofm/10', 'ofm/11', 'ofm/12', 'ofm/13', 'ofm/14']);
  // z11 is not there (404): neither saved nor missing; z13 failed three times: missing.
  assert.equal(area.done, true);
  assert.equal(area.tiles, 3);
  assert.deepEqual(area.missingJobs.map((j) => j.z), [13]);
  assert.equal(area.missing, 1);

  // Only the save's own requests: the map asks for its own street tiles meanwhile, at zoom 4.
  const tileRequests = times.street.slice(streetBefore).filter((r) => (tileOf('http://x' + r.path) || { z: 0 }).z >= 10);
  const starts = tileRequests.map((r) => r.at).sort((a, b) => a - b);
  // Seen at the server, after the page's timers and the socket: some slack below 500 ms.
  for (let i = 1; i < starts.length; i++) assert.ok(starts[i] - starts[i - 1] >= 400, `requests ${starts[i] - starts[i - 1]} ms apart: ${JSON.stringify(tileRequests.map((r) => [r.path, r.at - starts[0]]))}`);
  const z12 = tileRequests.filter((r) => /\/12\//.test(r.path));
  assert.equal(z12.length, 2);
  assert.ok(z12[1].at - z12[0].at >= 11900, 'the provider was left alone for its Retry-After');
  const z13 = tileRequests.filter((r) => /\/13\//.test(r.path));
  assert.equal(z13.length, 3, 'three tries, no more');
  assert.ok(z13[1].at - z13[0].at >= 1450 && z13[2].at - z13[1].at >= 3950, 'waits of 1.5 s then 4 s');

  // The list (drawn at the next start) shows it with Retry; Retry fetches only the missing tile.
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => /1 tile missing$/.test(document.querySelector('.off-area small')?.textContent || ''));
  await page.evaluate(PAGE);
  z13Fails = false;
  const beforeRetry = times.street.length;
  await page.evaluate(() => O.click('.off-retry'));
  await page.waitForFunction(() => O.toast() === '"Test" is complete.');
  const retried = times.street.slice(beforeRetry).map((r) => tileOf('http://x' + r.path)).filter((x) => x && x.z >= 10);
  assert.deepEqual(retried.map((x) => x.z), [13]);
  await page.waitForFunction(() => !document.querySelector('.off-retry'));
});

test('deleting an area while it saves leaves no tiles behind; cancelling a first save removes it', async (t) => {
  const { times } = await providers(t);
  const { page } = await openOffline(t);
  const result = await page.evaluate(async (b) => {
    const saving = O.save(b, [], false);
    for (let i = 0; i < 1200 && !(await O.tiles()).length; i++) await new Promise((r) => setTimeout(r, 50));
    const [area] = await O.areas();
    await CVOffline.deleteArea(area.id);
    return { saved: await saving, areas: await O.areas(), tiles: await O.tiles() };
  }, square(SPOT, 0.3));
  assert.equal(result.saved, null);
  assert.deepEqual(result.areas, []);
  assert.deepEqual(result.tiles, []);

  const cancelled = await page.evaluate(async (b) => {
    const saving = O.save(b, [], false);
    for (let i = 0; i < 1200 && !(await O.tiles()).length; i++) await new Promise((r) => setTimeout(r, 50));
    CVOffline.cancelRun();
    return { saved: await saving, areas: await O.areas(), tiles: await O.tiles() };
  }, square(SPOT, 0.3));
  assert.deepEqual(cancelled, { saved: null, areas: [], tiles: [] });
  assert.ok(times.street.length > 0);
});

test('a full store stops the save as an incomplete area; Retry completes it without fetching stored tiles again', async (t) => {
  const { times } = await providers(t);
  const { page } = await openOffline(t);
  const bbox = square(SPOT, 0.3);
  // The store fills up after two tiles.
  const area = await page.evaluate(async (b) => {
    const put = IDBObjectStore.prototype.put;
    let tiles = 0;
    IDBObjectStore.prototype.put = function (value, ...rest) {
      if (this.name === 'tiles' && ++tiles > 2) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return put.call(this, value, ...rest);
    };
    try {
      return await O.save(b, [], false);
    } finally {
      IDBObjectStore.prototype.put = put;
    }
  }, bbox);
  assert.equal(area.quota, true);
  assert.equal(area.tiles, 2);
  assert.equal(area.missing, 3);
  const stored = (await page.evaluate(() => O.tiles())).map((r) => r.k);

  const before = times.street.length;
  const done = await page.evaluate((a) => CVOffline.retryMissing(a), area);
  assert.equal(done.missing, 0);
  assert.equal(done.quota, false);
  assert.equal(done.tiles, 5);
  const fetched = times.street.slice(before).map((r) => tileOf('http://x' + r.path)).filter(Boolean).map((x) => `ofm/${x.z}/${x.x}/${x.y}`);
  assert.deepEqual(fetched.filter((k) => stored.includes(k)), [], 'stored tiles are not fetched again');
  assert.equal(fetched.length, 3);
});

test('an interrupted save lists as incomplete; Retry re-plans it and reuses what is stored', async (t) => {
  const { times } = await providers(t);
  const profile = freshProfile(t);
  const bbox = square(SPOT, 0.3);
  const first = await openOffline(t, { profile });
  await first.page.evaluate((b) => {
    O.save(b, [], false);
  }, bbox);
  await first.page.evaluate(async () => {
    for (let i = 0; i < 1200 && (await O.tiles()).length < 2; i++) await new Promise((r) => setTimeout(r, 50));
  });
  await first.close();

  const { page } = await openOffline(t, { profile });
  await page.waitForFunction(() => /incomplete/.test(document.querySelector('.off-area small')?.textContent || ''));
  const [area] = await page.evaluate(() => O.areas());
  assert.equal(area.done, false);
  const stored = (await page.evaluate(() => O.tiles())).map((r) => r.k);
  assert.ok(stored.length >= 2, `stored: ${JSON.stringify(stored)}, area: ${JSON.stringify(area)}`);
  const before = times.street.length;
  await page.evaluate(() => O.click('.off-retry'));
  await page.waitForFunction(() => O.toast() === '"Test" is complete.', null, { timeout: 60000 });
  const fetched = times.street.slice(before).map((r) => tileOf('http://x' + r.path)).filter(Boolean).map((x) => `ofm/${x.z}/${x.x}/${x.y}`);
  assert.deepEqual(fetched.filter((k) => stored.includes(k)), []);
  const [after] = await page.evaluate(() => O.areas());
  assert.equal(after.done, true);
  assert.equal(after.tiles, 5);
  await page.waitForFunction(() => !document.querySelector('.off-retry') && !/incomplete/.test(document.querySelector('.off-area small').textContent));
});

test('with every provider unreachable, a saved area draws whole and no "needs a connection" notice shows', async (t) => {
  const { close } = await providers(t);
  const profile = freshProfile(t);
  const viewport = { width: 400, height: 300 };
  const bbox = square(MAIDEN, 1);
  const first = await openOffline(t, { profile, viewport });
  const saved = await first.page.evaluate((b) => O.save(b, ['detail']), bbox);
  assert.equal(saved.missing, 0);
  assert.ok(saved.tiles > 40);
  const sources = new Set((await first.page.evaluate(() => O.tiles())).map((r) => r.k.split('/')[0]));
  assert.deepEqual([...sources].sort(), ['ea', 'ofm', 'pro-detail']);
  await first.close();
  await close();

  const { page } = await openOffline(t, { profile, viewport, hash: `16/${MAIDEN.lat}/${MAIDEN.lng}` });
  const failed = [];
  await page.exposeFunction('__offFailed', (id) => failed.push(id));
  await page.evaluate(() => CV.map.on('error', (e) => { if (e.sourceId) window.__offFailed(e.sourceId); }));
  await page.evaluate(() => document.querySelector('#view [data-v="detail"]').click());
  await settled(page);
  const loaded = await page.evaluate(() => ['ofm', 'ea', 'pro-detail'].map((id) => CV.map.isSourceLoaded(id)));
  assert.deepEqual(loaded, [true, true, true]);
  assert.deepEqual(failed, []);
  assert.equal(await page.evaluate(() => document.getElementById('mapNotice').hidden), true);
  await page.waitForFunction(() => document.querySelector('.off-area'));
});
