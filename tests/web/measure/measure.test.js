// The measuring tool: sums on the sphere, the distance and area texts at their
// boundaries, and the sheet driven by map clicks on a stand-in map.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';
import { fakeMap } from '../tool-map-fake.js';

const LANGS = ['i18n/en-GB.js', 'i18n/cy.js', 'i18n/fr.js', 'i18n/de.js', 'i18n/nl.js', 'i18n/es.js'];

function page({ languages = ['en-GB'], center } = {}) {
  let map;
  const window = loadPage([...LANGS, 'measure/strings-measure.js', 'i18n/i18n.js', 'measure/measure-geo.js', 'measure/measure.js'], {
    languages,
    before(w) {
      Object.defineProperty(w.navigator, 'language', { get: () => languages[0], configurable: true });
      map = fakeMap(w, { center });
      w.CV = { map };
    },
  });
  return { window, map, M: window.CVMeasure, CV: window.CV };
}

test('distance, bearing and area on the sphere', () => {
  const { M } = page();
  const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);
  // One degree of latitude on the mean radius.
  near(M.distance([0, 0], [0, 1]), 6371008.8 * Math.PI / 180, 1e-6, 'one degree');
  // 10 km apart over the 180° meridian, from either side.
  const step = 10000 / 111195.08;
  near(M.distance([180 - step / 2, 0], [-180 + step / 2, 0]), 10000, 1, 'over the meridian');
  near(M.distance([-180 + step / 2, 0], [180 - step / 2, 0]), 10000, 1, 'back over the meridian');
  near(M.bearing([0, 0], [0, 1]), 0, 1e-9, 'north');
  near(M.bearing([0, 0], [1, 0]), 90, 1e-9, 'east');
  near(M.bearing([0, 0], [0, -1]), 180, 1e-9, 'south');
  near(M.bearing([179.9, 0], [-179.9, 0]), 90, 1e-9, 'east over the meridian');
  near(M.bearing([0, 0], [-1, 0]), 270, 1e-9, 'west');
  // A 1 km square near the equator, clicked both ways round and across the 180° meridian.
  const d = 1000 / 111195.08;
  const square = [[0, 0], [d, 0], [d, d], [0, d]];
  near(M.area(square), 1e6, 1e6 * 1e-3, 'square');
  assert.equal(M.area(square), M.area([...square].reverse()));
  const over = square.map(([lon, lat]) => [lon + 180 - d / 2 > 180 ? lon - 180 - d / 2 : lon + 180 - d / 2, lat]);
  near(M.area(over), M.area(square), 1, 'square over the meridian');
  assert.equal(M.area(square.slice(0, 2)), 0);
  // A bow tie crosses itself; a square does not.
  assert.equal(M.selfCrossing([[0, 0], [d, d], [d, 0], [0, d]]), true);
  assert.equal(M.selfCrossing(square), false);
  assert.equal(M.selfCrossing(over), false);
});

