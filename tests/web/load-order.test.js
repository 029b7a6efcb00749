// The page's scripts load in a fixed order (each module may rely on the globals of the
// ones before it): index.html must list every module's files, in module order, and
// every file it names must exist.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { webRoot } from './page-env.js';

// [module, its files in load order]; config.js is written by the build.
const MODULES = [
  ['platform', ['core/platform.js', 'core/util.js']],
  ['packs', ['i18n/en-GB.js', 'i18n/cy.js', 'i18n/fr.js', 'i18n/de.js', 'i18n/nl.js', 'i18n/es.js']],
  ['companion tables', ['i18n/search-i18n.js', 'i18n/offline-i18n.js']],
  ['i18n', ['i18n/i18n.js']],
  ['first paint', ['core/first-paint.js']],
  ['fold', ['map/fold.js']],
  ['renderer', ['vendor/maplibre-gl.js']],
  ['config', ['config.js', 'core/api.js']],
  ['osgrid', ['grid/osgrid.js']],
  ['coverage', ['coverage/ring-set.js', ...['us-lower48', 'nl-ahn', 'nl-abroad', 'nz-linz', 'ca-hrdem', 'ca-land',
    'dk-dhm', 'dk-abroad', 'at-als', 'at-abroad', 'outlines', 'france-coverage'].map((m) => `coverage/data/${m}.js`)]],
  ['offline', ['tiles/offline-store.js', 'tiles/offline-fetch.js', 'tiles/offline-pixels.js', 'tiles/offline.js',
    'tiles/offline-plan.js', 'tiles/offline-areas.js', 'tiles/offline-areas-ui.js']],
  ['highdetail-data', ['hd/survey-rasters.js', 'hd/highdetail-data.js']],
  ['highdetail', ['hd/highdetail-i18n.js', 'hd/highdetail.js']],
  ['app', ['map/catalogue-street.js', 'map/catalogue.js', 'map/app-view-state.js', 'map/app.js', 'map/app-ui.js', 'map/app-tile-notice.js']],
  ['terrain-status', ['tiles/terrain-status.js']],
  ['safety', ['safety/safety-geometry.js', 'safety/safety-data.js', 'safety/safety.js']],
  ['area-note', ['safety/area-note-i18n.js', 'safety/area-note.js']],
  ['search-coords', ['search/search-coords.js']],
  ['search-links', ['search/search-links.js']],
  ['search', ['search/search-readers.js', 'search/search-index.js', 'search/search.js']],
  ['search-ui', ['search/search-ui-parts.js', 'search/search-ui-pin.js', 'search/search-ui.js']],
  ['strings-layers', ['layers/strings-layers.js']],
  ['layers', ['layers/layers-rules.js', 'layers/layers-packs.js', 'layers/layers.js']],
  ['layers-menu', ['layers/layers-menu.js']],
];

const html = readFileSync(`${webRoot}index.html`, 'utf8');
const listed = (pattern) => [...html.matchAll(pattern)].map((m) => m[1]);

test('index.html loads the modules in order, and only those', () => {
  assert.deepEqual(listed(/<script src="([^"]+)"><\/script>/g), MODULES.flatMap(([, files]) => files));
});

test('every page file index.html names is in the tree', () => {
  const built = new Set(['config.js', 'vendor/maplibre-gl.js', 'vendor/maplibre-gl.css']);
  const files = [...listed(/<script src="([^"]+)"/g), ...listed(/<link rel="stylesheet" href="([^"]+)"/g)];
  assert.deepEqual(files.filter((f) => !built.has(f) && !existsSync(webRoot + f)), []);
});

// The panel must show in the user's language from its first paint: the texts are put in when
// i18n.js runs, so every translated element of the markup comes before it; first-paint.js then
// lays the page out so it can paint, and the renderer's megabyte of script comes after both.
test('the markup is translated and painted before the map scripts load', () => {
  const at = (text) => html.indexOf(text);
  const i18n = at('<script src="i18n/i18n.js">');
  const firstPaint = at('<script src="core/first-paint.js">');
  const lastTranslated = Math.max(...[...html.matchAll(/data-i18n[\w-]*="/g)].map((m) => m.index));
  assert.ok(lastTranslated < i18n, 'a translated element comes after i18n.js');
  assert.ok(at('</head>') < at('<script src="vendor/maplibre-gl.js">'), 'the renderer loads in the head');
  assert.ok(at('</head>') < i18n, 'i18n.js loads before the markup');
  assert.ok(i18n < firstPaint && firstPaint < at('<script src="vendor/maplibre-gl.js">'),
    'the page is laid out after its texts go in and before the renderer loads');
});
