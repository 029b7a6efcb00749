// The tile scheme's pure logic: template resolution, the cheap tests that run
// before storage or network, the availability table, IGN no-data detection
// and the street template discovery.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

// Values made in the page's realm, compared as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));

const OFFLINE = ['tiles/offline-store.js', 'tiles/offline-fetch.js', 'tiles/offline-pixels.js', 'tiles/offline.js'];

function page({ before } = {}) {
  const window = loadPage(OFFLINE, {
    before(w) {
      w.CORVANE = { origins: { street: 'http://street.test' } };
      w.CV_OUTLINES = { box: [[10, 40, 12, 40, 12, 42, 10, 42]] };
      if (before) before(w);
    },
  });
  return { window, internal: window.CVUtil.module('CVOffline').parts };
}

test('templates resolve their first placeholders, with the tile extent in shortest form', async (t) => {
  const { window, internal } = page();
  t.after(() => window.happyDOM.close());
  const { wrap } = window.CVOffline;
  assert.equal(wrap('plain', 'http://p/{z}/{y}/{x}.png?again={z}'), 'cvc://plain/{z}/{x}/{y}');
  assert.equal(await internal.resolveTileUrl('plain', 10, 550, 355), 'http://p/10/355/550.png?again={z}');
  wrap('wms', 'http://w/wms?BBOX={bbox-epsg-3857}&X=$&');
  assert.equal(await internal.resolveTileUrl('wms', 0, 0, 0),
    'http://w/wms?BBOX=-20037508.342789244,-20037508.342789244,20037508.342789244,20037508.342789244&X=$&');
  assert.equal(await internal.resolveTileUrl('wms', 1, 1, 0), 'http://w/wms?BBOX=0,0,20037508.342789244,20037508.342789244&X=$&');
  assert.equal(await internal.resolveTileUrl('wms', 3, 2, 5),
    'http://w/wms?BBOX=-10018754.171394622,-10018754.171394624,-5009377.085697311,-5009377.085697312&X=$&');
  for (const [n, text] of [[1e-7, '0.0000001'], [-2.5e-9, '-0.0000000025'], [1e21, '1000000000000000000000'], [0.1 + 0.2, '0.30000000000000004']]) {
    assert.equal(internal.shortestNumber(n), text);
  }
  wrap('later', async () => 'http://l/{z}-{x}-{y}');
  assert.equal(await internal.resolveTileUrl('later', 4, 5, 6), 'http://l/4-5-6');
  wrap('broken', () => Promise.reject(new Error('no template')));
  await assert.rejects(internal.resolveTileUrl('broken', 1, 0, 0), /no template/);
});

test('tiles that cannot hold data are answered empty before any storage read or request', async (t) => {
  const { window, internal } = page();
  t.after(() => window.happyDOM.close());
  const touched = [];
  internal.readSavedTile = async (key) => { touched.push(`read ${key}`); return null; };
  window.fetch = async (url) => { touched.push(`fetch ${url}`); return new window.Response('', { status: 500 }); };
  const { wrap } = window.CVOffline;
  const insideCalls = [];
  wrap('cov', 'http://p/{z}/{x}/{y}', true, null, { coverage: (z, x) => x === 1 });
  wrap('idx', 'http://p/{z}/{x}/{y}', true, null, { indexed: true, hasTile: (z, x) => x === 1 });
  wrap('clip', 'http://p/{z}/{x}/{y}', true, null, { clip: 'box' });
  wrap('centre', 'http://p/{z}/{x}/{y}', true, (lng, lat, z, x, y) => { insideCalls.push([lng, lat, z, x, y]); return lng > 0; });
  const cases = [
    ['cov', 4, 0, 5], ['idx', 4, 0, 5],
    ['clip', 8, 0, 0], // far from the outline's box
    ['clip', 8, 137, 96], // east of the box (lng 10..12, lat 40..42)
    ['centre', 2, 1, 1],
  ];
  for (const [id, z, x, y] of cases) {
    const bytes = await internal.loadTile(id, z, x, y, null);
    assert.equal(bytes.byteLength, 0, `${id}/${z}/${x}/${y}`);
  }
  assert.deepEqual(touched, []);
  const [lng, lat, ...tile] = insideCalls[0];
  assert.equal(lng, -45);
  assert.ok(Math.abs(lat - 40.9799) < 1e-4, `centre latitude ${lat}`);
  assert.deepEqual(tile, [2, 1, 1]);
  // Tiles that pass every test go on to the store and the provider.
  for (const [id, z, x, y] of [['cov', 4, 1, 5], ['idx', 4, 1, 5], ['clip', 8, 135, 96], ['centre', 2, 2, 1]]) {
    await assert.rejects(internal.loadTile(id, z, x, y, null), new RegExp(`${id} tile`));
  }
  for (const key of ['cov/4/1/5', 'idx/4/1/5', 'clip/8/135/96', 'centre/2/2/1']) assert.ok(touched.includes(`read ${key}`), key);
  assert.equal(touched.filter((s) => s.startsWith('fetch')).length, 4);
});

