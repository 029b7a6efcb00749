// The map in the real window (WebKitGTK under Xvfb): it starts, draws the street
// style with relief over it from the embedded page, and remembers the view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { corvaneBin, freshUser, runInShell } from './harness/index.js';
import { mapServers, near, RELIEF_GREY } from './harness/map-helpers.js';

const WOOD = [200, 215, 187];

const UNTIL_IDLE = `
  for (let i = 0; i < 1200 && !performance.getEntriesByName('cv-map-idle').length; i++) await new Promise((r) => setTimeout(r, 50));
  const map = CV.map;
  for (let i = 0; i < 600 && !(map.loaded() && map.areTilesLoaded()); i++) await new Promise((r) => setTimeout(r, 50));`;

test('the real window draws the street style under relief and reopens where it was left', { skip: !existsSync(corvaneBin()) && 'no test build' }, async (t) => {
  const servers = await mapServers(t);
  const user = freshUser(t);

  const first = await runInShell(user, UNTIL_IDLE + `
    const pixel = () => {
      const canvas = map.getCanvas(), copy = document.createElement('canvas');
      copy.width = copy.height = 1;
      const r = canvas.width / canvas.clientWidth;
      copy.getContext('2d').drawImage(canvas, Math.round(canvas.clientWidth / 2 * r), Math.round(canvas.clientHeight / 2 * r), 1, 1, 0, 0, 1, 1);
      return Array.from(copy.getContext('2d').getImageData(0, 0, 1, 1).data.slice(0, 3));
    };
    const withRelief = pixel();
    document.getElementById('lidarOn').click();
    await new Promise((r) => map.once('idle', r));
    const withoutRelief = pixel();
    await new Promise((r) => { map.once('moveend', r); map.jumpTo({ center: [-1.67, 51.39], zoom: 14.25 }); });
    return { withRelief, withoutRelief, stored: localStorage.getItem('cv.view'), platform: document.documentElement.dataset.platform,
      workerQueue: await CV.workerQueue };`);

  assert.ok(servers.street.requests.some((r) => r.path.startsWith('/planet/')), 'street tiles fetched');
  assert.ok(servers.ea.requests.length > 0, 'England relief fetched');
  assert.ok(near(first.withRelief, RELIEF_GREY.map((v, i) => 0.85 * v + 0.15 * WOOD[i]), 16), `relief over woodland: ${first.withRelief}`);
  assert.ok(near(first.withoutRelief, WOOD, 10), `woodland alone: ${first.withoutRelief}`);
  assert.deepEqual(JSON.parse(first.stored), { c: [-1.67, 51.39], z: 14.25, b: 0, p: 0 });
  assert.equal(first.platform, 'desktop');
  assert.equal(first.workerQueue, true, "the renderer's workers run their tasks on their own timer");

  const second = await runInShell(user, UNTIL_IDLE + 'const c = map.getCenter(); return [c.lng, c.lat, map.getZoom()];');
  assert.deepEqual(second, [-1.67, 51.39, 14.25]);
});
