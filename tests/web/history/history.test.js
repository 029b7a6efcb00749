// The historic map pack without a renderer: the index and tile checks, the snapshot comparison,
// and what the pack registers and offers for each kind of build, over the real layer registry.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { loadPage } from '../page-env.js';

const testConfig = JSON.parse(readFileSync(new URL('../../fixtures/config.test.json', import.meta.url), 'utf8'));
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
const plain = (value) => JSON.parse(JSON.stringify(value));
const LANGS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];
const ID = 'us-htmc-berlin-hancock-1944';
const SOURCE = `${ID}-v1-3cd50e02332b`;
const ours = (wrapped) => wrapped.find((w) => w.id === SOURCE);

// Two tiles: one zoom-10 tile and one zoom-16 tile inside it.
const TILES = { '10/303/377.png': Buffer.from('first tile bytes'), '16/19425/24172.png': Buffer.from('second') };
const BOUNDS = { '10/303/377.png': [-73.477, 42.553, -73.125, 42.811], '16/19425/24172.png': [-73.306, 42.625, -73.300, 42.629] };

function packData({ indexText } = {}) {
  const index = {};
  for (const [key, bytes] of Object.entries(TILES)) {
    index[key] = { bytes: bytes.length, sha256: sha(bytes), bounds: BOUNDS[key], validPixelFraction: 1 };
  }
  const text = JSON.stringify(index);
  return {
    manifest: { schemaVersion: 1, id: ID, version: 'v1-3cd50e02332b', minzoom: 10, maxzoom: 16, tileIndexSha256: sha(text),
      attribution: 'Historical maps: U.S. Geological Survey; Hancock also credits Corps of Engineers and Massachusetts.' },
    entry: { id: ID, name: 'Berlin–Hancock historical topo · 1944', country: 'United States', bounds: [-73.37, 42.5, -73.25, 42.75],
      kind: 'raster', offline: true, source: { type: 'raster', tiles: ['/x/{z}/{x}/{y}.png'], tileSize: 256 }, minzoom: 10,
      maxzoom: 19, nativeMaxzoom: 16, attribution: 'Historical maps: U.S. Geological Survey', licence: 'USGS public domain',
      remoteAsset: ID, defaultOn: false, snapshot: 'v1-3cd50e02332b' },
    confidence: { schemaVersion: 1, policy: 'Source failures are unavailable, not no-survey.' },
    indexText: indexText === undefined ? text : indexText(text),
  };
}

/** The page up to the pack: real registry and pack, a stand-in map and tile scheme. */
async function loadPack({ production = false, historyOrigin = 'http://127.0.0.1:27821', live, data = packData() } = {}) {
  const wrapped = [];
  const warnings = [];
  const window = loadPage([
    ...LANGS.map((l) => `i18n/${l}.js`), 'i18n/i18n.js', 'core/api.js', 'map/catalogue-street.js', 'map/catalogue.js',
    'layers/strings-layers.js', 'layers/layers-rules.js', 'layers/layers-packs.js', 'layers/layers-popups.js', 'layers/layers-export.js', 'layers/layers.js',
    'history/strings-history.js', 'history/history-verify.js', 'history/history-pack.js',
  ], {
    before(w) {
      w.CORVANE = Object.assign({}, testConfig.page, { production, api: testConfig.origins.api, origins: testConfig.origins, historyOrigin });
      w.fetch = () => Promise.resolve(new w.Response('', { status: 404 }));
      w.CV = { map: { isStyleLoaded: () => false, getLayer: () => undefined, getSource: () => undefined, on() {}, off() {}, once() {} } };
      w.CVOffline = { wrap: (id, template, raster, inside, options) => { wrapped.push({ id, template, options }); return `cvc://${id}/{z}/{x}/{y}`; } };
      w.CVHistoryData = data;
      if (live) w.CV_LAYER_ASSETS_LIVE = live;
      w.console.warn = (...args) => warnings.push(args.join(' '));
    },
  });
  const ready = await window.CV.history.ready;
  return { window, ready, wrapped, warnings, history: window.CV.history };
}

test('the index: its digest admits the pack; one changed character keeps it out', async () => {
  const good = await loadPack();
  assert.equal(good.ready, true);
  assert.equal(good.history.available, true, 'a development build with a local origin offers it');
  const d = good.window.CV.layers.registry.find((p) => p.id === ID);
  assert.equal(d.remoteAsset, undefined, 'no live-table entry needed on the local origin');
  assert.equal(d.note, good.window.CVUtil.t('history.note'));
  assert.deepEqual(plain(d.source.tiles), [`cvc://${SOURCE}/{z}/{x}/{y}`]);
  assert.equal(ours(good.wrapped).template, `http://127.0.0.1:27821/layers/${ID}/v1-3cd50e02332b/{z}/{x}/{y}.png`);
  assert.equal(ours(good.wrapped).options.indexed, true);

  const bad = await loadPack({ data: packData({ indexText: (text) => text.replace('"bytes":16', '"bytes":17') }) });
  assert.equal(bad.ready, false);
  assert.equal(bad.history.available, false);
  assert.deepEqual(plain(bad.history.selected([ID])), []);
  assert.equal(bad.window.CV.layers.registry.some((p) => p.id === ID), false, 'not registered');
  assert.ok(bad.warnings.some((w) => w.includes('History unavailable') && w.includes('History index integrity failure')));
});

