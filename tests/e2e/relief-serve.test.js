// corvane-maps --serve answers the enhanced views itself, computed from the
// configured elevation services (local fakes here), and nothing else of the API.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { corvaneBin, freshUser } from './harness/index.js';
import { decodeWebp, fakeEaWcs, fakeTerrain, hillfort, nationalGrid, tileAt } from './harness/relief-fakes.js';

const AVEBURY = [-1.85418, 51.42852];
const NEW_YORK_STATE = [-74.9, 42.7];

function serve(t, user, env = {}) {
  const child = spawn(corvaneBin(), ['--serve', '127.0.0.1:0'], { env: { ...user.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => child.kill('SIGTERM'));
  let out = '';
  child.stderr.on('data', (d) => { out += d; });
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      const m = /Serving on (http:\/\/\S+?)\/?\s/.exec(String(d));
      if (m) resolve({ base: m[1], output: () => out, child });
    });
    child.on('exit', (code) => reject(new Error(`--serve ended with ${code}: ${out}`)));
  });
}

const path = (view, { z, x, y }) => `/pro/${view}/${z}/${x}/${y}.webp`;

test('--serve makes the five views from elevation and answers bad requests plainly', { skip: !existsSync(corvaneBin()) && 'no test build' }, async (t) => {
  const centre = nationalGrid(...AVEBURY);
  const ea = await fakeEaWcs(t, hillfort(centre), { error: (e, n) => e >= centre.e + 2000 && n >= centre.n + 2000 });
  const farOut = tileAt(-30, 40, 14);
  // Where the WCS answers errors, the terrain has no tiles either, so the tile has no ground at all.
  const east = tileAt(-1.8, 51.46, 17);
  const nearEast = (x, y) => Math.abs(x - (east.x >> 2)) <= 1 && Math.abs(y - (east.y >> 2)) <= 1;
  const terrain = await fakeTerrain(t, {
    missing: (z, x, y) => (z === 13 && x === farOut.x >> 1 && y === farOut.y >> 1) || (z === 15 && nearEast(x, y))
  });
  const user = freshUser(t);
  const { base, output, child } = await serve(t, user);

  // The hillfort from the 1 m model, every view.
  const fort = tileAt(...AVEBURY, 17);
  for (const view of ['hillshade', 'detail', 'slrm', 'svf', 'combined']) {
    const answer = await fetch(base + path(view, fort));
    assert.equal(answer.status, 200, view);
    assert.equal(answer.headers.get('content-type'), 'image/webp', view);
    assert.equal(answer.headers.get('cache-control'), 'max-age=86400', `${view}: a finished tile may be kept`);
    const image = decodeWebp(Buffer.from(await answer.arrayBuffer()));
    assert.deepEqual([image.width, image.height], [256, 256], view);
    const greys = new Set();
    for (let p = 0; p < image.data.length; p += 4) {
      assert.equal(image.data[p + 3], 255, `${view}: the model covers the tile`);
      greys.add(image.data[p]);
    }
    assert.ok(greys.size > 20, `${view} shows the earthworks (${greys.size} levels)`);
  }
  const wcsCalls = ea.requests.filter((r) => r.path.endsWith('/wcs')).length;
  assert.ok(wcsCalls >= 1 && wcsCalls <= 4, `blocks fetched once for all five views: ${wcsCalls}`);
  const cached = readdirSync(join(user.data, 'app.corvane.Maps', 'relief-cache', 'ea'));
  assert.equal(cached.length, wcsCalls, 'each block is kept on disk');
  // A revisit is answered from the kept tile: the same bytes, nothing fetched.
  const first = Buffer.from(await (await fetch(base + path('svf', fort))).arrayBuffer());
  const again = Buffer.from(await (await fetch(base + path('svf', fort))).arrayBuffer());
  assert.ok(first.equals(again));
  assert.equal(ea.requests.filter((r) => r.path.endsWith('/wcs')).length, wcsCalls, 'a revisit fetches nothing');
  assert.equal(readdirSync(join(user.data, 'app.corvane.Maps', 'relief-cache', 'tiles')).length, 5, 'finished tiles are kept on disk');

  // Zoom 14, and outside England, come from the terrain tiles.
  assert.equal((await fetch(base + path('svf', tileAt(...AVEBURY, 14)))).status, 200);
  assert.equal((await fetch(base + path('hillshade', tileAt(...NEW_YORK_STATE, 16)))).status, 200);
  assert.ok(terrain.requests.length >= 2);
  // Zoom 17 is finer than the terrain tiles: made from the finest of them, whole.
  const fine = await fetch(base + path('svf', tileAt(...NEW_YORK_STATE, 17)));
  assert.equal(fine.status, 200);
  const fineImage = decodeWebp(Buffer.from(await fine.arrayBuffer()));
  for (let p = 3; p < fineImage.data.length; p += 4) assert.equal(fineImage.data[p], 255, 'zoom 17 is whole');
  // Where the terrain has no tile: empty.
  const empty = await fetch(base + path('svf', farOut));
  assert.equal(empty.status, 204);
  assert.equal(empty.headers.get('cache-control'), 'max-age=300', 'an empty tile is asked again after a while');

  // A WCS error document and nothing to fill in from: an error answer, and the server carries on.
  const failed = await fetch(base + path('svf', east));
  assert.equal(failed.status, 502);
  assert.equal(failed.headers.get('cache-control'), 'no-store', 'a failure is never kept');

  for (const bad of ['/pro/svf/18/1/1.webp', '/pro/svf/13/1/1.webp', '/pro/openness/16/1/1.webp',
    '/pro/svf/16/65536/1.webp', '/pro/svf/16/a/b.webp', '/pro/svf/16/1/1.png', '/pro/svf/16/01/1.webp',
    '/pro/svf/16/-0/1.webp']) {
    assert.equal((await fetch(base + bad)).status, 404, bad);
  }
  for (const service of ['/geocode?q=avebury', '/highdetail/catalogue.json', '/resolve?url=x']) {
    assert.equal((await fetch(base + service)).status, 404, service);
  }
  assert.equal((await fetch(base + '/index.html')).status, 200);
  assert.equal(child.exitCode, null, output());
});

