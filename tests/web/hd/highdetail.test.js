// High-detail terrain: which sets are offered, what the service's catalogue changes, the
// survey note's numbers and dates, the selector's families, provenance and the offline views.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const plain = (v) => JSON.parse(JSON.stringify(v));
const FLAGS = { highDetailEA: true, highDetailNRW: true, highDetailScotland: true, highDetailVT: true, highDetailNI: false };
const raster = (id, bounds, dates = '2023-01-22 – 2023-01-22', resolution = 0.5) => ({
  id, dates, survey_start: '2023-01-22', survey_end: '2023-01-22', resolution, bounds,
});
const FOOTPRINTS = {
  ea50: [raster('e50', [-2.5, 50.68, -2.44, 50.71])],
  ea25: [raster('e25', [-2.48, 50.69, -2.46, 50.7], '20100317 – 20100318', 0.25)],
  nrw25: [raster('w', [-3.2, 51.48, -3.15, 51.5])],
  scot1: [raster('s', [-4, 56, -3.9, 56.1], '2012-03-01 – 2012-04-01', 1.0000026)],
  vt2026: [raster('v', [-80.44, 37.2, -80.43, 37.21], '2026-04-02 – 2026-04-02', 0.1)],
  ni2012: [raster('n', [-6, 54, -5.9, 54.1])],
};

/** A map stand-in: enough of the renderer for the selector, its layers and the notes. */
function fakeMap(center = { lng: -2.47, lat: 50.695 }) {
  const layers = new Map(), sources = new Map(), handlers = {};
  return {
    layers, sources, center,
    addControl(control) { this.control = control.onAdd(); },
    isStyleLoaded: () => true,
    once() {}, on(type, fn) { (handlers[type] = handlers[type] || []).push(fn); },
    getCenter() { return this.center; },
    getBounds() { return { getWest: () => -2.5, getSouth: () => 50.68, getEast: () => -2.45, getNorth: () => 50.7 }; },
    getSource: (id) => sources.get(id), addSource: (id, s) => sources.set(id, s),
    getLayer: (id) => layers.get(id), addLayer: (l, before) => layers.set(l.id, { ...l, before }),
    setLayoutProperty: (id, k, v) => { layers.get(id).layout[k] = v; },
    setPaintProperty: (id, k, v) => { layers.get(id).paint[k] = v; },
  };
}

function page({ footprints = FOOTPRINTS, catalogue = null, stored = null } = {}) {
  const window = loadPage(['i18n/en-GB.js', 'i18n/i18n.js', 'hd/highdetail-data.js', 'hd/highdetail-i18n.js',
    'hd/highdetail.js'], {
    html: '<p id="viewNote"></p>',
    before(w) {
      w.CV_HD_RASTERS = footprints;
      w.CORVANE = { ...FLAGS };
      if (stored) w.localStorage.setItem('cv.hd.catalogue.v1', JSON.stringify(stored));
      w.fetch = async () => (catalogue ? new w.Response(JSON.stringify(catalogue), { status: 200 }) : new w.Response('', { status: 503 }));
    },
  });
  return window;
}

async function attached(window, map = fakeMap()) {
  let applied = 0;
  const controller = window.CVHighDetail.attach({
    map, config: window.CORVANE, origin: 'http://api.test', wrap: (id, tpl) => `cvc://${id}/{z}/{x}/{y}|${tpl}`,
    apply: () => { applied++; if (controller) controller.sync(true, 0.85); },
  });
  return { controller, map, applied: () => applied };
}

test('sets are offered only with their flag, a cleared licence and footprints; the shipped build offers none', (t) => {
  const window = page();
  t.after(() => window.happyDOM.close());
  assert.deepEqual(plain(window.CVHighDetail.available(window.CORVANE).map(([id]) => id)), ['ea50', 'ea25', 'nrw25', 'scot1', 'vt2026']);
  const shipped = page({ footprints: {} });
  t.after(() => shipped.happyDOM.close());
  assert.deepEqual(plain(shipped.CVHighDetail.available(shipped.CORVANE)), []);
  assert.equal(shipped.CVHighDetail.attach({ map: fakeMap(), config: shipped.CORVANE, origin: '' }), null);
  assert.equal(shipped.document.getElementById('highDetail'), null, 'no selector without a set');
});