test('unregistered sources and offline misses fail "offline: tile not saved"', async (t) => {
  const { window, internal } = page();
  t.after(() => window.happyDOM.close());
  internal.readSavedTile = async () => null;
  let fetched = 0;
  window.fetch = async () => { fetched++; throw new Error('no network'); };
  await assert.rejects(internal.handleTileRequest({ url: 'cvc://nobody/3/1/2' }, new AbortController()), { message: 'offline: tile not saved' });
  Object.defineProperty(window.navigator, 'onLine', { get: () => false, configurable: true });
  window.CVOffline.wrap('ign', 'http://ign/{z}/{x}/{y}', true, null, { availability: 'ign-wmts' });
  await assert.rejects(internal.loadTile('ign', 12, 2000, 1400, null), { message: 'offline: tile not saved' });
  assert.equal(fetched, 0);
  assert.deepEqual(plain(window.CVOffline.terrainAvailability().map((e) => e.state)), ['error']);
});

test('the availability table keeps the latest 512 unavailable tiles and announces every state', async (t) => {
  const { window, internal } = page();
  t.after(() => window.happyDOM.close());
  const events = [];
  window.addEventListener('cv-terrain-availability', (e) => events.push(e.detail));
  for (let i = 0; i < 513; i++) internal.recordAvailability('fr-hd', 14, 8000 + i, 5600, i % 2 ? 'error' : 'no-data');
  const table = window.CVOffline.terrainAvailability();
  assert.equal(table.length, 512);
  assert.equal(table[0].x, 8001);
  assert.equal(table.at(-1).x, 8512);
  assert.deepEqual(plain(events[0]), { source: 'fr-hd', z: 14, x: 8000, y: 5600, state: 'no-data' });
  assert.equal(events.length, 513);
  // Bounds are the tile's own, and handed out as copies.
  const [w, s, e, n] = table[0].bounds;
  assert.ok(Math.abs(w - (8001 / 16384 * 360 - 180)) < 1e-12 && e > w && n > s);
  table[0].bounds[0] = 999;
  assert.notEqual(window.CVOffline.terrainAvailability()[0].bounds[0], 999);
  internal.recordAvailability('fr-hd', 14, 8001, 5600, 'available');
  assert.equal(window.CVOffline.terrainAvailability().length, 511);
  assert.equal(events.at(-1).state, 'available');
});

const REPORT = '<ExceptionReport xmlns="http://www.opengis.net/ows/1.1"><Exception exceptionCode="Not Found" >No data found</Exception></ExceptionReport>';

test('only the exact IGN exception report in a short XML 404 means "no data"', async (t) => {
  const { window, internal } = page();
  t.after(() => window.happyDOM.close());
  const respond = (body, status = 404, type = 'application/xml') =>
    new window.Response(body, { status, headers: { 'content-type': type } });
  const err = await internal.detectIgnNoData(respond(`\n  ${REPORT}\n`), 'fr-hd', 14, 8300, 5900);
  assert.equal(err.message, 'fr-hd tile 404: IGN No data found (14/8300/5900)');
  assert.deepEqual(plain({ code: err.code, source: err.source, z: err.z, x: err.x, y: err.y, status: err.status }),
    { code: 'IGN_NO_DATA', source: 'fr-hd', z: 14, x: 8300, y: 5900, status: 404 });
  assert.deepEqual(plain(window.CVOffline.terrainAvailability().map((e) => e.state)), ['no-data']);
  assert.ok(await internal.detectIgnNoData(respond(REPORT, 404, 'Text/XML; charset=UTF-8'), 'fr-hd', 1, 0, 0));
  const nothing = [
    [REPORT, 500, 'application/xml'],
    [REPORT, 404, 'text/html'],
    [REPORT, 404, 'application/xmlish'],
    [REPORT.replace('" >', '">'), 404, 'application/xml'],
    [REPORT.replace('No data found', 'Internal error'), 404, 'application/xml'],
    [REPORT + ' '.repeat(400) + '<!-- -->', 404, 'application/xml'],
    [REPORT.replace('<Exception ', ' <Exception '), 404, 'application/xml'],
  ];
  for (const [body, status, type] of nothing) {
    assert.equal(await internal.detectIgnNoData(respond(body, status, type), 'fr-hd', 1, 0, 0), null, `${status} ${type} ${body.slice(0, 60)}`);
  }
  assert.equal(window.CVOffline.terrainAvailability().length, 2);
});