test('--serve: a hung elevation server costs a tile its deadline, not minutes, and other tiles carry on', { skip: !existsSync(corvaneBin()) && 'no test build' }, async (t) => {
  const hung = tileAt(...NEW_YORK_STATE, 16);
  const parent = `/15/${hung.x >> 1}/${hung.y >> 1}.webp`;  // the terrain tile under it never answers
  const terrain = await fakeTerrain(t, { stall: (z, x, y) => `/${z}/${x}/${y}.webp` === parent });
  const user = freshUser(t);
  // The shipped deadline is a few seconds; test builds wait for their slow fakes unless told.
  const { base, output, child } = await serve(t, user, { CORVANE_TEST_RELIEF_DEADLINE_MS: '3000' });

  // Other ground, asked again as the map would while its slow fake tiles are still being made.
  const elsewhereTile = async () => {
    for (let attempt = 0; ; attempt++) {
      const answer = await fetch(base + path('svf', tileAt(-76.2, 42.1, 16)));
      if (answer.status !== 504 || attempt >= 20) return answer;
    }
  };
  const [stalled, again, elsewhere] = await Promise.all([
    fetch(base + path('svf', hung)), fetch(base + path('hillshade', hung)), elsewhereTile()]);
  assert.equal(stalled.status, 504, 'an error once the deadline passes');
  assert.equal(again.status, 504);
  assert.equal(elsewhere.status, 200, 'tiles on other ground are not held up');
  assert.equal(terrain.requests.filter((r) => r.path === parent).length, 1, 'the hung tile is asked for once');
  assert.equal(child.exitCode, null, output());
});