test('the catalogue narrows or moves footprints, and only a good one does', async (t) => {
  const rows = [['2024-02-01', '2024-02-03', -2.49, 50.69, -2.47, 50.7], ['bad'], ['a', 'b', 1, 2, 3, NaN]];
  const cases = [
    ['only the English sets', { v: 1, sources: { ea50: { res: 0.5, r: rows }, ea25: { res: 0.25, r: rows } } }, ['ea50', 'ea25']],
    ['an unknown version', { v: 2, sources: {} }, ['ea50', 'ea25', 'nrw25', 'scot1', 'vt2026']],
    ['ea25 with only malformed rows', { v: 1, sources: { ea50: {}, ea25: { res: 0.25, r: [['x']] }, nrw25: { r: 'no' }, vt2026: null } },
      ['ea50', 'nrw25', 'vt2026']],
  ];
  for (const [what, catalogue, offered] of cases) {
    const window = page({ catalogue });
    t.after(() => window.happyDOM.close());
    const { map } = await attached(window);
    await waitFor(() => map.sources.size > 0);
    assert.deepEqual(plain(window.CVHighDetail.available().map(([id]) => id)), offered, what);
    const options = [...window.document.querySelectorAll('#highDetail option')].map((o) => o.value);
    assert.deepEqual(options, ['', ...new Set(offered.map((id) => (id.startsWith('ea') ? 'ea' : id)))], what);
  }
  // A catalogue row becomes a raster with its own quality remark; the stored copy serves when the service fails.
  const window = page({ stored: cases[0][1] });
  t.after(() => window.happyDOM.close());
  const { map } = await attached(window);
  await waitFor(() => map.sources.size > 0);
  const [[, ea50]] = window.CVHighDetail.available();
  assert.deepEqual(plain(ea50.rasters), [{
    dates: '2024-02-01 – 2024-02-03', survey_start: '2024-02-01', survey_end: '2024-02-03', resolution: 0.5,
    bounds: [-2.49, 50.69, -2.47, 50.7],
    quality: 'Survey DTMs can contain interpolated facets and removed buildings, including recent surveys; nodata edges are transparent.',
  }]);
});

async function waitFor(check) {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((r) => setTimeout(r, 5));
  assert.ok(check());
}

test('the selector shows a family, its notes, provenance and offline views; a reset returns to the default', async (t) => {
  const window = page();
  t.after(() => window.happyDOM.close());
  const { controller, map } = await attached(window);
  await waitFor(() => map.sources.size === 5);
  const HD = window.CVHighDetail;
  const layer = map.layers.get('hd-ea25-v1');
  assert.equal(layer.before, undefined);
  assert.equal(map.sources.get('hd-ea25-v1').tiles[0], 'cvc://hd-ea25-v1/{z}/{x}/{y}|http://api.test/highdetail/ea25/{z}/{x}/{y}.webp');
  assert.deepEqual(plain(map.sources.get('hd-ea25-v1').bounds), [-2.48, 50.69, -2.46, 50.7]);
  assert.match(map.sources.get('hd-ea50-v1').attribution, /^© Environment Agency .* <a href="https:\/\/www\.nationalarchives[^"]+" target="_blank" rel="noopener">Licence<\/a> Welsh territorial mask/);

  const select = window.document.getElementById('highDetail');
  select.value = 'ea';
  select.dispatchEvent(new window.Event('change'));
  assert.equal(HD.selected(), 'ea');
  assert.equal(controller.active(), true);
  assert.equal(map.layers.get('hd-ea50-v1').layout.visibility, 'visible');
  assert.equal(map.layers.get('hd-nrw25-v1').layout.visibility, 'none');
  const note = window.document.getElementById('highDetailNote');
  assert.equal(note.hidden, false);
  // The 25 cm survey's dates are not days and stay as written; the 50 cm survey's are formatted.
  assert.equal(note.textContent, '50 cm · survey 22/01/2023 – 22/01/2023; 25 cm · survey 20100317 – 20100318 ' +
    'Survey envelopes only: gaps stay transparent, no 1 m replacement.');
  const status = map.control;
  assert.equal(status.id, 'highDetailStatus');
  assert.equal(status.textContent, '50 cm · 22/01/2023 – 22/01/2023; 25 cm · 20100317 – 20100318 · patchy coverage, possible interpolated facets');
  // French sets the semicolons between surveys off with a narrow no-break space.
  window.CVI18n.set('fr');
  assert.match(note.textContent, /^50 cm · levé 22\/01\/2023 – 22\/01\/2023\u202f; 25 cm · levé 20100317/);
  assert.match(status.textContent, /22\/01\/2023\u202f; 25 cm/);
  window.CVI18n.set('en-GB');
  controller.sync(false, 0.5);
  assert.equal(status.hidden, true, 'LiDAR off hides the status');
  assert.equal(note.hidden, false, 'the note under the selector stays');
  assert.equal(map.layers.get('hd-ea50-v1').layout.visibility, 'none');

  assert.deepEqual(plain(HD.offlineViews()), ['hd:ea50', 'hd:ea25']);
  assert.deepEqual(plain(HD.offlineSpecs(['hd:ea25', 'detail']).map((s) => [s.id, s.maxzoom])), [['hd-ea25-v1', 19]]);
  const [prov] = plain(HD.provenance([-2.46, 50.7, -2.4, 50.8]));
  assert.equal(prov.id, 'ea50');
  assert.equal(prov.modified, 'Hillshade derived by Corvane; no endorsement');
  assert.deepEqual(plain(HD.provenance([-2.46, 50.7, -2.4, 50.8]))[1].rasters.map((r) => r.id), ['e25'], 'a shared edge touches');

  map.center = { lng: 0, lat: 0 };
  controller.sync(true, 0.5);
  assert.match(note.textContent, /^No baked survey at the map centre\. Survey envelopes only/);

  controller.reset();
  assert.equal(select.value, '');
  assert.equal(HD.selected(), '');
  assert.equal(note.hidden, true);
  assert.deepEqual(plain(HD.provenance()), []);
  // A resolution a hair above a metre reads as 100 cm.
  map.center = { lng: -3.95, lat: 56.05 };
  select.value = 'scot1';
  select.dispatchEvent(new window.Event('change'));
  assert.match(note.textContent, /^100 cm · survey 01\/03\/2012 – 01\/04\/2012 Survey envelopes/);
});