test('offered only when published: production hides it unless the live table names it', async () => {
  const cases = [
    [{ production: true }, false],
    [{ production: true, live: { [ID]: true } }, true],
    [{ production: false, historyOrigin: 'https://tiles.example' }, false],
    [{ production: false, historyOrigin: 'http://localhost:9000' }, true],
  ];
  for (const [options, offered] of cases) {
    const { history, window } = await loadPack(options);
    assert.equal(history.available, offered, JSON.stringify(options));
    assert.equal(window.CV.layers.registry.some((p) => p.id === ID), true, 'registered either way');
    assert.equal(history.selected([ID]).length, offered ? 1 : 0);
  }
  // Without a history origin of its own the service API's origin serves the tiles.
  const { wrapped } = await loadPack({ historyOrigin: null });
  assert.equal(ours(wrapped).template, `${testConfig.origins.api}/layers/${ID}/v1-3cd50e02332b/{z}/{x}/{y}.png`);
});

test('tiles: listed, of the listed length and digest, or refused', async () => {
  const { wrapped, history } = await loadPack();
  const { verifyTile, hasTile } = ours(wrapped).options;
  assert.equal(hasTile(10, 303, 377), true);
  assert.equal(hasTile(10, 303, 378), false, 'unlisted: the scheme answers it empty without a request');
  await verifyTile(new Uint8Array(TILES['10/303/377.png']).buffer, 10, 303, 377);
  const refused = [
    ['one byte changed', Buffer.from('first tile bytez'), [10, 303, 377]],
    ['one byte more', Buffer.from('first tile bytes!'), [10, 303, 377]],
    ['not listed', TILES['10/303/377.png'], [10, 303, 378]],
  ];
  for (const [name, bytes, [z, x, y]] of refused) {
    await assert.rejects(verifyTile(new Uint8Array(bytes).buffer, z, x, y), { message: 'History tile integrity failure' }, name);
  }
  assert.equal(history.sourceId, SOURCE);
});

test('snapshots: field order does not matter, another version or index does', async () => {
  const { history, wrapped } = await loadPack();
  const snap = history.snapshot();
  assert.deepEqual(plain(Object.keys(snap).sort()), ['index', 'manifest', 'sourceConfidence', 'tileIndexSha256']);
  snap.manifest.id = 'changed';
  assert.equal(history.snapshot().manifest.id, ID, 'each snapshot is a fresh copy');

  const reordered = history.snapshot();
  reordered.manifest = Object.fromEntries(Object.entries(reordered.manifest).reverse());
  const jobs = history.jobs([-73.31, 42.62, -73.30, 42.63], [plain(reordered)]);
  assert.deepEqual(plain(jobs).map((j) => `${j.src}/${j.z}/${j.x}/${j.y}`), [`${SOURCE}/10/303/377`, `${SOURCE}/16/19425/24172`]);
  assert.equal(wrapped.at(-1).id, SOURCE, 'the snapshot registers its tile source');
  // Overlap is strict: an area that only touches the zoom-16 tile's west edge leaves it out.
  assert.deepEqual(plain(history.jobs([-73.31, 42.62, -73.306, 42.63], [history.snapshot()])).map((j) => j.z), [10]);

  const message = 'History snapshot integrity failure or unsupported version; remove and save the area again';
  const changed = [
    (s) => { s.manifest.version = 'v2'; },
    (s) => { s.index['16/19425/24172.png'].bytes += 1; },
    (s) => { s.sourceConfidence.policy = 'other'; },
    (s) => { s.tileIndexSha256 = '0'.repeat(64); },
    (s) => { delete s.index; },
  ];
  for (const change of changed) {
    const s = history.snapshot();
    change(s);
    assert.throws(() => history.jobs([-74, 42, -73, 43], [s]), { message }, change.toString());
  }
  const unverified = await loadPack({ data: packData({ indexText: (text) => text + ' ' }) });
  assert.throws(() => unverified.history.jobs([-74, 42, -73, 43], [snap]), { message });
});

test('a build without the scanned sheets publishes no pack and registers nothing', async () => {
  const window = loadPage([
    ...LANGS.map((l) => `i18n/${l}.js`), 'i18n/i18n.js', 'core/api.js', 'map/catalogue-street.js', 'map/catalogue.js',
    'layers/strings-layers.js', 'layers/layers-rules.js', 'layers/layers-packs.js', 'layers/layers-popups.js', 'layers/layers-export.js', 'layers/layers.js',
    'history/history-pack-data.js', 'history/strings-history.js', 'history/history-verify.js', 'history/history-pack.js',
  ], {
    before(w) {
      w.CORVANE = Object.assign({}, testConfig.page, { api: testConfig.origins.api, origins: testConfig.origins });
      w.fetch = () => Promise.resolve(new w.Response('', { status: 404 }));
      w.CV = { map: { isStyleLoaded: () => false, getLayer: () => undefined, getSource: () => undefined, on() {}, off() {}, once() {} } };
      w.CVOffline = { wrap: () => 'cvc://x/{z}/{x}/{y}' };
    },
  });
  assert.equal(window.CV.history, undefined);
  assert.equal(window.CV.layers.registry.some((p) => p.id === ID), false);
});
