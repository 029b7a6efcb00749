// The real window shows the Sky-view view of a synthetic hillfort, computed by
// the program itself from the England 1 m model (a local fake WCS).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { corvaneBin, fakeServer, freshUser, hasDisplay, repoRoot, startShell } from './harness/index.js';
import { streetTile, streetTileJson, tileOf } from './harness/map-fixtures.js';
import { fakeEaWcs, fakeTerrain, hillfort, nationalGrid } from './harness/relief-fakes.js';

const skip = !hasDisplay ? 'needs a display (run under xvfb-run)' : !existsSync(corvaneBin()) && 'no test build';
const SHOT = `${repoRoot}test-results/relief/sky-view-hillfort.png`;
const AVEBURY = [-1.85418, 51.42852];

/** Longitude and latitude of National Grid metres. */
function lngLat(e, n) {
  const out = execFileSync('gdaltransform', ['-s_srs', 'EPSG:27700', '-t_srs', 'EPSG:4326', '-output_xy'],
    { input: `${e} ${n}\n`, encoding: 'utf8' });
  return out.trim().split(/\s+/).map(Number);
}

test('the Sky-view view shows a hillfort computed on this machine', { skip }, async (t) => {
  const centre = nationalGrid(...AVEBURY);
  const wcs = await fakeEaWcs(t, hillfort(centre));
  await fakeTerrain(t);
  const street = await fakeServer('street', (req, res, r) => {
    const send = (type, body) => { res.writeHead(200, { 'Content-Type': type }); res.end(body); };
    if (r.path.startsWith('/planet/')) { const { z, x, y } = tileOf(r.url); return send('application/x-protobuf', streetTile(z, x, y)); }
    if (r.path === '/planet') return send('application/json', JSON.stringify(streetTileJson(new URL(r.url).origin)));
  });
  t.after(() => street.close());
  const user = freshUser(t);

  // Points on the ground: inside the fort, on its ditch (71 m out) and on its bank (60 m out).
  const points = {
    inside: lngLat(centre.e - 25, centre.n + 10),
    ditch: lngLat(centre.e, centre.n - 71),
    bank: lngLat(centre.e, centre.n - 60),
  };
  const script = `
    const map = CV.map;
    const idle = async () => {
      for (let i = 0; i < 1800 && !(map.loaded() && map.areTilesLoaded() && !map.isMoving()); i++) await new Promise((r) => setTimeout(r, 50));
    };
    for (let i = 0; i < 1200 && !performance.getEntriesByName('cv-map-idle').length; i++) await new Promise((r) => setTimeout(r, 50));
    // The test configuration names a fake service API; the shipped one names
    // none, so the enhanced views come from the page's own origin. Do the same here.
    const area = PRO_AREAS[0];
    CVOffline.wrap('pro-svf' + area.sfx, location.origin + '/pro/svf/{z}/{x}/{y}.webp', true, null);
    document.querySelector('#view [data-v="svf"]').click();
    // Quick moves first: tiles asked for and dropped before they are made.
    for (const [dx, z] of [[0.01, 15.2], [-0.01, 16.8], [0.004, 14.6], [0.02, 17.3]]) {
      map.jumpTo({ center: [${AVEBURY[0]} + dx, ${AVEBURY[1]}], zoom: z });
      await new Promise((r) => setTimeout(r, 150));
    }
    await new Promise((r) => { map.once('moveend', r); map.jumpTo({ center: ${JSON.stringify(AVEBURY)}, zoom: 16.4 }); });
    await idle();
    await new Promise((r) => setTimeout(r, 500));
    await idle();
    const canvas = map.getCanvas(), ratio = canvas.width / canvas.clientWidth;
    const grey = (lngLat) => {
      const p = map.project(lngLat), copy = document.createElement('canvas');
      copy.width = copy.height = 1;
      copy.getContext('2d').drawImage(canvas, Math.round(p.x * ratio), Math.round(p.y * ratio), 1, 1, 0, 0, 1, 1);
      const d = copy.getContext('2d').getImageData(0, 0, 1, 1).data;
      return Math.round((d[0] + d[1] + d[2]) / 3);
    };
    const points = ${JSON.stringify(points)};
    return {
      visible: map.getLayoutProperty('pro-svf', 'visibility'),
      greys: Object.fromEntries(Object.entries(points).map(([k, v]) => [k, grey(v)])),
      note: document.getElementById('viewNote').textContent,
    };`;
  const shell = startShell(user, { script, quit: false });
  try {
    const result = await shell.result;
    shell.screenshot(SHOT);
    assert.equal(result.visible, 'visible');
    const { inside, ditch, bank } = result.greys;
    assert.ok(inside - ditch > 60, `the ditch is dark against open ground: ${JSON.stringify(result.greys)}`);
    assert.ok(bank > ditch + 40, `the bank's crest sees more sky than the ditch: ${JSON.stringify(result.greys)}`);
    assert.ok(wcs.requests.some((r) => r.path.endsWith('/wcs')), 'elevation came from the WCS');
    assert.deepEqual(shell.problems, []);
  } finally {
    await shell.stop();
  }
});
