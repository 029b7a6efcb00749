// Layer packs, part of the `layers` module: the rules that need no map. Descriptor
// checks, the stored state, density files, the GeoJSON cache, and the view tests
// behind credit lines and the menu's open groups.
(function () {
  'use strict';

  const { parts } = window.CVUtil.module('layers', { onWindow: false });
  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

  const ID = /^[a-z][a-z0-9-]*$/;
  const KINDS = ['raster', 'vector', 'heat'];
  const SOURCE_TYPES = ['raster', 'vector', 'geojson'];
  const filled = (v) => typeof v === 'string' && v.trim() !== '';

  /** Whether a descriptor may be registered; `taken(id)` says whether an id is in use. */
  function validDescriptor(d, taken = () => false) {
    if (!d || typeof d !== 'object') return false;
    if (typeof d.id !== 'string' || !ID.test(d.id) || taken(d.id)) return false;
    if (!['name', 'country', 'attribution', 'licence'].every((f) => filled(d[f]))) return false;
    if (KINDS.indexOf(d.kind) < 0 || typeof d.offline !== 'boolean') return false;
    const b = d.bounds;
    if (!Array.isArray(b) || b.length !== 4 || !b.every(Number.isFinite)) return false;
    if (!(b[0] >= -180 && b[2] <= 180 && b[1] >= -90 && b[3] <= 90 && b[0] < b[2] && b[1] < b[3])) return false;
    if (!Number.isFinite(d.minzoom) || !Number.isFinite(d.maxzoom)) return false;
    if (!(d.minzoom >= 0 && d.maxzoom <= 24 && d.minzoom < d.maxzoom)) return false;
    const s = d.source;
    if (!s || typeof s !== 'object' || SOURCE_TYPES.indexOf(s.type) < 0) return false;
    if (d.kind === 'heat' && s.type === 'raster') return false;
    if (s.type === 'vector' && !filled(d.sourceLayer)) return false;
    return true;
  }

  const FOUR_DIGITS = /^\d{4}$/;
  // Packs not registered now (a later module's, or an older build's) keep their state, but
  // only a few of them: a damaged store must not grow every write.
  const UNKNOWN_KEPT = 8;
  const ID_LONGEST = 64;

  /** A stored entry cut to the fields a pack reads, each kept only when well typed; null when none is. */
  function storedEntry(value) {
    if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
    const entry = {};
    if (typeof value.enabled === 'boolean') entry.enabled = value.enabled;
    if (typeof value.opacity === 'number' && Number.isFinite(value.opacity)) entry.opacity = value.opacity;
    if (typeof value.year === 'string' && FOUR_DIGITS.test(value.year)) entry.year = value.year;
    return Object.keys(entry).length ? entry : null;
  }

  /**
   * The stored record: pack id → entry of the fields a pack reads. Unreadable text gives an
   * empty record; ids that no pack could have, and entries with nothing usable, are dropped.
   */
  function readStored(text) {
    let value;
    try { value = JSON.parse(text); } catch (e) { return {}; }
    if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
    const out = {};
    for (const id of Object.keys(value)) {
      if (id.length > ID_LONGEST || !ID.test(id)) continue;
      const entry = storedEntry(value[id]);
      if (entry) out[id] = entry;
    }
    return out;
  }

  /** The entries of packs `known(id)` says are registered, and the first few of the others. */
  function keptStored(stored, known) {
    const out = {};
    let unknown = 0;
    for (const id of Object.keys(stored)) {
      if (known(id)) out[id] = stored[id];
      else if (unknown < UNKNOWN_KEPT) { out[id] = stored[id]; unknown++; }
    }
    return out;
  }

  /** A pack's starting state from its stored entry; each field falls back on its own. */
  function initialState(d, stored) {
    const entry = stored && own(stored, d.id) && stored[d.id] && typeof stored[d.id] === 'object' ? stored[d.id] : {};
    const state = {
      enabled: typeof entry.enabled === 'boolean' ? entry.enabled : d.defaultOn === true,
      opacity: typeof entry.opacity === 'number' && Number.isFinite(entry.opacity) ? Math.min(1, Math.max(0, entry.opacity)) : 1,
      loading: false,
      error: false,
    };
    if (d.yearDimension) state.year = typeof entry.year === 'string' && FOUR_DIGITS.test(entry.year) ? entry.year : d.defaultYear;
    return state;
  }

  /** The Swiss year list from heat/swiss-years.json, or null when it cannot be used. */
  function swissYears(file) {
    const layers = file && typeof file === 'object' && file.layers;
    const list = layers && typeof layers === 'object' ? layers['ch.swisstopo.hiks-siegfried'] : null;
    if (!Array.isArray(list)) return null;
    const years = list.filter((y) => typeof y === 'string' && FOUR_DIGITS.test(y));
    return years.indexOf('1949') >= 0 ? years : null;
  }

  /** Density cells as weighted points; throws "Unsafe density data" for a file that breaks the rules. */
  function densityPoints(file) {
    const unsafe = () => new Error('Unsafe density data');
    if (!file || typeof file !== 'object' || file.threshold !== 5 || !Array.isArray(file.cells)) throw unsafe();
    const features = file.cells.map((cell) => {
      if (!Array.isArray(cell) || cell.length !== 3 || !cell.every((n) => typeof n === 'number' && Number.isFinite(n)) || cell[2] < 5) {
        throw unsafe();
      }
      return { type: 'Feature', geometry: { type: 'Point', coordinates: [cell[0], cell[1]] }, properties: { weight: cell[2] } };
    });
    return { type: 'FeatureCollection', features };
  }

  /** The finds density points: one per valid longitude–latitude pair. */
  function findsPoints(pairs) {
    const features = (Array.isArray(pairs) ? pairs : []).filter((p) => Array.isArray(p) && p.length === 2 &&
      p.every((n) => typeof n === 'number' && Number.isFinite(n)) && Math.abs(p[0]) <= 180 && Math.abs(p[1]) <= 90)
      .map((p) => ({ type: 'Feature', geometry: { type: 'Point', coordinates: [p[0], p[1]] }, properties: { weight: 1 } }));
    return { type: 'FeatureCollection', features };
  }

  // ---- the GeoJSON cache --------------------------------------------------------------------

  // Fetch and parse times of pack files, for the benchmark and for diagnosis.
  function timed(name, start) {
    try { performance.measure(name, { start, end: performance.now() }); } catch (e) { /* no user timing here */ }
  }
  const now = () => (typeof performance !== 'undefined' && performance.now ? performance.now() : Date.now());

  const CACHE_ENTRIES = 4;
  const CACHE_BYTES = 25165824; // 24 MiB, counted as 8 bytes per character of the file

  /**
   * Parsed GeoJSON files by address: newest last, at most 4 entries and 24 MiB in all.
   * `load(url)` resolves to the file's text (and throws on failure).
   */
  function geojsonCache(load, { entries = CACHE_ENTRIES, bytes = CACHE_BYTES } = {}) {
    const held = new Map(); // url → { promise, size }
    const total = () => Array.from(held.values()).reduce((sum, e) => sum + e.size, 0);
    function trim() {
      while (held.size > entries || total() > bytes) held.delete(held.keys().next().value);
    }
    function get(url) {
      const hit = held.get(url);
      if (hit) {
        held.delete(url);
        held.set(url, hit);
        return hit.promise;
      }
      const entry = { size: 0, promise: null };
      const fetched = now();
      entry.promise = Promise.resolve().then(() => load(url)).then((text) => {
        timed('cv-layers-fetch ' + url, fetched);
        const parsed = now();
        const data = JSON.parse(text);
        timed('cv-layers-parse ' + url, parsed);
        if (held.get(url) === entry) {
          entry.size = 8 * text.length;
          if (entry.size > bytes) held.delete(url);
          trim();
        }
        return data;
      }, (error) => {
        if (held.get(url) === entry) held.delete(url);
        throw error;
      });
      // A file that does not parse is a failed fetch too.
      entry.promise.catch(() => { if (held.get(url) === entry) held.delete(url); });
      held.set(url, entry);
      trim();
      return entry.promise;
    }
    return { get, keys: () => Array.from(held.keys()), size: total, clear: () => held.clear() };
  }

  // ---- view tests -------------------------------------------------------------------------

  /**
   * Whether a pack's bounds meet the view, through the 360° shifts of a map panned round the
   * globe. `view` is { west, south, east, north, lng } (lng the map centre's longitude).
   */
  function boundsMeetView(bounds, view) {
    const [west, south, east, north] = bounds;
    if (view.south > north || view.north < south) return false;
    const shift = 360 * Math.round((view.lng - (west + east) / 2) / 360);
    return [-360, 0, 360].some((k) => view.west <= east + shift + k && view.east >= west + shift + k);
  }

  /** The menu's group test: R from the view's middle, then R − 1, R and R + 1 whole turns. */
  function groupMeetsView(bounds, view) {
    const [west, south, east, north] = bounds;
    if (view.south > north || view.north < south) return false;
    const r = Math.round(((view.west + view.east) / 2 - (west + east) / 2) / 360);
    return [r - 1, r, r + 1].some((j) => west + 360 * j <= view.east && east + 360 * j >= view.west);
  }

  /** Credit lines for packs in registry order: attribution, licence, licence address, export note. */
  function creditLines(packs) {
    const lines = [];
    for (const p of packs) {
      const line = [p.attribution, p.licence, p.licenceUrl, p.exportNote].filter(filled).join(' · ');
      if (line && lines.indexOf(line) < 0) lines.push(line);
    }
    return lines;
  }

  /** Whether a hillfort record address is a record page of the atlas's own site, over https. */
  function atlasRecord(url) {
    return typeof url === 'string' && /^https:\/\/hillforts\.arch\.ox\.ac\.uk\/records\/[A-Z0-9]+\.html$/.test(url);
  }

  Object.assign(parts, {
    validDescriptor, readStored, keptStored, initialState, swissYears, densityPoints, findsPoints,
    geojsonCache, boundsMeetView, groupMeetsView, creditLines, atlasRecord,
    CACHE_ENTRIES, CACHE_BYTES, UNKNOWN_KEPT,
  });
})();
