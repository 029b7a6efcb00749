// Layer packs without a renderer: registration checks, the stored state, the texts,
// density files, the GeoJSON cache and the view tests, in a page with a stand-in map.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadPage, webRoot } from '../page-env.js';

const testConfig = JSON.parse(readFileSync(new URL('../../fixtures/config.test.json', import.meta.url), 'utf8'));
const ORIGINS = testConfig.origins;
const plain = (value) => JSON.parse(JSON.stringify(value));

/** A map that has loaded no style yet: the registry never starts, so nothing is drawn. */
function idleMap() {
  return {
    isStyleLoaded: () => false, getLayer: () => undefined, getSource: () => undefined,
    on() {}, off() {}, once() {},
  };
}

const LANGS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];

/** The page up to the layer packs, with `stored` as cv.layers.v1 and every fetch answered 404. */
function loadLayers({ stored, languages = ['en-GB'] } = {}) {
  return loadPage([
    ...LANGS.map((l) => `i18n/${l}.js`), 'i18n/i18n.js', 'core/api.js', 'map/catalogue-street.js', 'map/catalogue.js',
    'layers/strings-layers.js', 'layers/layers-rules.js', 'layers/layers-packs.js', 'layers/layers-popups.js', 'layers/layers-export.js', 'layers/layers.js',
  ], {
    languages,
    before(window) {
      window.CORVANE = Object.assign({ api: ORIGINS.api, origins: ORIGINS }, testConfig.page);
      window.fetch = () => Promise.resolve(new window.Response('', { status: 404 }));
      if (stored !== undefined) window.localStorage.setItem('cv.layers.v1', stored);
      window.CV = { map: idleMap() };
    },
  });
}

/** The page up to the layer menu in `lang`, over a map that shows Great Britain. */
function loadMenu(lang) {
  return loadPage([
    ...LANGS.map((l) => `i18n/${l}.js`), 'i18n/i18n.js', 'core/api.js', 'map/catalogue-street.js', 'map/catalogue.js',
    'layers/strings-layers.js', 'layers/layers-rules.js', 'layers/layers-packs.js', 'layers/layers-popups.js',
    'layers/layers-export.js', 'layers/layers.js', 'layers/layers-menu.js',
  ], {
    languages: [lang],
    html: '<div id="sheet"></div>',
    before(window) {
      window.CORVANE = Object.assign({ api: ORIGINS.api, origins: ORIGINS }, testConfig.page);
      window.fetch = () => Promise.resolve(new window.Response('', { status: 404 }));
      const bounds = { getWest: () => -6, getSouth: () => 50, getEast: () => 2, getNorth: () => 56 };
      window.CV = { map: Object.assign(idleMap(), { getBounds: () => bounds }) };
    },
  });
}

const valid = () => ({
  id: 'test-pack', name: 'Test', country: 'Testland', attribution: 'Someone', licence: 'CC0',
  kind: 'vector', offline: false, bounds: [-1, 50, 1, 52], minzoom: 5, maxzoom: 12,
  source: { type: 'geojson', data: { type: 'FeatureCollection', features: [] } },
});

