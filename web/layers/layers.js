// Layer packs: the registry of optional overlays (CV.layers), their state and its
// storage, loading each pack onto the map with the last request winning, and the credit
// lines of the packs in view. Popups and the export are their own files.
(function () {
  'use strict';

  const CV = window.CV;
  const map = CV && CV.map;
  const S = window.CVLayerStrings;
  const { parts: P } = window.CVUtil.module('layers', { onWindow: false });
  if (!map || !S || !P) return;

  const config = window.CORVANE || {};
  const origins = config.origins || {};
  const STORE_KEY = 'cv.layers.v1';
  const YEARS_FILE = 'heat/swiss-years.json';
  const HEAT_RAMP = ['rgba(33,102,172,0)', '#2166ac', '#67a9cf', '#fddbc7', '#ef8a62', '#b2182b'];
  const TEXT_FIELDS = ['name', 'country', 'note', 'unit', 'exportNote', 'licence', 'attribution'];

  const t = (key, fallback) => {
    const text = window.CVUtil.t(key);
    return text !== key ? text : fallback !== undefined ? fallback : S.text(key);
  };
  const fire = () => window.dispatchEvent(new Event('cv-layers-change'));
  const copy = (value) => JSON.parse(JSON.stringify(value));
  const toast = (message) => {
    const show = CV.toast || window.toast;
    if (typeof show === 'function') show(message);
  };

  // ---- stored state -----------------------------------------------------------------------

  let storage = null;
  try { storage = window.localStorage; } catch (e) { storage = null; }
  let storedText;
  try { storedText = storage ? storage.getItem(STORE_KEY) : null; } catch (e) { storedText = null; }
  let stored = P.readStored(storedText);

  const registry = [];          // deep copies, registration order
  const byId = new Map();       // id → descriptor
  const states = new Map();     // id → state
  const loads = new Map();      // id → token of the load in flight
  const density = new Map();    // id → promise of the pack's density collection (page life)
  const dataKnown = new Map();  // embedded data path → true (carried) / false (not in this build)
  const national = { lidarOn: true, opacity: 0.85 };
  let started = false;
  let swissYears = ['1949'];

  function writeStored() {
    // Entries of packs not registered (yet) are kept, so a pack that registers later
    // (or an older build's pack) does not lose its state; the load keeps only a few.
    const out = {};
    for (const id of Object.keys(stored)) if (!byId.has(id) && stored[id] && typeof stored[id] === 'object') out[id] = stored[id];
    for (const d of registry) {
      const s = states.get(d.id);
      const entry = { enabled: s.enabled, opacity: s.opacity };
      if (d.yearDimension) entry.year = s.year;
      out[d.id] = entry;
    }
    stored = out;
    try { if (storage) storage.setItem(STORE_KEY, JSON.stringify(out)); } catch (e) { /* ignored */ }
  }

  // ---- availability -----------------------------------------------------------------------

  // Embedded files this build may lack: relative paths of a pack's data.
  function embeddedPath(d) {
    const data = d.source && d.source.data;
    return typeof data === 'string' && !/^[a-z][a-z0-9+.-]*:/i.test(data) && !data.startsWith('//') ? data : null;
  }

  // A missing embedded file is answered with the page itself, so a carried file is one
  // whose answer is not HTML.
  function probe(path) {
    if (dataKnown.has(path)) return;
    dataKnown.set(path, null);
    fetch(path, { method: 'HEAD', cache: 'no-store' }).then((r) => {
      const type = (r.headers.get('content-type') || '').toLowerCase();
      return r.ok && type.indexOf('text/html') < 0;
    }, () => false).then((carried) => {
      dataKnown.set(path, carried);
      if (started) refresh(); else fire();
    });
  }

  function available(d) {
    if (!d || typeof d !== 'object') return false;
    if (d.remoteAsset) {
      const live = window.CV_LAYER_ASSETS_LIVE;
      if (!live || typeof live !== 'object' || live[d.remoteAsset] !== true) return false;
    }
    const source = d.source || {};
    if (source.localFinds) {
      // Offered once the finds log holds a find.
      const finds = CV.finds;
      const points = finds && finds.densityPoints;
      if (!Array.isArray(points) || !points.length) return false;
    }
    const path = embeddedPath(d);
    return !path || dataKnown.get(path) === true;
  }

  // ---- registry ---------------------------------------------------------------------------

  function invalid() { return new Error('Invalid layer pack'); }

  function register(descriptor) {
    if (!P.validDescriptor(descriptor, (id) => byId.has(id))) throw invalid();
    let d;
    try { d = copy(descriptor); } catch (e) { throw invalid(); }
    for (const f of TEXT_FIELDS) {
      if (d[f + 'Key'] || typeof d[f] !== 'string') continue;
      const key = S.keyFor(d[f]);
      if (key) d[f + 'Key'] = key;
    }
    if (d.source.localFinds) d.private = true;
    registry.push(d);
    byId.set(d.id, d);
    const state = P.initialState(d, stored);
    if (d.yearDimension && yearsLoaded && swissYears.indexOf(state.year) < 0) state.year = d.defaultYear || '1949';
    states.set(d.id, state);
    const path = embeddedPath(d);
    if (path) probe(path);
    if (started) { sync(d); fire(); }
    return d.id;
  }

  /** A copy of a descriptor with its texts in the current language. */
  function translated(d) {
    const out = copy(d);
    for (const f of TEXT_FIELDS) {
      const key = d[f + 'Key'];
      if (!key) continue;
      const text = t(key, '');
      if (text) out[f] = text;
    }
    return out;
  }

  // ---- drawing ----------------------------------------------------------------------------

  const layerId = (d) => (d.existing ? d.id : 'pack-' + d.id);
  const shouldShow = (d) => !!(states.get(d.id) && states.get(d.id).enabled && available(d));

  // ---- popups and export ----------------------------------------------------------------

  const popups = P.packPopups({
    map, S, layerId,
    candidates: () => registry.filter((d) => d.popup && available(d) && map.getLayer(layerId(d))),
    showMapPopup: () => CV.showMapPopup,
  });
  const exporter = P.packExport({ byId: (id) => byId.get(id), t, toast });

  function weight() {
    return ['max', 0, ['to-number', ['coalesce', ['get', 'weight'], 1], 1]];
  }

  function layerFor(d) {
    const id = layerId(d);
    const base = { id, source: id, minzoom: d.minzoom, maxzoom: d.maxzoom };
    if (d.kind === 'heat') {
      const ramp = ['interpolate', ['linear'], ['heatmap-density']];
      [0, 0.2, 0.4, 0.6, 0.8, 1].forEach((stop, i) => ramp.push(stop, HEAT_RAMP[i]));
      return Object.assign(base, {
        type: 'heatmap',
        paint: {
          'heatmap-weight': ['interpolate', ['linear'], ['zoom'], 5, ['/', weight(), 10], 13, ['/', weight(), 6]],
          'heatmap-radius': ['interpolate', ['linear'], ['zoom'], 5, 9, 9, 20, 13, 32],
          'heatmap-intensity': ['interpolate', ['linear'], ['zoom'], 5, 0.7, 13, 2],
          'heatmap-color': ramp,
        },
      });
    }
    if (d.kind === 'raster') return Object.assign(base, { type: 'raster', paint: {} });
    const vector = d.source.type === 'vector' ? { 'source-layer': d.sourceLayer } : {};
    if (d.geometry === 'line') {
      return Object.assign(base, vector, {
        type: 'line',
        paint: {
          'line-color': '#b54b1c',
          'line-width': ['interpolate', ['linear'], ['zoom'], 7, 2, 16, 5],
          'line-dasharray': [3, 1.5],
        },
      });
    }
    return Object.assign(base, vector, { type: 'circle', paint: { 'circle-radius': 5, 'circle-color': '#e8a33d' } });
  }

  function applyOpacity(d) {
    const id = layerId(d);
    const layer = map.getLayer(id);
    if (!layer) return;
    const a = states.get(d.id).opacity;
    if (d.existing) map.setPaintProperty(id, 'raster-opacity', a * national.opacity);
    else if (d.kind === 'heat') map.setPaintProperty(id, 'heatmap-opacity', ['interpolate', ['linear'], ['zoom'], 5, 0.8 * a, 12, 0.8 * a, 14, 0]);
    else if (d.kind === 'raster') map.setPaintProperty(id, 'raster-opacity', a);
    else if (layer.type === 'line') map.setPaintProperty(id, 'line-opacity', a);
    else map.setPaintProperty(id, 'circle-opacity', a);
  }

  function removeFromMap(d) {
    const id = layerId(d);
    if (map.getLayer(id)) map.removeLayer(id);
    if (map.getSource(id)) map.removeSource(id);
  }

  function fetchText(url) {
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error('Layer data unavailable');
      return r.text();
    });
  }
  const cache = P.geojsonCache(fetchText);

  let yearsLoaded = false;
  let yearsWaiters = [];
  const yearsReady = () => (yearsLoaded ? Promise.resolve() : new Promise((resolve) => yearsWaiters.push(resolve)));

  function densityFor(d) {
    if (!density.has(d.id)) {
      const loading = fetchText(d.source.data).then((text) => P.densityPoints(JSON.parse(text)));
      // A failure is forgotten, so the next switch-on fetches again.
      loading.catch(() => { if (density.get(d.id) === loading) density.delete(d.id); });
      density.set(d.id, loading);
    }
    return density.get(d.id);
  }

  async function buildSource(d) {
    const source = copy(d.source);
    source.attribution = d.attribution;
    delete source.format;
    delete source.localFinds;
    const state = states.get(d.id);
    if (d.yearDimension) {
      await yearsReady();
      if (swissYears.indexOf(state.year) < 0) state.year = '1949';
    }
    const id = layerId(d);
    if (d.source.localFinds) {
      const finds = CV.finds;
      source.data = P.findsPoints(finds && finds.densityPoints);
    } else if (d.source.format === 'density-cells') {
      source.data = await densityFor(d);
    } else if (source.type === 'geojson' && typeof source.data === 'string') {
      source.data = await cache.get(source.data);
    }
    if (source.type !== 'geojson') {
      source.bounds = d.bounds.slice();
      source.minzoom = d.minzoom;
      source.maxzoom = d.nativeMaxzoom !== undefined ? d.nativeMaxzoom : d.maxzoom;
    }
    if (source.type === 'raster' && Array.isArray(source.tiles)) {
      const year = d.yearDimension ? state.year : '';
      const wrap = window.CVOffline && window.CVOffline.wrap;
      source.tiles = source.tiles.map((template, i) => {
        const filled = year ? template.split('{year}').join(year) : template;
        // Each year is its own tile source, so tiles of one year never answer for another.
        const tileId = id + (year ? '-y' + year : '') + (i ? '-' + i : '');
        // A pack that registered its own tile source (the historic map pack) is already on the scheme.
        if (typeof wrap !== 'function' || filled.startsWith('cvc://')) return filled;
        return wrap(tileId, filled, true, null, { minzoom: d.minzoom });
      });
    }
    return source;
  }

  function sync(d) {
    if (!started) return;
    const state = states.get(d.id);
    const show = shouldShow(d);
    if (d.existing) {
      if (map.getLayer(d.id)) {
        map.setLayoutProperty(d.id, 'visibility', show && national.lidarOn ? 'visible' : 'none');
        applyOpacity(d);
      }
      return;
    }
    const id = layerId(d);
    if (!show) {
      loads.delete(d.id);
      state.loading = false;
      if (popups.ownedBy(d.id)) popups.close();
      removeFromMap(d);
      return;
    }
    if (map.getLayer(id)) { applyOpacity(d); return; }
    // A failed pack waits for the user to switch it on again.
    if (loads.has(d.id) || state.error) return;
    const token = {};
    loads.set(d.id, token);
    state.loading = true;
    state.error = false;
    fire();
    buildSource(d).then((source) => {
      if (loads.get(d.id) !== token || !shouldShow(d)) return;
      removeFromMap(d);
      map.addSource(id, source);
      map.addLayer(layerFor(d), map.getLayer('sm-fill') ? 'sm-fill' : undefined);
      applyOpacity(d);
    }).catch((error) => {
      if (loads.get(d.id) !== token) return;
      console.warn('layer pack ' + d.id + ':', error && error.message ? error.message : error);
      try { removeFromMap(d); } catch (e) { /* already gone */ }
      state.error = true;
    }).then(() => {
      if (loads.get(d.id) !== token) return;
      loads.delete(d.id);
      state.loading = false;
      fire();
    });
  }

  function syncAll() { registry.forEach(sync); }
  function refresh() { syncAll(); fire(); }

  function start() {
    if (started) return;
    started = true;
    syncAll();
    fire();
  }

  // Starts once the map renders with the monument fill, so packs sit below it.
  function maybeStart() {
    if (!started && map.getLayer('sm-fill')) start();
  }
  try { if (map.isStyleLoaded() && map.getLayer('sm-fill')) start(); } catch (e) { /* style not ready */ }
  if (!started) {
    const onRender = () => {
      maybeStart();
      if (started) map.off('render', onRender);
    };
    map.on('render', onRender);
  }
  map.on('style.load', () => { if (started) syncAll(); });

  // ---- the Swiss year list ----------------------------------------------------------------

  function yearsArrived(list) {
    yearsLoaded = true;
    if (list) {
      swissYears = list.slice();
      for (const d of registry) {
        const s = states.get(d.id);
        if (d.yearDimension && swissYears.indexOf(s.year) < 0) s.year = d.defaultYear || '1949';
      }
    }
    const waiting = yearsWaiters;
    yearsWaiters = [];
    waiting.forEach((resolve) => resolve());
    fire();
  }
  fetch(YEARS_FILE).then((r) => (r.ok ? r.json() : null)).then((file) => P.swissYears(file), () => null)
    .catch(() => null).then(yearsArrived);

  // ---- setters ----------------------------------------------------------------------------

  async function setEnabled(id, on) {
    const d = byId.get(id);
    if (!d) return false;
    on = !!on;
    if (on && !available(d)) return false;
    const state = states.get(id);
    if (on) state.error = false;
    state.enabled = on;
    writeStored();
    sync(d);
    fire();
    return true;
  }

  function setOpacity(id, value) {
    const d = byId.get(id);
    if (!d || typeof value !== 'number' || !Number.isFinite(value)) return false;
    states.get(id).opacity = Math.min(1, Math.max(0, value));
    writeStored();
    if (started) applyOpacity(d);
    fire();
    return true;
  }

  async function setYear(id, year) {
    const d = byId.get(id);
    if (!d || !d.yearDimension) return false;
    year = String(year);
    if (swissYears.indexOf(year) < 0) return false;
    const state = states.get(id);
    state.year = year;
    writeStored();
    // Rebuild: a load in flight for the old year is dropped.
    loads.delete(id);
    state.loading = false;
    removeFromMap(d);
    sync(d);
    fire();
    return true;
  }

  function applyNational(settings) {
    if (settings && typeof settings === 'object') {
      if (typeof settings.lidarOn === 'boolean') national.lidarOn = settings.lidarOn;
      if (typeof settings.opacity === 'number' && Number.isFinite(settings.opacity)) national.opacity = settings.opacity;
    }
    registry.forEach((d) => { if (d.existing) sync(d); });
  }

  // ---- credits ----------------------------------------------------------------------------

  function currentView() {
    const b = map.getBounds();
    return { west: b.getWest(), south: b.getSouth(), east: b.getEast(), north: b.getNorth(), lng: map.getCenter().lng };
  }

  function visible(d) {
    const id = layerId(d);
    if (!map.getLayer(id) || map.getLayoutProperty(id, 'visibility') === 'none' || !available(d)) return false;
    const z = map.getZoom();
    return d.minzoom <= z && z < d.maxzoom && P.boundsMeetView(d.bounds, currentView());
  }

  function exportCredits() {
    return P.creditLines(registry.filter(visible).map(translated));
  }

  // ---- finds density ----------------------------------------------------------------------

  let findsOffered = false;
  window.addEventListener('cv-finds-change', () => {
    // The first find offers the pack, and deleting the last withdraws it: the menu follows.
    const offered = registry.some((d) => d.source.localFinds && available(d));
    if (offered !== findsOffered) { findsOffered = offered; fire(); }
    for (const d of registry) {
      if (!d.source.localFinds || !shouldShow(d)) continue;
      const source = map.getSource(layerId(d));
      if (source && source.setData) source.setData(P.findsPoints(CV.finds && CV.finds.densityPoints));
      else sync(d);
    }
  });

  // ---- the record -------------------------------------------------------------------------

  const api = {
    register,
    state: (id) => (states.has(id) ? Object.assign({}, states.get(id)) : null),
    available,
    setEnabled,
    setOpacity,
    setYear,
    showPopup: popups.show,
    hasPopup: popups.isOpen,
    exportData: exporter.exportData,
    exportButton: exporter.exportButton,
    privateLayerIds: () => registry.filter((d) => d.private).map(layerId),
    exportCredits,
    applyNational,
    refresh,
    visible: (id) => (byId.has(id) ? visible(byId.get(id)) : false),
  };
  Object.defineProperties(api, {
    registry: { get: () => registry.map(translated), enumerable: true },
    swissYears: { get: () => swissYears.slice(), enumerable: true },
    cdn: { get: () => P.cdn(origins), enumerable: true },
  });
  CV.layers = Object.freeze(api);

  // ---- the built-in packs -----------------------------------------------------------------

  const catalogue = window.CVCatalogue || {};
  const sources = catalogue.sources || {};
  const packs = P.builtIn({
    origins,
    national: window.NATIONAL,
    nationalTiles: (id) => (sources[id] && sources[id].tiles) || [],
    S,
  });
  for (const d of packs) {
    try { register(d); } catch (e) { console.warn('layer pack ' + d.id + ' refused'); }
  }

  // What the store held beyond the packs and a few unknown ones goes now, once.
  stored = P.keptStored(stored, (id) => byId.has(id));
  const keptText = JSON.stringify(stored);
  if (storedText !== null && keptText !== storedText) {
    try { storage.setItem(STORE_KEY, keptText); } catch (e) { /* ignored */ }
  }
})();
