// The relief source catalogue: URL builders, the French strip rule, the area lookup,
// the satellite choice and the style handed to the renderer.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { validateStyleMin, createPropertyExpression, featureFilter, latest } from '@maplibre/maplibre-gl-style-spec';
import { loadPage } from '../page-env.js';

const testConfig = JSON.parse(readFileSync(new URL('../../fixtures/config.test.json', import.meta.url), 'utf8'));
const ORIGINS = testConfig.origins;
const TOKEN = 'A'.repeat(280) + 'b_c-d.e' + '0123456789';

/** Runs the catalogue with a CORVANE record made from the test configuration plus `overrides`. */
function loadCatalogue({ overrides = {}, before, url } = {}) {
  return loadPage(['core/api.js', 'map/catalogue-street.js', 'map/catalogue.js'], {
    url,
    before(window) {
      window.CORVANE = Object.assign({ api: ORIGINS.api, origins: ORIGINS }, testConfig.page, overrides);
      if (before) before(window);
    },
  });
}

// Page objects come from another realm; compare them as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));
const fill = (template, z, x, y) => template.replace('{z}', z).replace('{x}', x).replace('{y}', y);
const lon2x = (lng, z) => Math.floor((lng + 180) / 360 * 2 ** z);
const lat2y = (lat, z) => Math.floor((1 - Math.log(Math.tan(lat * Math.PI / 180) + 1 / Math.cos(lat * Math.PI / 180)) / Math.PI) / 2 * 2 ** z);
// The tile centre the tile scheme hands to `inside`.
const centre = (z, x, y) => [(x + 0.5) / 2 ** z * 360 - 180, Math.atan(Math.sinh(Math.PI - 2 * Math.PI * (y + 0.5) / 2 ** z)) * 180 / Math.PI];

describe('URL builders', () => {
  const { CVCatalogue: c } = loadCatalogue();

  test('WMTS, WMS and image-server templates', () => {
    assert.equal(c.wmts('https://h/wmts', 'L', 'PM'),
      'https://h/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=L&STYLE=normal&TILEMATRIXSET=PM' +
      '&TILEMATRIX={z}&TILEROW={y}&TILECOL={x}&FORMAT=image/png');
    assert.equal(c.wms('https://h/wms', '0'),
      'https://h/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=0&STYLES=&CRS=EPSG:3857' +
      '&BBOX={bbox-epsg-3857}&WIDTH=256&HEIGHT=256&FORMAT=image/png&TRANSPARENT=true');
    assert.ok(c.wms('https://h/wms?map=x', '0').startsWith('https://h/wms?map=x&SERVICE=WMS&'), 'a base with a query gets "&"');
    assert.equal(c.imageServer('https://h/IS', 'GrayscaleHillshade'),
      'https://h/IS/exportImage?bbox={bbox-epsg-3857}&bboxSR=3857&imageSR=3857&size=256,256&format=png&f=image' +
      '&renderingRule=%7B%22rasterFunction%22%3A%22GrayscaleHillshade%22%7D');
  });

  test('the United States rendering rule encodes the space as %20', () => {
    const usgs = c.national.find((entry) => entry.id === 'usgs').tiles[0];
    assert.ok(usgs.startsWith(ORIGINS.usgsElevation + '/arcgis/rest/services/3DEPElevation/ImageServer/exportImage?'));
    assert.ok(usgs.includes('&format=png32&'));
    assert.ok(usgs.endsWith('renderingRule=%7B%22rasterFunction%22%3A%22Hillshade%20Multidirectional%22%7D'), usgs);
  });

  test("Austria's template puts the row before the column", () => {
    const austria = c.national.find((entry) => entry.id === 'austria').tiles[0];
    assert.equal(fill(austria, 10, 550, 355), ORIGINS.basemapAt + '/basemap/bmapgelaende/grau/google3857/10/355/550.jpeg');
  });
});