describe('registration', () => {
  const window = loadLayers();
  const layers = window.CV.layers;

  test('refuses every descriptor that breaks a rule, and takes the edge values that keep them', () => {
    const cases = [
      // [what, change, accepted]
      ['a valid pack', () => {}, true],
      ['id with a capital', (d) => { d.id = 'Test'; }, false],
      ['id starting with a digit', (d) => { d.id = '1pack'; }, false],
      ['id with an underscore', (d) => { d.id = 'a_b'; }, false],
      ['id already registered', (d) => { d.id = 'hillforts'; }, false],
      ['empty name', (d) => { d.name = ''; }, false],
      ['blank country', (d) => { d.country = '  '; }, false],
      ['no attribution', (d) => { delete d.attribution; }, false],
      ['no licence', (d) => { d.licence = undefined; }, false],
      ['unknown kind', (d) => { d.kind = 'points'; }, false],
      ['offline as text', (d) => { d.offline = 'yes'; }, false],
      ['three bounds', (d) => { d.bounds = [0, 0, 1]; }, false],
      ['bounds not finite', (d) => { d.bounds = [0, 0, Infinity, 1]; }, false],
      ['west below -180', (d) => { d.bounds = [-181, 0, 1, 1]; }, false],
      ['north above 90', (d) => { d.bounds = [0, 0, 1, 91]; }, false],
      ['west equal to east', (d) => { d.bounds = [1, 0, 1, 1]; }, false],
      ['south above north', (d) => { d.bounds = [0, 2, 1, 1]; }, false],
      ['the whole world', (d) => { d.bounds = [-180, -90, 180, 90]; }, true],
      ['minzoom below 0', (d) => { d.minzoom = -1; }, false],
      ['maxzoom above 24', (d) => { d.maxzoom = 25; }, false],
      ['minzoom equal to maxzoom', (d) => { d.maxzoom = 5; }, false],
      ['zoom not a number', (d) => { d.minzoom = '5'; }, false],
      ['zooms 0 to 24', (d) => { d.minzoom = 0; d.maxzoom = 24; }, true],
      ['unknown source type', (d) => { d.source = { type: 'image' }; }, false],
      ['heat over a raster source', (d) => { d.kind = 'heat'; d.source = { type: 'raster', tiles: ['x'] }; }, false],
      ['vector source without a layer', (d) => { d.source = { type: 'vector', tiles: ['x'] }; }, false],
      ['vector source with a layer', (d) => { d.source = { type: 'vector', tiles: ['x'] }; d.sourceLayer = 'roads'; }, true],
    ];
    cases.forEach(([, change], i) => {
      const d = valid();
      d.id = 'case-' + i;
      change(d);
      cases[i].push(d);
    });
    const before = layers.registry.length;
    let added = 0;
    for (const [what, , accepted, d] of cases) {
      if (accepted) {
        assert.equal(layers.register(d), d.id, what);
        added++;
      } else {
        assert.throws(() => layers.register(d), { message: 'Invalid layer pack' }, what);
      }
    }
    assert.equal(layers.registry.length, before + added, 'refused descriptors leave nothing behind');
  });

  test('keeps a deep copy, remembers texts by key and marks finds packs private', () => {
    const d = valid();
    d.id = 'copy-check';
    d.country = 'France';
    d.source.localFinds = true;
    layers.register(d);
    d.bounds[0] = -50;
    const kept = layers.registry.find((p) => p.id === 'copy-check');
    assert.equal(kept.bounds[0], -1, 'a change to the caller’s object does not reach the registry');
    assert.equal(kept.countryKey, 'layers.france');
    assert.equal(kept.private, true);
    assert.ok(layers.privateLayerIds().includes('pack-copy-check'));
    assert.ok(layers.privateLayerIds().includes('pack-heat-finds'));
  });
});

