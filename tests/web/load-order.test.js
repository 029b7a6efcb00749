// The page's scripts load in a fixed order (each module may rely on the globals of the
// ones before it): index.html must list every module's files, in module order, and
// every file it names must exist.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { webRoot } from './page-env.js';

// The page's modules in load order: the files of each, the window names it publishes, the page
// names it reads (published by itself or an earlier module), and the names it looks up only at
// the moment of use and does without when absent (later modules, the shell's and tests' hooks).
// One row a module; a new module adds its row where the load order puts it. config.js is
// written by the build, and the renderer is a vendored file: both are taken as declared.
const MODULES = [
  { module: 'platform', files: ['core/platform.js', 'core/util.js'], publishes: ['CVPlatform', 'CVUtil'],
    optional: ['CORVANE', 'CVI18n', '__CORVANE_DESKTOP__', 'Capacitor', 'cordova'] },
  { module: 'packs', files: ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'].map((l) => `i18n/${l}.js`) },
  { module: 'companion tables', files: ['i18n/search-i18n.js', 'i18n/engagement-i18n.js', 'i18n/counts-i18n.js', 'i18n/feedback-i18n.js', 'i18n/print-title-i18n.js', 'i18n/share-print-i18n.js', 'i18n/offline-i18n.js'] },
  { module: 'i18n', files: ['i18n/i18n.js'], publishes: ['CVI18n'] },
  { module: 'first paint', files: ['core/first-paint.js'] },
  { module: 'fold', files: ['map/fold.js'], publishes: ['CVFold'] },
  { module: 'renderer', files: ['vendor/maplibre-gl.js'], publishes: ['maplibregl'] },
  { module: 'config', files: ['config.js', 'core/api.js'], publishes: ['CORVANE', 'CVApi'] },
  { module: 'beacon', files: ['usage/beacon.js'], publishes: ['CVBeacon'], reads: ['CVUtil', 'CORVANE'],
    optional: ['CVApi', 'CVEngagement'] },
  { module: 'engagement-policy', files: ['usage/engagement-policy.js'], publishes: ['CVEngagementPolicy'] },
  { module: 'engagement', files: ['usage/engagement.js'], publishes: ['CVEngagement'],
    reads: ['CVUtil', 'CVI18n', 'CVEngagementPolicy'], optional: ['inUSLower48'] },
  { module: 'osgrid', files: ['grid/osgrid.js'], publishes: ['OSGrid'] },
  { module: 'coverage', files: ['coverage/ring-set.js', ...['us-lower48', 'nl-ahn', 'nl-abroad', 'nz-linz', 'ca-hrdem', 'ca-land',
    'dk-dhm', 'dk-abroad', 'at-als', 'at-abroad', 'outlines', 'france-coverage'].map((m) => `coverage/data/${m}.js`)],
  publishes: ['CVRingSet', 'US_LOWER48', 'inUSLower48', 'NL_AHN', 'inNetherlands', 'NL_ABROAD', 'nearAbroadNL', 'NZ_LINZ',
    'inNewZealand', 'CA_HRDEM', 'inCanadaHRDEM', 'CA_LAND', 'inCanadaLand', 'DK_DHM', 'inDenmark', 'DK_ABROAD', 'nearAbroadDK',
    'AT_ALS', 'inAustria', 'AT_ABROAD', 'nearAbroadAT', 'CV_OUTLINES', 'CVFranceCoverage'] },
  { module: 'offline', files: ['tiles/offline-store.js', 'tiles/offline-fetch.js', 'tiles/offline-pixels.js', 'tiles/offline.js',
    'tiles/offline-plan.js', 'tiles/offline-areas.js', 'tiles/offline-areas-ui.js'],
    publishes: ['CVOffline'], reads: ['CVUtil', 'CV_OUTLINES', 'CORVANE', 'maplibregl', 'CVI18n', 'OSGrid'],
    // The area download starts from the panel, when the map core and the features are there.
    optional: ['CV', 'NATIONAL', 'PRO_AREAS', 'view', 'lastPlace', 'CVHighDetail', 'CVHighDetailData', 'CVSafety', 'CVBeacon',
      'CVEngagement'] },
  { module: 'highdetail-data', files: ['hd/survey-rasters.js', 'hd/highdetail-data.js'],
    publishes: ['CV_HD_RASTERS', 'CVHighDetailData'], reads: ['CVUtil'] },
  { module: 'highdetail', files: ['hd/highdetail-i18n.js', 'hd/highdetail.js'], publishes: ['CVHighDetail'],
    reads: ['CVUtil', 'CVHighDetailData', 'CORVANE', 'CVI18n'] },
  { module: 'app', files: ['map/catalogue-street.js', 'map/catalogue.js', 'map/app-view-state.js', 'map/app.js', 'map/strings-graphics.js', 'map/app-graphics.js', 'map/app-ui.js', 'map/app-tile-notice.js', 'map/app-demo.js',
    'map/share-caption.js', 'map/share.js', 'map/print-request.js', 'map/print.js'],
    publishes: ['CVCatalogue', 'NATIONAL', 'PRO_AREAS', 'PRO_VIEWS', 'DEMO_SITES', 'ENGLAND_BOUNDS', 'CV', 'CVPinHash', 'view', 'lastPlace', 'toast',
      'CVShare', 'saveFile', 'CVPrint'],
    reads: ['CVUtil', 'CORVANE', 'CVApi', 'CVFranceCoverage', 'CVOffline', 'CVI18n', 'CVPlatform', 'maplibregl'],
    optional: ['CVBeacon', 'CVHighDetail', 'CVEngagement', 'checkProtected', 'CVSafety', 'CVSearch'] },
  { module: 'terrain-status', files: ['tiles/terrain-status.js'], reads: ['CV', 'NATIONAL', 'CVOffline', 'CVI18n'] },
  { module: 'safety', files: ['safety/strings-safety.js', 'safety/safety-geometry.js', 'safety/safety-data.js', 'safety/safety.js', 'safety/safety-map.js'],
    publishes: ['CVSafety', 'CVMonuments', 'checkProtected', 'cachedMonuments', 'prefetchMonuments'], reads: ['CVUtil', 'CVCatalogue', 'CV', 'CVI18n'],
    optional: ['CVBeacon'] },
  { module: 'area-note', files: ['safety/area-note-i18n.js', 'safety/area-note.js'], publishes: ['CVLegalArea'],
    reads: ['CVUtil', 'CV'] },
  { module: 'search-coords', files: ['grid/search-coords.js'], publishes: ['CVCoords'], reads: ['CVUtil', 'OSGrid'] },
  { module: 'search-links', files: ['search/search-links.js'], publishes: ['CVLinks'], reads: ['CORVANE'] },
  { module: 'search', files: ['search/search-readers.js', 'search/search-index.js', 'search/search-rank.js', 'search/search-qualifier.js', 'search/search.js'], publishes: ['CVSearch'],
    reads: ['CVUtil', 'CVCoords', 'OSGrid', 'CVLinks', 'CVApi'] },
  { module: 'search-ui', files: ['search/search-ui-parts.js', 'search/search-ui-pin.js', 'search/search-ui-view.js', 'search/search-ui.js'],
    reads: ['CVUtil', 'CVSearch', 'CV', 'OSGrid', 'maplibregl', 'CORVANE'] },
  { module: 'pins-export', files: ['export/strings-export.js', 'export/export-text.js', 'export/export-csv.js', 'export/export-xml.js',
    'export/export-pdf.js', 'export/pins-export.js'], publishes: ['CVPinExport'], reads: ['CVUtil', 'CV', 'CVI18n'],
    optional: ['jspdf', 'CVPdfLayout'] },
  { module: 'finds', files: ['finds/finds-strings.js', 'finds/finds-record.js', 'finds/finds-store.js', 'finds/finds-photos.js',
    'finds/finds-map.js', 'finds/finds-dialog.js', 'finds/finds-form.js', 'finds/finds.js'], publishes: ['CVFinds'],
    reads: ['CVUtil', 'CV', 'CVI18n', 'OSGrid', 'maplibregl'], optional: ['CVBeacon', 'CVEngagement'] },
  { module: 'strings-layers', files: ['layers/strings-layers.js'], publishes: ['CVLayerStrings'], reads: ['CVI18n'] },
  { module: 'layers', files: ['layers/layers-rules.js', 'layers/layers-packs.js', 'layers/layers-popups.js', 'layers/layers-export.js', 'layers/layers.js'],
    reads: ['CVUtil', 'CV', 'CVLayerStrings', 'CORVANE', 'toast', 'CVOffline', 'CVCatalogue', 'NATIONAL', 'ENGLAND_BOUNDS'],
    optional: ['CV_LAYER_ASSETS_LIVE', 'saveFile'] },
  { module: 'layers-menu', files: ['layers/layers-menu.js'], reads: ['CVUtil', 'CV', 'CVLayerStrings'] },
  { module: 'history-pack-data', files: ['history/history-pack-data.js'], publishes: ['CVHistoryData'], reads: ['CVUtil'] },
  { module: 'history-pack', files: ['history/strings-history.js', 'history/history-verify.js', 'history/history-pack.js',
    'history/history-compare.js'], reads: ['CVUtil', 'CV', 'CVHistoryData', 'CVOffline', 'CORVANE'] },
  { module: 'measure', files: ['measure/strings-measure.js', 'measure/measure-geo.js', 'measure/measure.js'],
    publishes: ['CVMeasure'], reads: ['CVUtil', 'CV', 'CVI18n', 'inUSLower48'] },
  { module: 'pins', files: ['pins/strings-pins.js', 'pins/pins-height.js', 'pins/pins-gestures.js', 'pins/pins.js'],
    publishes: ['CVPins'], reads: ['CVUtil', 'CV', 'CORVANE', 'OSGrid', 'CVPinHash'] },
  { module: 'info', files: ['info/strings-info.js', 'info/info-sheets.js', 'info/info.js'], reads: ['CVUtil', 'CV', 'CVI18n'],
    optional: ['CVLegalArea', 'CVMonuments', 'CVSafety', 'CVCatalogue', 'CVApi'] },
  { module: 'feedback-rules', files: ['usage/feedback-rules.js'], publishes: ['CVFeedbackRules'] },
  { module: 'feedback', files: ['usage/feedback-queue.js', 'usage/feedback-form.js', 'usage/feedback.js'], publishes: ['CVFeedback'],
    reads: ['CVUtil', 'CVI18n', 'CORVANE', 'CV', 'CVFeedbackRules'], optional: ['CVBeacon', 'CVApi'] },
];

// The translation drop boxes: whichever file comes first makes them, many add to them, and the
// runtime takes them over.
const SHARED = new Set(['CV_I18N', 'CV_I18N_TABLES']);
// What pages read off window that no module of ours publishes.
const BROWSER = new Set(['addEventListener', 'removeEventListener', 'dispatchEvent', 'localStorage', 'navigator',
  'location', 'isSecureContext', 'matchMedia', 'open', 'crypto', 'indexedDB', 'getComputedStyle', 'innerWidth', 'innerHeight']);

// Comments go, and so do the texts of strings unless `keepStrings` (module and look-up names are strings).
function withoutComments(code, keepStrings = false) {
  let out = '';
  for (let i = 0; i < code.length;) {
    const c = code[i], next = code[i + 1];
    if (c === '/' && next === '/') { while (i < code.length && code[i] !== '\n') i++; continue; }
    if (c === '/' && next === '*') { const end = code.indexOf('*/', i + 2); i = end < 0 ? code.length : end + 2; continue; }
    // A regular expression where a value may start: skipped whole, so its quotes open no string.
    if (c === '/' && /(^|[(,=:[!&|?{};]|\breturn)\s*$/.test(out.slice(-12))) {
      let j = i + 1;
      for (let inClass = false; j < code.length && (inClass || code[j] !== '/'); j++) {
        if (code[j] === '\\') j++;
        else if (code[j] === '[') inClass = true;
        else if (code[j] === ']') inClass = false;
      }
      out += '/./';
      i = j + 1;
      continue;
    }
    if (c === "'" || c === '"' || c === '`') {
      let j = i + 1;
      while (j < code.length && code[j] !== c) j += code[j] === '\\' ? 2 : 1;
      out += keepStrings ? code.slice(i, j + 1) : c + c;
      i = j + 1;
      continue;
    }
    out += c;
    i++;
  }
  return out;
}

/**
 * What one page file does with window names: `publishes` (assigns window.X), `joins` (makes X
 * only when absent: `window.X = window.X || ...` or CVUtil.module('X')), `reads` (window.X, or a
 * bare name in `known` the file does not declare itself) and `lookups` (later('X')).
 */
export function scanFile(source, known = new Set()) {
  const withStrings = withoutComments(source, true);
  const code = withoutComments(source);
  const publishes = new Set(), joins = new Set(), reads = new Set(), lookups = new Set();
  for (const m of withStrings.matchAll(/\bmodule\(\s*'([\w$]+)'\s*(,\s*\{\s*onWindow:\s*false\s*\})?\s*\)/g)) if (!m[2]) joins.add(m[1]);
  for (const m of withStrings.matchAll(/\blater\(\s*'([\w$]+)'\s*\)/g)) lookups.add(m[1]);
  // A coverage ring set publishes its record and its test: CVRingSet.define('US_LOWER48', 'inUSLower48', ...).
  for (const m of withStrings.matchAll(/\.define\(\s*'([\w$]+)'\s*,\s*'([\w$]+)'/g)) publishes.add(m[1]).add(m[2]);
  for (const m of code.matchAll(/\bwindow\.([\w$]+)\s*=(?![=>])(\s*window\.\1\s*\|\|)?/g)) (m[2] ? joins : publishes).add(m[1]);
  for (const m of code.matchAll(/\bwindow\.([\w$]+)\b(?!\s*=(?![=>]))/g)) reads.add(m[1]);
  for (const name of known) {
    const own = new RegExp(`(?:\\b(?:const|let|var|function)\\s+|:\\s*)${name}\\b`);
    if (!own.test(code) && new RegExp(`(?<![.\\w$])${name}\\b(?!\\s*:)`).test(code)) reads.add(name);
  }
  for (const name of [...publishes, ...joins]) reads.delete(name);
  return { publishes, joins, reads, lookups };
}

/**
 * The faults in a module table, given each file's source (null for a file not in the tree):
 * a name published by two modules, read before it is published and not declared optional, or
 * published, read or looked up without the table saying so.
 */
export function linkFaults(modules, sourceOf) {
  const faults = [];
  const publisher = new Map();
  for (const row of modules) for (const name of row.publishes || []) {
    if (publisher.has(name)) faults.push(`${name} is published by ${publisher.get(name)} and ${row.module}`);
    else publisher.set(name, row.module);
  }
  // Read without `window.`: the records (capitalised) and the renderer.
  const known = new Set([...publisher.keys()].filter((n) => /^[A-Z_][\w$]*$/.test(n) || n === 'maplibregl'));
  const seen = new Set();
  for (const row of modules) {
    const publishes = new Set(row.publishes || []);
    const reads = new Set(row.reads || []);
    const optional = new Set(row.optional || []);
    const found = { publishes: new Set(), reads: new Set(), lookups: new Set() };
    for (const file of row.files) {
      const source = sourceOf(file);
      if (source === null) continue;
      const scan = scanFile(source, known);
      for (const name of scan.publishes) found.publishes.add(name);
      // Making a name when absent publishes it only in the first module that does so.
      for (const name of scan.joins) found[publishes.has(name) || !seen.has(name) && !publisher.has(name) ? 'publishes' : 'reads'].add(name);
      for (const name of scan.reads) if (!found.publishes.has(name)) found.reads.add(name);
      for (const name of scan.lookups) found.lookups.add(name);
    }
    for (const name of found.publishes) {
      if (!SHARED.has(name) && !publishes.has(name)) faults.push(`${row.module} publishes ${name} without saying so`);
    }
    for (const name of publishes) {
      if (!found.publishes.has(name) && row.files.every((f) => sourceOf(f) !== null)) faults.push(`${row.module} says it publishes ${name} but does not`);
    }
    for (const name of found.reads) {
      if (SHARED.has(name) || BROWSER.has(name) || publishes.has(name) || reads.has(name) || optional.has(name)) continue;
      faults.push(`${row.module} reads ${name} without saying so`);
    }
    for (const name of found.lookups) {
      if (!optional.has(name)) faults.push(`${row.module} looks up ${name} without declaring it optional`);
    }
    for (const name of reads) {
      if (!seen.has(name) && !publishes.has(name)) {
        faults.push(publisher.has(name) ? `${row.module} reads ${name} before ${publisher.get(name)} publishes it`
          : `${row.module} reads ${name}, which no module publishes`);
      }
      if (!found.reads.has(name)) faults.push(`${row.module} says it reads ${name} but does not`);
    }
    for (const name of optional) if (!found.reads.has(name) && !found.lookups.has(name)) faults.push(`${row.module} says it may ask for ${name} but does not`);
    for (const name of publishes) seen.add(name);
  }
  return faults;
}

const pageSource = (file) => (existsSync(webRoot + file) ? readFileSync(webRoot + file, 'utf8') : null);

test('every module says what it publishes, reads and may ask for later, and reads nothing before it is published', () => {
  assert.deepEqual(linkFaults(MODULES, (file) => (file.startsWith('vendor/') ? null : pageSource(file))), []);
});

test('the link check fails on a name read early, published twice, or left out of the table', () => {
  const files = {
    'a.js': "window.A = 1; const b = window.B; const c = CVUtil.later('C');",
    'b.js': 'window.B = window.A;',
    'c.js': 'window.C = 3; window.B = 4; window.D = 5;',
  };
  const rows = [
    { module: 'a', files: ['a.js'], publishes: ['A'], reads: ['B'], optional: [] },
    { module: 'b', files: ['b.js'], publishes: ['B'], reads: ['A'] },
    { module: 'c', files: ['c.js'], publishes: ['C', 'B'] },
  ];
  assert.deepEqual(linkFaults(rows, (file) => files[file]), [
    'B is published by b and c',
    'a looks up C without declaring it optional',
    'a reads B before b publishes it',
    'c publishes D without saying so',
  ]);
  // Declared optional, the early read and the look-up are what the page expects.
  rows[0].reads = [];
  rows[0].optional = ['B', 'C'];
  assert.deepEqual(linkFaults(rows.slice(0, 2), (file) => files[file]), []);
});

const html = readFileSync(`${webRoot}index.html`, 'utf8');
const listed = (pattern) => [...html.matchAll(pattern)].map((m) => m[1]);

test('index.html loads the modules in order, and only those', () => {
  assert.deepEqual(listed(/<script src="([^"]+)"><\/script>/g), MODULES.flatMap((row) => row.files));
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