describe('national list', () => {
  const { CVCatalogue: c, NATIONAL } = loadCatalogue();

  test('fifteen entries in layer order, zooms and hosts from the configuration', () => {
    assert.deepEqual(plain(NATIONAL.map((entry) => entry.id)), ['ea', 'fr-alti', 'fr-hd', 'fr-alti-nord', 'fr-hd-nord',
      'wallonia', 'austria', 'bavaria', 'nrw', 'saxony', 'swiss', 'czechia', 'norway', 'canada', 'usgs']);
    const zooms = Object.fromEntries(NATIONAL.map((entry) => [entry.id, [c.effectiveMinzoom(entry), entry.maxzoom || 19]]));
    assert.deepEqual(zooms, {
      ea: [5, 19], 'fr-alti': [6, 17], 'fr-hd': [10, 18], 'fr-alti-nord': [6, 17], 'fr-hd-nord': [10, 18],
      wallonia: [5, 19], austria: [5, 17], bavaria: [7, 19], nrw: [5, 19], saxony: [5, 19], swiss: [5, 18],
      czechia: [5, 19], norway: [5, 19], canada: [5, 19], usgs: [5, 19],
    });
    const origins = new Set(Object.values(ORIGINS));
    const hosts = new Set(NATIONAL.map((entry) => new URL(entry.tiles[0].replace(/\{[^}]+\}/g, '0')).origin));
    for (const host of hosts) assert.ok(origins.has(host), host + ' comes from the configuration');
    assert.equal(hosts.size, 12, 'both French layers share the IGN host');
    assert.equal(NATIONAL.find((entry) => entry.id === 'norway').offline, false);
    assert.ok(Object.isFrozen(NATIONAL) && Object.isFrozen(NATIONAL[0]));
  });

  test('north-France strip: a tile goes to the main or the north pair', () => {
    const entry = (id) => NATIONAL.find((n) => n.id === id);
    const cases = [
      // [what, z, point inside the tile, main pair takes it, north pair takes it]
      ['zoom 12, centre near 49.9° N 2.5° E', 12, [2.5, 49.9], false, true],
      ['zoom 10, centre near 49.7° with its south edge near 49.6°', 10, [2.5, 49.7], true, false],
      ['west of the strip, south edge north of 49.75°', 12, [1.5, 50.2], true, true],
    ];
    for (const [what, z, [lng, lat], main, north] of cases) {
      const x = lon2x(lng, z), y = lat2y(lat, z);
      const [clng, clat] = centre(z, x, y);
      for (const id of ['fr-alti', 'fr-hd']) assert.equal(entry(id).inside(clng, clat, z, x, y), main, what + ': ' + id);
      for (const id of ['fr-alti-nord', 'fr-hd-nord']) assert.equal(entry(id).inside(clng, clat, z, x, y), north, what + ': ' + id);
    }
    // The second case is the one the rule is about: centre south of 49.75, south edge below it too.
    const y10 = lat2y(49.7, 10);
    assert.ok(centre(10, lon2x(2.5, 10), y10)[1] < 49.75 && c.tileSouthEdge(10, y10) < 49.65);
  });

  test('strip edges are inclusive', () => {
    const rows = [[1.6, 49.75, true], [4.3, 50, true], [1.59, 50, false], [4.31, 50, false], [2.5, 49.7499, false]];
    for (const [lng, lat, inStrip] of rows) assert.equal(c.inNorthFranceStrip(lng, lat), inStrip, `${lng}, ${lat}`);
    assert.ok(Math.abs(c.tileSouthEdge(0, 0) + 85.0511287798) < 1e-9);
  });

  test('French coverage comes from the France tile index when it is loaded', () => {
    const calls = [];
    const { NATIONAL: withIndex } = loadCatalogue({
      before(window) { window.CVFranceCoverage = { intersects: (z, x, y) => { calls.push([z, x, y]); return x === 518; } }; },
    });
    const alti = withIndex.find((entry) => entry.id === 'fr-alti');
    assert.equal(alti.coverage(10, 518, 341), true);
    assert.equal(alti.coverage(10, 521, 341), false);
    assert.deepEqual(calls, [[10, 518, 341], [10, 521, 341]]);
    assert.equal(NATIONAL.find((entry) => entry.id === 'fr-hd').coverage(10, 521, 341), true, 'no index: ask the service');
  });
});