describe('built-in packs', () => {
  const window = loadLayers();
  const registry = plain(window.CV.layers.registry);
  const byId = Object.fromEntries(registry.map((d) => [d.id, d]));

  test('national relief first, then the heritage, historic and private packs in order', () => {
    const national = plain(window.NATIONAL.map((n) => n.id));
    assert.deepEqual(registry.slice(0, national.length).map((d) => d.id), national);
    assert.deepEqual(registry.slice(national.length).map((d) => d.id), [
      'heat-monuments-en', 'heat-sites-wales', 'hillforts', 'roman-roads-gb', 'roman-roads-europe',
      'historic-fr-etat', 'historic-fr-cassini', 'historic-ch-siegfried', 'historic-ch-dufour', 'historic-de-nrw', 'heat-finds',
    ]);
  });

  test('national packs: names, countries, licences and zooms', () => {
    const cases = [
      // id, name, country, licence, minzoom, maxzoom
      ['ea', 'England · terrain', 'England', 'Open Government Licence v3', 5, 19],
      ['fr-alti-nord', 'France · RGE ALTI (N)', 'France', 'Licence Ouverte 2.0', 6, 17],
      ['fr-hd', 'France · LiDAR HD', 'France', 'Licence Ouverte 2.0', 10, 18],
      ['wallonia', 'Belgium · terrain', 'Belgium', 'CC BY 4.0', 5, 19],
      ['bavaria', 'Germany · terrain', 'Germany', 'CC BY 4.0', 7, 19],
      ['nrw', 'Germany · terrain', 'Germany', 'dl-de/zero-2.0', 5, 19],
      ['saxony', 'Germany · terrain', 'Germany', 'dl-de/by-2.0', 5, 19],
      ['swiss', 'Switzerland · terrain', 'Switzerland', 'swisstopo geodata terms of use', 5, 18],
      ['czechia', 'Czechia · terrain', 'Czechia', 'ČÚZK open data terms', 5, 19],
      ['norway', 'Norway · terrain', 'Norway', 'CC BY 4.0; offline not enabled', 5, 19],
      ['canada', 'Canada · terrain', 'Canada', 'Open Government Licence – Canada', 5, 19],
      ['usgs', 'United States · terrain', 'United States', 'Public domain', 5, 19],
    ];
    for (const [id, name, country, licence, minzoom, maxzoom] of cases) {
      const d = byId[id];
      assert.deepEqual([d.name, d.country, d.licence, d.minzoom, d.maxzoom], [name, country, licence, minzoom, maxzoom], id);
      assert.equal(d.existing, true);
      assert.equal(d.defaultOn, true);
    }
    assert.equal(byId.norway.offline, false);
    assert.equal(byId.ea.offline, true);
  });

  test('historic packs ask the configured providers', () => {
    assert.equal(byId['historic-fr-etat'].source.tiles[0], ORIGINS.ign + '/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0' +
      '&LAYER=GEOGRAPHICALGRIDSYSTEMS.ETATMAJOR40&STYLE=normal&FORMAT=image/jpeg&TILEMATRIXSET=PM_6_15' +
      '&TILEMATRIX={z}&TILEROW={y}&TILECOL={x}');
    assert.equal(byId['historic-ch-siegfried'].source.tiles[0],
      ORIGINS.swisstopo + '/1.0.0/ch.swisstopo.hiks-siegfried/default/{year}/3857/{z}/{x}/{y}.png');
    assert.equal(byId['historic-de-nrw'].source.tiles[0], ORIGINS.nrw + '/geobasis/wms_nw_uraufnahme?SERVICE=WMS' +
      '&REQUEST=GetMap&VERSION=1.1.1&LAYERS=nw_uraufnahme_rw&STYLES=&FORMAT=image/png&TRANSPARENT=TRUE&SRS=EPSG:3857' +
      '&WIDTH=256&HEIGHT=256&BBOX={bbox-epsg-3857}');
    assert.deepEqual([byId['historic-fr-cassini'].minzoom, byId['historic-fr-cassini'].maxzoom, byId['historic-fr-cassini'].nativeMaxzoom], [6, 15, 14]);
    assert.equal(window.CV.layers.cdn, ORIGINS.tiles + '/layers/');
  });

  test('packs that ship their data cover it, and the Roman roads of Great Britain claim no more than the file holds', () => {
    const extent = (file) => {
      const b = [Infinity, Infinity, -Infinity, -Infinity];
      const walk = (c) => {
        if (typeof c[0] !== 'number') { c.forEach(walk); return; }
        b[0] = Math.min(b[0], c[0]); b[1] = Math.min(b[1], c[1]); b[2] = Math.max(b[2], c[0]); b[3] = Math.max(b[3], c[1]);
      };
      const data = JSON.parse(readFileSync(webRoot + file, 'utf8'));
      for (const f of data.features) walk(f.geometry.coordinates);
      return b;
    };
    // Outward margin of each edge (west, south, east, north) beyond the data, in degrees.
    const margins = (bounds, data) => [data[0] - bounds[0], data[1] - bounds[1], bounds[2] - data[2], bounds[3] - data[3]];
    for (const id of ['hillforts', 'roman-roads-gb']) {
      const d = byId[id];
      assert.ok(margins(d.bounds, extent(d.source.data)).every((m) => m >= 0), id + ' bounds hold all its data');
    }
    // The roads file stops at about 56° N: the bounds follow it with a hair's margin.
    const roads = byId['roman-roads-gb'];
    for (const m of margins(roads.bounds, extent(roads.source.data))) assert.ok(m >= 0.01 && m <= 0.1, `${roads.bounds}: margin ${m}`);
    // So a view over the Highlands neither draws nor credits it, and opens no Great Britain group for it.
    const P = window.CVUtil.module('layers', { onWindow: false }).parts;
    const highlands = { west: -5.5, south: 56.8, east: -3, north: 58, lng: -4.25 };
    const edinburgh = { west: -3.4, south: 55.9, east: -3, north: 56, lng: -3.2 };
    assert.deepEqual([P.boundsMeetView(roads.bounds, highlands), P.groupMeetsView(roads.bounds, highlands)], [false, false]);
    assert.deepEqual([P.boundsMeetView(roads.bounds, edinburgh), P.groupMeetsView(roads.bounds, edinburgh)], [true, true]);
  });

  test('packs without data in this build are not offered', () => {
    const layers = window.CV.layers;
    for (const id of ['heat-monuments-en', 'roman-roads-europe', 'heat-finds']) {
      assert.equal(layers.available(byId[id]), false, id);
    }
    assert.equal(layers.available(byId['historic-fr-etat']), true);
    window.CV_LAYER_ASSETS_LIVE = { 'roman-roads-covered-europe.geojson': true };
    assert.equal(layers.available(byId['roman-roads-europe']), true, 'a live asset is offered');
    delete window.CV_LAYER_ASSETS_LIVE;
  });
});

