// Offline areas in the real window (WebKitGTK under Xvfb, its own persistent storage): the
// program killed in the middle of a save leaves an incomplete area; the next start lists it,
// Retry completes it without fetching stored tiles again, and with every provider gone the
// saved area draws with no "needs a connection" notice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { freshUser, startShell, runInShell, hasDisplay } from './harness/index.js';
import { mapServers } from './harness/map-helpers.js';
import { tileOf } from './harness/map-fixtures.js';
import { ONLINE_SHIM_SCRIPT } from './harness/online-shim.js';

const skip = hasDisplay ? false : 'needs a display (run under xvfb-run)';
const MAIDEN = [-2.4745, 50.6946];

const COMMON = `
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  for (let i = 0; i < 1200 && !(window.CVOffline && CVOffline.saveArea && CV.map && CV.map.isStyleLoaded()); i++) await wait(50);
  const tiles = async () => {
    const db = await CVUtil.module('CVOffline').parts.areaDownload.openTileDb();
    return new Promise((resolve) => {
      const req = db.transaction('tiles').objectStore('tiles').getAll();
      req.onsuccess = () => resolve(req.result.map((r) => r.k));
    });
  };
  const dLat = 0.5 / 110.54, dLng = 0.5 / (111.32 * Math.cos(${MAIDEN[1]} * Math.PI / 180));
  const bbox = [${MAIDEN[0]} - dLng, ${MAIDEN[1]} - dLat, ${MAIDEN[0]} + dLng, ${MAIDEN[1]} + dLat];
`;

test('killed mid-save, the area is incomplete; Retry completes it; with no provider it still draws', { skip, timeout: 600000 }, async (t) => {
  const servers = await mapServers(t);
  const user = freshUser(t);

  // 1. Start saving 1 km² with its relief and the enhanced view, and kill the program once a few tiles are in.
  const saving = startShell(user, {
    quit: false,
    script: `${COMMON}${ONLINE_SHIM_SCRIPT}
      CVOffline.saveArea(bbox, 'Maiden', ['detail'], [], true);
      for (let i = 0; i < 1200 && (await tiles()).length < 6; i++) await wait(100);
      return (await tiles()).length;`,
  });
  try {
    assert.ok((await saving.result) >= 6);
  } finally {
    saving.child.kill('SIGKILL');
    await saving.exited;
  }

  // 2. The next start lists it as incomplete with Retry; Retry fetches only what is not stored.
  const before = { street: servers.street.requests.length, ea: servers.ea.requests.length, api: servers.api.requests.length };
  const retried = await runInShell(user, `${COMMON}${ONLINE_SHIM_SCRIPT}
    for (let i = 0; i < 200 && !document.querySelector('.off-area'); i++) await wait(50);
    const entry = document.querySelector('.off-area small').textContent;
    const stored = await tiles();
    const [area] = await CVOffline.listAreas();
    document.querySelector('.off-retry').click();
    const toast = () => document.getElementById('toast')?.textContent || '';
    for (let i = 0; i < 3000 && toast() !== '"Maiden" is complete.'; i++) await wait(100);
    const [after] = await CVOffline.listAreas();
    // Leave the map on the area, so the next start opens there.
    await new Promise((r) => { CV.map.once('moveend', r); CV.map.jumpTo({ center: [${MAIDEN[0]}, ${MAIDEN[1]}], zoom: 17 }); });
    await wait(1000);
    return { entry, stored, wasDone: area.done, toast: toast(), after: { done: after.done, missing: after.missing, tiles: after.tiles },
      planned: CVOffline.planFor(bbox, ['detail']).length };`);
  assert.match(retried.entry, / · incomplete$/);
  assert.equal(retried.wasDone, false);
  assert.equal(retried.toast, '"Maiden" is complete.');
  assert.deepEqual(retried.after, { done: true, missing: 0, tiles: retried.planned });
  const key = (name, r) => {
    const x = tileOf(r.url);
    if (!x) return null;
    if (name === 'street') return `ofm/${x.z}/${x.x}/${x.y}`;
    if (name === 'api') return `pro-detail/${x.z}/${x.x}/${x.y}`;
    return null; // England's relief is asked for by box, not by tile number
  };
  const refetched = ['street', 'api'].flatMap((name) => servers[name].requests.slice(before[name]).map((r) => key(name, r)))
    .filter((k) => k && retried.stored.includes(k));
  assert.deepEqual(refetched, [], 'stored tiles are not fetched again');

  // 3. Every provider gone and the window offline (as the test namespace really is): the saved area draws whole and the map shows no "needs a connection" notice.
  await Promise.all(Object.values(servers).map((s) => s.close()));
  const offline = await runInShell(user, `${COMMON}
    const map = CV.map;
    const notice = document.getElementById('mapNotice');
    let noticeShown = !notice.hidden;
    new MutationObserver(() => { if (!notice.hidden) noticeShown = true; }).observe(notice, { attributes: true });
    const startedAt = [map.getCenter().lng, map.getCenter().lat].map((v) => Math.round(v * 1000) / 1000);
    const failed = [];
    map.on('error', (e) => { if (e.sourceId) failed.push(e.sourceId); });
    await new Promise((r) => { map.once('moveend', r); map.jumpTo({ center: [${MAIDEN[0]}, ${MAIDEN[1]}], zoom: 17 }); });
    document.querySelector('#view [data-v="detail"]').click();
    for (let i = 0; i < 600 && !(map.loaded() && map.areTilesLoaded()); i++) await wait(100);
    await wait(1500);
    return { failed, loaded: ['ofm', 'pro-detail'].map((id) => map.isSourceLoaded(id)),
      noticeShown, startedAt, online: navigator.onLine, banner: !document.getElementById('offBanner').hidden };`);
  const { online, banner, ...drawn } = offline;
  assert.deepEqual(drawn, { failed: [], loaded: [true, true], noticeShown: false, startedAt: MAIDEN.map((v) => Math.round(v * 1000) / 1000) });
  assert.equal(banner, !online, 'the offline banner shows exactly while the window is offline');
});