describe('enhanced-view areas and the area lookup', () => {
  // Stand-ins for the ring sets: the lower 48 end at 49° N here; the Canadian mosaic covers everything.
  const withRings = (window) => {
    window.inUSLower48 = (lng, lat) => lat < 49 && lng > -124 && lng < -67;
    window.inCanadaHRDEM = () => true;
    window.inNetherlands = () => true;
  };
  const { CVCatalogue: c, PRO_AREAS, PRO_VIEWS } = loadCatalogue({ before: withRings });

  test('areas and views in order', () => {
    assert.deepEqual(plain(PRO_VIEWS), ['hillshade', 'detail', 'slrm', 'svf', 'combined']);
    assert.deepEqual(plain(PRO_AREAS.map((area) => area.sfx)), ['', '-us', '-nl', '-nz', '-ca', '-dk', '-at']);
    assert.deepEqual(plain(PRO_AREAS.filter((area) => area.printCredit).map((area) => area.sfx)), ['', '-us']);
    assert.match(PRO_AREAS[3].credit, /\(CC BY 4\.0, corvane\.app\/licences\.html#nz\), enhanced by Corvane$/);
  });

  test('lookup', () => {
    const sfx = (lng, lat) => { const area = c.areaAt(lng, lat); return area ? area.sfx : null; };
    const rows = [
      ['England', -1.8, 51.1, ''],
      ['Canada inside the lower 48 is US', -95, 48.5, '-us'],
      ['Canada north of the lower 48', -95, 49.2, '-ca'],
      ['on England\'s west bounds line', -6.42, 52, null],
      ['on the US south bounds line', -100, 24, null],
      ['on the Netherlands\' north bounds line', 5, 53.8, null],
      ['Netherlands', 5, 52, '-nl'],
      ['Denmark without its ring set loaded', 10, 56, null],
      ['open Atlantic', -30, 45, null],
    ];
    for (const [what, lng, lat, expected] of rows) assert.equal(sfx(lng, lat), expected, what);
  });
});

test('area lookup over the real coverage outlines', () => {
  const rings = ['coverage/ring-set.js', 'coverage/data/us-lower48.js', 'coverage/data/nl-ahn.js', 'coverage/data/nz-linz.js', 'coverage/data/ca-hrdem.js', 'coverage/data/dk-dhm.js', 'coverage/data/at-als.js'];
  const window = loadPage([...rings, 'core/api.js', 'map/catalogue-street.js', 'map/catalogue.js'], {
    before(w) { w.CORVANE = Object.assign({ api: ORIGINS.api, origins: ORIGINS }, testConfig.page); },
  });
  const rows = [
    ['the Northwest Angle: both outlines claim it', -95.15, 49.38, '-us'],
    ['Niagara: both outlines claim it', -79.05, 43.08, '-us'],
    ['Ottawa', -75.7, 45.42, '-ca'],
    ['Utrecht', 5.12, 52.09, '-nl'],
    ['Wellington', 174.78, -41.29, '-nz'],
    ['Jutland', 9.5, 56.2, '-dk'],
    ['Vienna', 16.37, 48.21, '-at'],
    ['Kansas', -98, 38.5, '-us'],
    ['Munich: inside the Austrian box, outside Austria', 11.58, 48.14, null],
  ];
  assert.ok(window.inCanadaHRDEM(-95.15, 49.38) && window.inUSLower48(-95.15, 49.38), 'the overlap exists in the data');
  for (const [what, lng, lat, expected] of rows) {
    const area = window.CVCatalogue.areaAt(lng, lat);
    assert.equal(area ? area.sfx : null, expected, what);
  }
});

describe('satellite source', () => {
  const cases = [
    ['token', { esriKey: TOKEN, production: true }, ORIGINS.satKeyed + '/arcgis/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}?token=' + TOKEN],
    ['no token, not production', { production: false }, ORIGINS.satPublic + '/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}'],
    ['no token, production', { production: true }, null],
    ['a token that would change the address is no token', { esriKey: 'abc&f=json', production: true }, null],
  ];
  for (const [what, overrides, template] of cases) {
    test(what, () => {
      const { CVCatalogue: c } = loadCatalogue({ overrides });
      const style = c.style();
      assert.equal(c.hasSatellite, template !== null);
      assert.equal(style.sources.sat ? style.sources.sat.tiles[0] : null, template);
      assert.equal(style.layers.some((layer) => layer.id === 'sat'), template !== null);
    });
  }
});

describe('style', () => {
  test('passes the renderer\'s validator, in layer order, with every source used', () => {
    const { CVCatalogue: c } = loadCatalogue({ overrides: { production: false } });
    const style = plain(c.style());
    assert.deepEqual(validateStyleMin(style).map((error) => error.message), []);

    const ids = style.layers.map((layer) => layer.id);
    assert.equal(new Set(ids).size, ids.length, 'layer ids are unique');
    const pro = [];
    for (const view of c.views) for (const area of c.proAreas) pro.push('pro-' + view + area.sfx);
    assert.equal(pro.length, 35);
    assert.deepEqual(ids, [
      'osm-bg', 'osm-landcover', 'osm-landuse', 'osm-park', 'osm-water', 'osm-waterway', 'osm-building', 'osm-rail',
      'osm-path', 'osm-road-case', 'osm-road', 'sat', ...c.national.map((entry) => entry.id), ...pro, 'hy-path', 'hy-road',
      'sm-fill', 'sm-line', 'osm-waterway-name', 'osm-water-name', 'osm-road-name', 'osm-peak', 'osm-place-hamlet',
      'osm-place-village', 'osm-place-town', 'osm-place-city', 'sm-label',
    ]);
    assert.deepEqual(Object.keys(style.sources), ['ofm', 'sat', ...c.national.map((entry) => entry.id), ...pro, 'sm', 'dem-mt']);
    assert.deepEqual(plain(c.proLayerIds), pro);

    const hiddenAtFirst = style.layers.filter((layer) => layer.layout && layer.layout.visibility === 'none').map((layer) => layer.id);
    assert.deepEqual(hiddenAtFirst, ['sat', ...pro, 'hy-path', 'hy-road']);
    const proSource = style.sources['pro-slrm-nl'];
    assert.deepEqual([proSource.tiles[0], proSource.minzoom, proSource.maxzoom, proSource.bounds],
      [ORIGINS.api + '/pro/slrm/{z}/{x}/{y}.webp', 14, 17, [3, 50.6, 7.5, 53.8]]);
    assert.equal(style.sources['dem-mt'].tiles[0], ORIGINS.terrain + '/{z}/{x}/{y}.webp');
    assert.equal(style.sources.ofm.url, ORIGINS.street + '/planet', 'no tile scheme: the TileJSON document itself');
  });

  test('each call gives a fresh copy', () => {
    const { CVCatalogue: c } = loadCatalogue();
    const first = c.style();
    first.layers[0].paint['background-color'] = 'red';
    first.sources.ea.tiles[0] = 'x';
    const second = c.style();
    assert.equal(second.layers[0].paint['background-color'], '#ebe8e0');
    assert.notEqual(second.sources.ea.tiles[0], 'x');
  });

  test('glyphs are absolute against the page address', () => {
    const { CVCatalogue: c } = loadCatalogue({ url: 'http://app.test/page/index.html#12/51/0' });
    assert.equal(c.glyphs, 'http://app.test/page/vendor/fonts/{fontstack}/{range}.pbf');
  });

  test('road widths, filters and labels read as intended', () => {
    const { CVCatalogue: c } = loadCatalogue();
    const layer = (id) => c.style().layers.find((l) => l.id === id);
    const value = (id, group, property, zoom, properties) => {
      const spec = latest[`${group}_${layer(id).type}`][property];
      const parsed = createPropertyExpression(layer(id)[group][property], spec);
      assert.equal(parsed.result, 'success', id + ' ' + property);
      return parsed.value.evaluate({ zoom }, { properties, type: 'LineString' });
    };
    const widths = [
      // [layer, zoom, class, width]
      ['osm-road', 8, 'motorway', 1.4], ['osm-road', 8, 'primary', 1.1], ['osm-road', 8, 'minor', 0.5],
      ['osm-road', 18, 'trunk', 18], ['osm-road', 18, 'tertiary', 12], ['osm-road', 18, 'service', 5], ['osm-road', 18, 'minor', 9],
      ['osm-road-case', 18, 'primary', 18.75], ['hy-road', 8, 'motorway', 0.84],
    ];
    for (const [id, zoom, cls, width] of widths) {
      assert.ok(Math.abs(value(id, 'paint', 'line-width', zoom, { class: cls }) - width) < 1e-9, `${id} ${cls} at ${zoom}`);
    }
    const passes = (id, properties) => featureFilter(layer(id).filter).filter({ zoom: 14 }, { properties, type: 2 });
    assert.equal(passes('osm-road', { class: 'service' }), true);
    assert.equal(passes('osm-road', { class: 'path' }), false);
    assert.equal(passes('osm-path', { class: 'track' }), true);
    assert.equal(passes('osm-place-hamlet', { class: 'isolated_dwelling' }), true);
    assert.equal(passes('osm-place-town', { class: 'city' }), false);
    assert.equal(String(value('osm-peak', 'layout', 'text-field', 13, { name: 'Ben', ele: 1345 })), 'Ben\n1345 m');
    assert.equal(String(value('osm-peak', 'layout', 'text-field', 13, { name: 'Ben', name_en: 'Bens' })), 'Bens');
  });

  test('raster sources are registered with the tile scheme', () => {
    const calls = [];
    const { CVCatalogue: c } = loadCatalogue({
      before(window) {
        window.CVOffline = { wrap: (id, tpl, raster, inside, options) => { calls.push({ id, tpl, raster, inside, options }); return 'cvc://' + id + '/{z}/{x}/{y}'; } };
      },
    });
    const byId = Object.fromEntries(calls.map((call) => [call.id, call]));
    assert.equal(calls.length, 15 + 35);
    assert.ok(calls.every((call) => call.raster === true));
    const options = (id) => plain(Object.fromEntries(Object.entries(byId[id].options).map(([k, v]) => [k, typeof v === 'function' ? 'fn' : v])));
    assert.deepEqual(options('ea'), { minzoom: 5, blank: 16 });
    assert.deepEqual(options('fr-alti-nord'), { minzoom: 6, knock: 'paintedWhite', coverage: 'fn', availability: 'ign-wmts' });
    assert.deepEqual(options('fr-hd'), { minzoom: 10, coverage: 'fn', availability: 'ign-wmts' });
    assert.deepEqual(options('austria'), { minzoom: 5, clip: 'austria' });
    assert.equal(byId.austria.inside, null);
    assert.equal(typeof byId['pro-combined-at'].inside, 'function');
    assert.equal(byId['pro-combined-at'].options, null);
    assert.equal(byId['pro-combined'].inside, null, 'England has no outline beyond its bounds');
    assert.equal(c.sources.ea.tiles[0], 'cvc://ea/{z}/{x}/{y}');
    assert.deepEqual(plain(c.sources.ofm.tiles), ['cvc://ofm/{z}/{x}/{y}']);
    assert.equal(c.sources['dem-mt'].tiles[0], ORIGINS.terrain + '/{z}/{x}/{y}.webp', 'terrain never passes through the scheme');
  });
});

test('demonstration sites', () => {
  const { DEMO_SITES, ENGLAND_BOUNDS } = loadCatalogue();
  assert.equal(DEMO_SITES.length, 15);
  assert.deepEqual(plain(DEMO_SITES[0]), { key: 'maiden', center: [-2.4694, 50.6948], zoom: 15.2, view: 'combined', pitch: 0, bearing: 0, label: 'demo.maiden' });
  assert.deepEqual(plain(DEMO_SITES.filter((site) => site.view === 'national').map((site) => site.key)), ['mesa', 'gergovie']);
  assert.deepEqual(plain(ENGLAND_BOUNDS), [-6.42, 49.86, 1.77, 55.82]);
});