describe('stored state', () => {
  test('each damaged field falls back on its own; valid entries survive', () => {
    const cases = [
      // [stored text, id, expected { enabled, opacity, year? }]
      ['not json', 'hillforts', { enabled: false, opacity: 1 }],
      ['[1,2]', 'hillforts', { enabled: false, opacity: 1 }],
      ['"text"', 'ea', { enabled: true, opacity: 1 }],
      ['{"hillforts":{"enabled":true,"opacity":1.7}}', 'hillforts', { enabled: true, opacity: 1 }],
      ['{"hillforts":{"enabled":"yes","opacity":-3}}', 'hillforts', { enabled: false, opacity: 0 }],
      ['{"hillforts":{"opacity":"0.5"}}', 'hillforts', { enabled: false, opacity: 1 }],
      ['{"hillforts":7}', 'hillforts', { enabled: false, opacity: 1 }],
      ['{"ea":{"enabled":false,"opacity":0.5}}', 'ea', { enabled: false, opacity: 0.5 }],
      ['{"historic-ch-siegfried":{"year":"49"}}', 'historic-ch-siegfried', { enabled: false, opacity: 1, year: '1949' }],
      ['{"historic-ch-siegfried":{"year":1900}}', 'historic-ch-siegfried', { enabled: false, opacity: 1, year: '1949' }],
      ['{"historic-ch-siegfried":{"year":"1900"}}', 'historic-ch-siegfried', { enabled: false, opacity: 1, year: '1900' }],
    ];
    for (const [text, id, expected] of cases) {
      const state = plain(loadLayers({ stored: text }).CV.layers.state(id));
      const picked = { enabled: state.enabled, opacity: state.opacity };
      if ('year' in expected) picked.year = state.year;
      assert.deepEqual(picked, expected, text);
    }
  });

  test('a change rewrites every pack and keeps entries of packs not registered', async () => {
    const window = loadLayers({ stored: '{"later-pack":{"enabled":true,"opacity":0.3},"hillforts":{"enabled":true,"opacity":0.4},"ea":"bad"}' });
    const layers = window.CV.layers;
    assert.equal(layers.setOpacity('ea', 0.25), true);
    assert.equal(layers.setOpacity('ea', NaN), false);
    assert.equal(layers.setOpacity('nope', 0.5), false);
    assert.equal(await layers.setEnabled('nope', true), false);
    assert.equal(await layers.setEnabled('heat-monuments-en', true), false, 'a pack this build does not carry stays off');
    const written = JSON.parse(window.localStorage.getItem('cv.layers.v1'));
    assert.deepEqual(written['later-pack'], { enabled: true, opacity: 0.3 });
    assert.deepEqual(written.hillforts, { enabled: true, opacity: 0.4 });
    assert.deepEqual(written.ea, { enabled: true, opacity: 0.25 });
    assert.deepEqual(written['historic-ch-siegfried'], { enabled: false, opacity: 1, year: '1949' });
    assert.equal(Object.keys(written).length, layers.registry.length + 1);
  });

  test('a damaged store keeps a few unknown packs and only the fields packs read, from the load on', () => {
    const damaged = { hillforts: { enabled: true, opacity: 0.4, junk: 'x'.repeat(2000000) }, 'Not An Id': { enabled: true },
      ['a'.repeat(100)]: { enabled: true }, 'no-fields': { colour: 'red' } };
    for (let i = 0; i < 500; i++) damaged['old-pack-' + i] = { enabled: true, opacity: 0.5, note: 'x'.repeat(100) };
    const window = loadLayers({ stored: JSON.stringify(damaged) });
    const layers = window.CV.layers;
    const kept = Array.from({ length: window.CVUtil.module('layers', { onWindow: false }).parts.UNKNOWN_KEPT }, (_, i) => 'old-pack-' + i);
    const check = (what, bytes) => {
      const text = window.localStorage.getItem('cv.layers.v1');
      assert.ok(text.length < bytes, `${what}: ${text.length} characters stored`);
      const written = JSON.parse(text);
      assert.deepEqual(Object.keys(written).filter((id) => !layers.state(id)), kept, what);
      assert.deepEqual(written['old-pack-0'], { enabled: true, opacity: 0.5 }, what);
      return written;
    };
    assert.deepEqual(check('on load', 1000), { hillforts: { enabled: true, opacity: 0.4 }, ...Object.fromEntries(kept.map((id) => [id, { enabled: true, opacity: 0.5 }])) });
    assert.equal(layers.state('hillforts').opacity, 0.4);
    assert.equal(layers.setOpacity('hillforts', 0.6), true);
    assert.equal(check('after a change', 4000).hillforts.opacity, 0.6);
    // A pack that registers later still finds its state.
    layers.register(Object.assign(valid(), { id: 'old-pack-3' }));
    assert.deepEqual([layers.state('old-pack-3').enabled, layers.state('old-pack-3').opacity], [true, 0.5]);
  });
});