test('distance and area texts at their unit boundaries', () => {
  const { M, window } = page();
  const cases = [
    [M.formatDistance(999.4, false), '999 m'],
    [M.formatDistance(999.6, false), '1.00 km'],
    [M.formatDistance(500, true), '500 m (1,640 ft)'],
    [M.formatDistance(2000, true), '2.00 km (1.24 mi)'],
    [M.formatArea(9999, false), '9,999 m²'],
    [M.formatArea(25000, false), '2.50 ha'],
    [M.formatArea(25000, true), '2.50 ha (6.18 acres)'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
  window.CVI18n.set('de');
  assert.equal(M.formatDistance(2000, false), '2,00 km');
});

test('imperial figures follow the device language and the lower 48 states, not the chosen language', () => {
  const us = page({ languages: ['en-US'] });
  assert.equal(us.CV.measure.formatDistance(500), '500 m (1,640 ft)');
  const gb = page();
  assert.equal(gb.CV.measure.formatDistance(500), '500 m');
  gb.window.inUSLower48 = () => true;
  assert.equal(gb.CV.measure.formatDistance(500), '500 m (1,640 ft)');
});

test('the sheet: points from clicks, closing near the first point, undo, clear and done', () => {
  const { window, map, CV } = page();
  const $ = (id) => window.document.getElementById(id);
  assert.equal(CV.measure.active(), false);
  assert.equal(CV.measure.start([-1.8, 51.4]), true);
  assert.equal(CV.measure.active(), true);
  assert.ok(window.document.body.classList.contains('measure-open'));
  assert.equal(map.doubleClickZoom.isEnabled(), false);
  assert.equal(window.document.activeElement, $('measureDone'));
  assert.equal($('measureUndo').disabled, false);
  assert.equal($('measureClose').disabled, true);

  // With two points a click within 16 px of the first adds a third point.
  map.clickAt(-1.79, 51.4);
  map.clickPx(map.project([-1.8, 51.4]).x, map.project([-1.8, 51.4]).y - 10);
  assert.equal(window.CVMeasure.state().points.length, 3);
  assert.equal(window.CVMeasure.state().closed, false);
  // With three, a click 15 px away closes the shape; one 17 px away would have added a point.
  const first = map.project([-1.8, 51.4]);
  map.clickPx(first.x - 17, first.y);
  assert.equal(window.CVMeasure.state().points.length, 4);
  map.clickPx(first.x - 9, first.y - 12);
  assert.equal(window.CVMeasure.state().closed, true);
  assert.match($('measureResult').textContent, /^Perimeter: .* · Area: /);
  assert.equal($('measureHint').textContent, 'Shape closed. Undo to change it, or Clear to start again.');
  const drawn = Array.from(map.sources.measure.data.features, (f) => f.properties.kind);
  assert.deepEqual(drawn, ['area', 'line', 'point', 'point', 'point', 'point']);
  // A click on a closed shape does nothing.
  map.clickAt(-1.7, 51.3);
  assert.equal(window.CVMeasure.state().points.length, 4);

  // Undo reopens with the points kept, a second Undo removes the last.
  $('measureUndo').click();
  assert.deepEqual([window.CVMeasure.state().points.length, window.CVMeasure.state().closed], [4, false]);
  assert.match($('measureResult').textContent, /^Distance: /);
  $('measureUndo').click();
  assert.equal(window.CVMeasure.state().points.length, 3);
  $('measureClose').click();
  assert.equal(window.CVMeasure.state().closed, true);
  $('measureClear').click();
  assert.deepEqual(JSON.parse(JSON.stringify(window.CVMeasure.state())), { points: [], closed: false });
  assert.equal($('measureUndo').disabled, true);

  // Escape ends measuring and restores double-click zoom; the source empties.
  $('measureDone').dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  assert.equal(CV.measure.active(), false);
  assert.equal(map.doubleClickZoom.isEnabled(), true);
  assert.equal(map.sources.measure.data.features.length, 0);
  assert.equal(CV.measure.back(), false);
});

test('double-click zoom stays as the first start found it', () => {
  const { map, CV } = page();
  map.doubleClickZoom.disable();
  CV.measure.start();
  CV.measure.start([0, 0]);
  CV.measure.back();
  assert.equal(map.doubleClickZoom.isEnabled(), false);
  map.doubleClickZoom.enable();
  CV.measure.start();
  CV.measure.start([1, 1]);
  CV.measure.back();
  assert.equal(map.doubleClickZoom.isEnabled(), true);
});

test('a shape that crosses itself gives its perimeter but no area', () => {
  const { window, map, CV } = page({ center: [0, 0] });
  CV.measure.start([0, 0]);
  for (const p of [[0.1, 0.1], [0.1, 0], [0, 0.1]]) map.clickAt(...p);
  window.document.getElementById('measureClose').click();
  const text = window.document.getElementById('measureResult').textContent;
  assert.match(text, /crosses itself/);
  assert.doesNotMatch(text, /Area/);
});

test('a path over the 180° meridian is drawn short', () => {
  const { map, CV } = page({ center: [180, 0] });
  CV.measure.start([179.99, 0]);
  map.fire('click', { point: { x: 0, y: 0 }, lngLat: { lng: 180.01, lat: 0 } });
  const line = map.sources.measure.data.features.find((f) => f.properties.kind === 'line');
  const [[a], [b]] = line.geometry.coordinates;
  assert.ok(Math.abs(b - a) < 0.1, `${a} → ${b}`);
});