test('the street template is discovered once, kept in storage, and read back when the document is unreachable', async (t) => {
  const calls = [];
  let serve = true;
  const { window, internal } = page({
    before(w) {
      w.fetch = async (url) => {
        calls.push(String(url));
        if (!serve) throw new TypeError('Failed to fetch');
        return new w.Response(JSON.stringify({ tiles: ['https://street.test/planet/v1/{z}/{x}/{y}.pbf'] }), { status: 200 });
      };
    },
  });
  t.after(() => window.happyDOM.close());
  const [a, b] = await Promise.all([internal.streetTemplateProvider(), internal.streetTemplateProvider()]);
  assert.equal(a, 'https://street.test/planet/v1/{z}/{x}/{y}.pbf');
  assert.equal(b, a);
  assert.deepEqual(calls, ['http://street.test/planet']);
  assert.equal(window.localStorage.getItem('cv.ofm.tpl'), a);
  assert.equal(await internal.resolveTileUrl('ofm', 14, 8100, 5400), 'https://street.test/planet/v1/14/8100/5400.pbf');

  // A fresh page load that cannot reach the document uses the stored template.
  const second = page({ before(w) { w.localStorage.setItem('cv.ofm.tpl', a); w.fetch = async () => { throw new TypeError('offline'); }; } });
  t.after(() => second.window.happyDOM.close());
  assert.equal(await second.internal.streetTemplateProvider(), a);

  // With neither, the base map fails, and the next request tries again.
  serve = false;
  const third = page({ before(w) { w.fetch = async () => { if (!serve) throw new TypeError('offline'); return new w.Response('{"tiles":["https://s/{z}/{x}/{y}"]}'); }; } });
  t.after(() => third.window.happyDOM.close());
  third.internal.readSavedTile = async () => null;
  await assert.rejects(third.internal.loadTile('ofm', 3, 1, 1, null), { message: 'base map unavailable offline' });
  serve = true;
  assert.equal(await third.internal.streetTemplateProvider(), 'https://s/{z}/{x}/{y}');
});

test('tile records are the same record by revision, else by their bytes', async (t) => {
  const { window, internal } = page();
  t.after(() => window.happyDOM.close());
  const buf = (...b) => new Uint8Array(b).buffer;
  const shared = buf(1, 2);
  const cases = [
    [null, null, true],
    [null, { d: shared }, false],
    [{ revision: '1-2-3-4', d: shared }, { revision: '1-2-3-4', d: buf(9) }, true],
    [{ revision: '1-2-3-4', d: shared }, { revision: '1-2-3-5', d: shared }, false],
    [{ revision: '1-2-3-4', d: shared }, { d: shared }, false],
    [{ d: shared }, { d: shared }, true],
    [{ d: buf(1, 2) }, { d: buf(1, 2) }, true],
    [{ d: buf(1, 2) }, { d: buf(1, 3) }, false],
    [{ d: buf(1, 2) }, { d: buf(1, 2, 3) }, false],
    [{ d: null }, { d: null }, true],
  ];
  for (const [a, b, same] of cases) {
    assert.equal(internal.sameRecord(a, b), same, `${JSON.stringify(a)} ~ ${JSON.stringify(b)}`);
    assert.equal(internal.sameRecord(b, a), same);
  }
  assert.match(internal.newRevision(), /^\d{1,10}-\d{1,10}-\d{1,10}-\d{1,10}$/);
});