describe('texts', () => {
  test('CVLayerStrings reads the current language and finds keys by text', () => {
    const window = loadLayers({ languages: ['fr'] });
    const S = window.CVLayerStrings;
    assert.equal(S.title, 'Packs de couches');
    assert.equal(S.countries.Wallonia, 'Belgique');
    assert.equal(S.layerNames['fr-hd-nord'], 'France · LiDAR HD (N)');
    assert.equal(S.licences.swiss, 'swisstopo geodata terms of use', 'licence names stay English');
    assert.equal(S.keyFor('Hillforts'), 'layers.hillforts', 'the English default');
    assert.equal(S.keyFor('Forts de hauteur'), 'layers.hillforts', 'the current translation');
    assert.equal(S.keyFor('England'), 'layers.england', 'the first key in declaration order');
    assert.equal(S.keyFor('No such text'), undefined);
    const hillforts = window.CV.layers.registry.find((d) => d.id === 'hillforts');
    assert.equal(hillforts.name, 'Forts de hauteur');
    assert.equal(hillforts.attribution.startsWith('Lock, G. and Ralston, I.'), true, 'credits stay English');
    window.CVI18n.set('de');
    assert.equal(window.CV.layers.registry.find((d) => d.id === 'ea').name, 'England · Gelände');
  });

  test('every language has every layers key with the same placeholders', () => {
    const window = loadLayers();
    const catalogues = window.CVI18n.catalogues;
    const keys = (lang) => Object.keys(catalogues[lang].strings).filter((k) => k.startsWith('layers.')).sort();
    const english = keys('en-GB');
    assert.ok(english.length > 60);
    for (const lang of LANGS) assert.deepEqual(keys(lang), english, lang);
  });

  test('the pack notes say what the shipped files hold, in every language', () => {
    const window = loadLayers();
    const strings = (key) => LANGS.map((lang) => [lang, window.CVI18n.catalogues[lang].strings[key]]);
    const shipped = (name) => JSON.parse(readFileSync(webRoot + 'heat/' + name, 'utf8'));

    // Roman roads: where the copy stops, and the shoreline it was clipped to (credited by name).
    const roads = shipped('roman-roads-gb.geojson');
    const positions = roads.features.flatMap((f) => (f.geometry.type === 'LineString' ? [f.geometry.coordinates] : f.geometry.coordinates)
      .flatMap((line) => line.map((p) => [p[0], p[1], f.properties.Name])));
    const north = Math.max(...positions.map((p) => p[1]));
    assert.ok(north < 56.05 && north > 55.9, 'the copy stops at about 56° N: ' + north);
    // West of the Tamar and south of 51° N is Cornwall: only the road into Launceston reaches it.
    assert.deepEqual([...new Set(positions.filter((p) => p[0] < -4.31 && p[1] < 51).map((p) => p[2]))], ['Nemetostatio-Launceston']);
    const masks = roads.boundaries.map((b) => b.source).join(' ');
    const gb = window.CV.layers.registry.find((d) => d.id === 'roman-roads-gb');
    assert.equal(gb.noteKey, 'layers.roadsGBNote');
    for (const [lang, note] of strings(gb.noteKey)) {
      assert.match(note, /\b56° /, lang);
      assert.match(note, /Launceston/, lang);
      for (const source of ['GSHHG', 'Natural Earth', 'geoBoundaries']) {
        assert.equal(note.includes(source), masks.includes(source), `${lang}: ${source} credited exactly when used`);
      }
    }

    // Hillforts: the copy carries no interpretation status, and the note says so without
    // claiming that possible ones are flagged.
    const hillforts = shipped('hillforts.geojson');
    assert.equal(hillforts.features.length, 4147);
    assert.ok(hillforts.features.every((f) => f.properties.possible === null && f.properties.interpretation === ''));
    const FLAGGED = { 'en-GB': /interpretations flagged/i, cy: /Nodir dehongliadau posibl/i, fr: /possibles signalées/i,
      de: /Deutungen gekennzeichnet/i, nl: /interpretaties gemarkeerd/i, es: /señalan las interpretaciones/i };
    for (const [lang, note] of strings('layers.hillfortNote')) assert.doesNotMatch(note, FLAGGED[lang], lang);
  });

  test('built labels and percentages follow each language', () => {
    // language → [opacity label at 100 % (a no-break space of either width where the language has one),
    // licence label, popup line]
    const cases = {
      'en-GB': ['Opacity 100%', 'Licence: CC BY 4.0', 'Source interpretation: Not stated by source'],
      cy: ['Didreiddedd 100%', 'Trwydded: CC BY 4.0', 'Dehongliad y ffynhonnell: Heb ei nodi gan y ffynhonnell'],
      fr: ['Opacité 100 %', 'Licence\u202f: CC BY 4.0', 'Interprétation de la source\u202f: Non précisé par la source'],
      de: ['Deckkraft 100 %', 'Lizenz: CC BY 4.0', 'Deutung der Quelle: Von der Quelle nicht angegeben'],
      nl: ['Ondoorzichtigheid 100%', 'Licentie: CC BY 4.0', 'Interpretatie van de bron: Niet vermeld door de bron'],
      es: ['Opacidad 100 %', 'Licencia: CC BY 4.0', 'Interpretación de la fuente: No indicado por la fuente'],
    };
    for (const [lang, [opacity, licence, popupLine]] of Object.entries(cases)) {
      const window = loadMenu(lang);
      const row = window.document.querySelector('[data-layer-row="roman-roads-gb"]');
      const spaced = (text) => new RegExp('^' + text.replace(' %', '[\\u00a0\\u202f]%') + '$');
      assert.match(row.querySelector('.layer-opacity-label').textContent, spaced(opacity), lang);
      assert.ok(row.querySelector('.layer-credit').textContent.endsWith(' · ' + licence), lang);
      assert.match(window.CVUtil.percent(0.85), spaced(opacity.replace(/.* 100/, '85')), lang + ': the panel’s strength reads the same way');
      const P = window.CVUtil.module('layers', { onWindow: false }).parts;
      const hillfort = { layer: { id: 'pack-hillforts' }, properties: { name: 'Fort', possible: null, interpretation: '' } };
      const popups = P.packPopups({
        map: { queryRenderedFeatures: () => [hillfort] }, S: window.CVLayerStrings, layerId: (d) => 'pack-' + d.id,
        candidates: () => [{ id: 'hillforts', popup: 'hillfort' }], showMapPopup: () => () => ({ remove() {} }),
      });
      const box = window.document.createElement('div');
      assert.equal(popups.show({ point: { x: 1, y: 1 } }, box), true, lang);
      assert.deepEqual(Array.from(box.querySelectorAll('p'), (p) => p.textContent).slice(1, 2), [popupLine], lang);
    }
  });

  test('pack texts keep each language’s typography and register', () => {
    const window = loadLayers();
    const layerTexts = (lang) => Object.entries(window.CVI18n.catalogues[lang].strings)
      .filter(([key]) => key.startsWith('layers.')).map(([key, value]) => [key, String(value)]);
    const english = new Map(layerTexts('en-GB'));
    const problems = [];
    // French: a narrow no-break space before every colon and semicolon of a translated text.
    for (const [key, text] of layerTexts('fr')) {
      if (text === english.get(key)) continue;
      for (const m of text.matchAll(/[:;](?!\/\/)/g)) if (text[m.index - 1] !== '\u202f') problems.push(`fr ${key}: “${text.slice(Math.max(0, m.index - 12), m.index + 1)}”`);
    }
    // Dutch: u, never je, jij or jouw.
    for (const [key, text] of layerTexts('nl')) if (/(^|[^\p{L}])(je|jij|jouw)(?![\p{L}])/iu.test(text)) problems.push(`nl ${key}: ${text}`);
    // The opacity word names nothing else (Dutch "Dekking" is coverage).
    for (const lang of LANGS) {
      const word = window.CVI18n.catalogues[lang].strings['layers.opacity'];
      const same = new RegExp(`(^|[^\\p{L}])${word}(?![\\p{L}])`, 'iu');
      for (const [key, text] of layerTexts(lang)) if (key !== 'layers.opacity' && same.test(text)) problems.push(`${lang} ${key}: “${word}”`);
    }
    assert.deepEqual(problems, []);
  });
});

describe('data rules', () => {
  const window = loadLayers();
  const P = window.CVUtil.module('layers', { onWindow: false }).parts;

  test('density files: threshold exactly 5, cells of three finite numbers counting at least 5', () => {
    const good = { threshold: 5, cells: [[-1.5, 52.1, 5], [-1.4, 52.2, 36]] };
    const cases = [
      ['valid', good, true],
      ['threshold 4', { ...good, threshold: 4 }, false],
      ['threshold "5"', { ...good, threshold: '5' }, false],
      ['a count of 3', { threshold: 5, cells: [[-1.5, 52.1, 3]] }, false],
      ['two numbers', { threshold: 5, cells: [[-1.5, 52.1]] }, false],
      ['a text number', { threshold: 5, cells: [[-1.5, '52.1', 6]] }, false],
      ['not finite', { threshold: 5, cells: [[-1.5, 52.1, Infinity]] }, false],
      ['cells missing', { threshold: 5 }, false],
      ['not an object', null, false],
    ];
    for (const [what, file, ok] of cases) {
      if (ok) {
        const points = plain(P.densityPoints(file));
        assert.deepEqual(points.features.map((f) => [f.geometry.coordinates, f.properties.weight]),
          [[[-1.5, 52.1], 5], [[-1.4, 52.2], 36]], what);
      } else {
        assert.throws(() => P.densityPoints(file), { message: 'Unsafe density data' }, what);
      }
    }
  });

  test('Swiss years are used only when the list holds 1949', () => {
    assert.deepEqual(plain(P.swissYears({ layers: { 'ch.swisstopo.hiks-siegfried': ['1949', '1948', 'x', '1870'] } })), ['1949', '1948', '1870']);
    assert.equal(P.swissYears({ layers: { 'ch.swisstopo.hiks-siegfried': ['1948', '1870'] } }), null);
    assert.equal(P.swissYears({ layers: {} }), null);
    assert.equal(P.swissYears('<!DOCTYPE html>'), null);
  });

  test('the GeoJSON cache keeps 4 files and 24 MiB, newest use last, and forgets failures', async () => {
    const fetched = [];
    const texts = { big: 'x'.repeat(10), huge: '' };
    const cache = P.geojsonCache(async (url) => {
      fetched.push(url);
      if (url === 'fail') throw new Error('Layer data unavailable');
      if (url === 'bad') return 'not json';
      return JSON.stringify({ url, pad: texts[url] || '' });
    }, { entries: 4, bytes: 8 * 100 });
    for (const url of ['a', 'b', 'c', 'd']) await cache.get(url);
    await cache.get('a');                        // a becomes newest
    await cache.get('e');                        // b, the oldest, goes
    assert.deepEqual(plain(cache.keys()), ['c', 'd', 'a', 'e']);
    assert.equal((await cache.get('c')).url, 'c');
    assert.equal(fetched.filter((u) => u === 'c').length, 1, 'a hit does not fetch');
    await assert.rejects(cache.get('fail'));
    await assert.rejects(cache.get('bad'));
    assert.ok(!cache.keys().includes('fail') && !cache.keys().includes('bad'), 'failures leave no entry');
    texts.huge = 'y'.repeat(100);
    await cache.get('huge');
    assert.ok(!cache.keys().includes('huge'), 'a file larger than the whole limit is not kept');
    assert.ok(cache.size() <= 8 * 100);
    assert.equal(P.CACHE_ENTRIES, 4);
    assert.equal(P.CACHE_BYTES, 24 * 1024 * 1024);
  });

  test('view tests hold after panning round the globe', () => {
    const england = [-6.42, 49.86, 1.77, 55.82];
    const cases = [
      ['plain view over England', { west: -3, south: 51, east: 0, north: 53, lng: -1.5 }, true],
      ['one turn east', { west: 357, south: 51, east: 360, north: 53, lng: 358.5 }, true],
      ['two turns west', { west: -723, south: 51, east: -720, north: 53, lng: -721.5 }, true],
      ['over France only', { west: 3, south: 44, east: 6, north: 46, lng: 4.5 }, false],
      ['north of the pack', { west: -3, south: 56, east: 0, north: 58, lng: -1.5 }, false],
    ];
    for (const [what, view, meets] of cases) {
      assert.equal(P.boundsMeetView(england, view), meets, 'credit test: ' + what);
      assert.equal(P.groupMeetsView(england, view), meets, 'group test: ' + what);
    }
  });

  test('credit lines join the non-empty parts and drop repeats', () => {
    const lines = P.creditLines([
      { attribution: 'A', licence: 'L', licenceUrl: 'https://l', exportNote: '' },
      { attribution: 'A', licence: 'L', licenceUrl: 'https://l' },
      { attribution: 'B', licence: 'M', exportNote: 'note' },
    ]);
    assert.deepEqual(plain(lines), ['A · L · https://l', 'B · M · note']);
  });

  test('only the atlas’s own secure record pages are linked', () => {
    const cases = [
      ['https://hillforts.arch.ox.ac.uk/records/EN0001.html', true],
      ['http://hillforts.arch.ox.ac.uk/records/EN0001.html', false],
      ['https://example.com/records/EN0001.html', false],
      ['https://hillforts.arch.ox.ac.uk.evil.test/records/EN0001.html', false],
      ['https://hillforts.arch.ox.ac.uk/records/en0001.html', false],
      ['https://hillforts.arch.ox.ac.uk/records/EN0001.html?x', false],
      [null, false],
    ];
    for (const [url, ok] of cases) assert.equal(P.atlasRecord(url), ok, String(url));
  });
});
