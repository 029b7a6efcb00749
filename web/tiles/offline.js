// tiles/: the tile scheme, split by job: the saved-tile store (offline-store.js), fetching
// (offline-fetch.js), pixel work (offline-pixels.js), the scheme itself (here), and the
// terrain availability line (terrain-status.js).
//
// The cvc tile scheme: every relief, street, high-detail and historic tile is
// asked for here. Per tile it decides whether the tile can hold data at all,
// serves a saved offline copy, else fetches from the provider, tidies the
// pixels, and falls back to a saved coarser tile when nothing else can be had.
//
// CVOffline: wrap(id, template, raster, inside, options), terrainAvailability().
// Its parts (CVUtil.module('CVOffline').parts) are what the tile scheme's files (offline-store,
// offline-fetch, offline-pixels, offline, loaded in that order) share among themselves.
// parts.areaDownload: the few the offline area download uses, in one place: the source registry
// (sources), tileKey, resolveTileUrl(source, z, x, y), mayHoldData(record, z, x, y),
// openTileDb, readSavedTile(key, source, z, x, y), saveTileForArea(key, bytes, areaId),
// deleteAreaTiles(areaId), fetchWithIdleTimeout(attempt, signal),
// readBodyWithProgress(response, progress), detectIgnNoData(response, id, z, x, y), isAbort.
(() => {
  'use strict';
  const { record: CVOffline, parts } = window.CVUtil.module('CVOffline');

  const SCHEME = 'cvc';
  const R = 20037508.342789244;
  const AVAILABILITY_LIMIT = 512;
  const STREET_TEMPLATE_KEY = 'cv.ofm.tpl';

  // ---- source registry

  const sources = new Map();

  /**
   * Registers (or replaces) a tile source and answers the cvc template its
   * map source uses instead of the provider's.
   */
  function wrap(id, template, raster = true, inside = null, options = null) {
    const o = options || {};
    const fn = (f) => (typeof f === 'function' ? f : null);
    const availability = o.availability || null;
    sources.set(String(id), {
      id: String(id),
      tpl: template,
      raster: raster !== false,
      inside: fn(inside),
      knock: o.knock || null,
      clip: o.clip || null,
      blank: o.blank == null ? null : o.blank,
      minzoom: o.minzoom || 0,
      coverage: fn(o.coverage),
      availability,
      indexed: !!o.indexed,
      verifyTile: fn(o.verifyTile) || (availability === 'ign-wmts' ? parts.decodesAsImage : null),
      hasTile: fn(o.hasTile),
    });
    return `${SCHEME}://${id}/{z}/{x}/{y}`;
  }

  function sourceRecord(source) {
    return typeof source === 'string' ? sources.get(source) || null : source || null;
  }

  // ---- tile geometry

  const tileKey = (id, z, x, y) => `${id}/${z}/${x}/${y}`;

  function tileLat(t, z) {
    return (Math.atan(Math.sinh(Math.PI * (1 - (2 * t) / 2 ** z))) * 180) / Math.PI;
  }

  /** [west, south, east, north] of a tile, in degrees. */
  function tileBounds(z, x, y) {
    const n = 2 ** z;
    return [(x / n) * 360 - 180, tileLat(y + 1, z), ((x + 1) / n) * 360 - 180, tileLat(y, z)];
  }

  function tileCentre(z, x, y) {
    const n = 2 ** z;
    return [((x + 0.5) / n) * 360 - 180, tileLat(y + 0.5, z)];
  }

  /** The shortest decimal that reads back to the same number, never in exponent form. */
  function shortestNumber(n) {
    const text = String(n);
    const m = /^(-?)(\d+)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
    if (!m) return text;
    const digits = m[2] + (m[3] || '');
    const point = m[2].length + Number(m[4]);
    if (point <= 0) return `${m[1]}0.${'0'.repeat(-point)}${digits}`;
    if (point >= digits.length) return m[1] + digits + '0'.repeat(point - digits.length);
    return `${m[1]}${digits.slice(0, point)}.${digits.slice(point)}`;
  }

  /** The tile's Web Mercator extent in metres: minx,miny,maxx,maxy. */
  function bboxEpsg3857(z, x, y) {
    const size = (2 * R) / 2 ** z;
    const minx = x * size - R;
    const maxy = R - y * size;
    return [minx, maxy - size, minx + size, maxy].map(shortestNumber).join(',');
  }

  /** The provider URL of one tile (waits for a template provider first). */
  async function resolveTileUrl(source, z, x, y) {
    const src = sourceRecord(source);
    if (!src) throw new Error('unknown tile source');
    const template = typeof src.tpl === 'function' ? await src.tpl() : await src.tpl;
    return String(template)
      .replace('{z}', () => String(z))
      .replace('{x}', () => String(x))
      .replace('{y}', () => String(y))
      .replace('{bbox-epsg-3857}', () => bboxEpsg3857(z, x, y));
  }

  // ---- availability of the IGN services

  const availability = new Map();

  /** Records the latest state of an availability-tracked tile and tells the page. */
  function recordAvailability(source, z, x, y, state) {
    const key = tileKey(source, z, x, y);
    availability.delete(key);
    if (state !== 'available') {
      availability.set(key, { source, z, x, y, state, bounds: tileBounds(z, x, y) });
      if (availability.size > AVAILABILITY_LIMIT) availability.delete(availability.keys().next().value);
    }
    window.dispatchEvent(new CustomEvent('cv-terrain-availability', { detail: { source, z, x, y, state } }));
  }

  /** A copy of the tiles currently known to be unavailable. */
  function terrainAvailability() {
    return Array.from(availability.values(), (e) => ({ ...e, bounds: e.bounds.slice() }));
  }

  // ---- street base-map template

  let streetTemplate = null;
  let streetDiscovery = null;

  // Only web addresses are taken as templates, whether from the document or from storage.
  const isWebTemplate = (t) => typeof t === 'string' && /^https?:\/\//i.test(t);

  function storedStreetTemplate() {
    try {
      const stored = localStorage.getItem(STREET_TEMPLATE_KEY);
      return isWebTemplate(stored) ? stored : null;
    } catch {
      return null;
    }
  }

  async function discoverStreetTemplate() {
    const origins = (window.CORVANE && window.CORVANE.origins) || {};
    try {
      if (!origins.street) throw new Error('no street origin');
      const response = await fetch(`${origins.street}/planet`);
      if (!response.ok) throw new Error(`TileJSON ${response.status}`);
      const doc = await response.json();
      const template = doc && Array.isArray(doc.tiles) ? doc.tiles[0] : null;
      if (!isWebTemplate(template)) throw new Error('TileJSON without tiles');
      streetTemplate = template;
      try {
        localStorage.setItem(STREET_TEMPLATE_KEY, template);
      } catch {
        // Storage full or blocked: the template still serves this session.
      }
      return template;
    } catch {
      const stored = storedStreetTemplate();
      if (stored) {
        streetTemplate = stored;
        return stored;
      }
      throw new Error('base map unavailable offline');
    }
  }

  /** The street vector tile template, discovered once per page load. */
  function streetTemplateProvider() {
    if (streetTemplate) return Promise.resolve(streetTemplate);
    if (!streetDiscovery) {
      streetDiscovery = discoverStreetTemplate().finally(() => { streetDiscovery = null; });
    }
    return streetDiscovery;
  }

  // ---- one tile request

  const isOnline = () => navigator.onLine !== false;

  /** The cheap tests: whether the tile can hold data at all, before any storage or network. */
  function mayHoldData(src, z, x, y) {
    if (src.coverage && !src.coverage(z, x, y)) return false;
    if (src.indexed && src.hasTile && !src.hasTile(z, x, y)) return false;
    if (src.clip) {
      const outline = parts.outlineRecord(src.clip);
      if (outline) {
        const [w, s, e, n] = tileBounds(z, x, y);
        const b = outline.bbox;
        if (!(b[0] < e && b[2] > w && b[1] < n && b[3] > s)) return false;
      }
    }
    if (src.inside) {
      const [lng, lat] = tileCentre(z, x, y);
      if (!src.inside(lng, lat, z, x, y)) return false;
    }
    return true;
  }

  /** One try at the provider: the response status and, when usable, its bytes. */
  function providerAttempt(src, url, z, x, y) {
    return async (signal, progress) => {
      const response = await fetch(url, { signal });
      if (src.availability === 'ign-wmts') {
        const noData = await parts.detectIgnNoData(response, src.id, z, x, y);
        if (noData) throw noData;
      }
      if (response.status === 204 && src.indexed) throw new Error('Indexed history tile unavailable');
      const usable = src.availability ? response.status === 200 : response.ok;
      if (!usable) {
        if (response.body && !response.bodyUsed) response.body.cancel().catch(() => {});
        return { status: response.status, bytes: null };
      }
      const bytes = progress ? await parts.readBodyWithProgress(response, progress) : await response.arrayBuffer();
      return { status: response.status, bytes };
    };
  }

  async function overzoomFallback(src, z, x, y, signal) {
    for (let i = 1; i <= 4 && z - i >= (src.minzoom || 0); i++) {
      const az = z - i, ax = Math.floor(x / 2 ** i), ay = Math.floor(y / 2 ** i);
      let saved;
      try {
        saved = await parts.readSavedTile(tileKey(src.id, az, ax, ay), src, az, ax, ay);
      } catch {
        saved = null;
      }
      if (!saved || !saved.d) continue;
      try {
        const tidy = await parts.postProcess(saved.d, src, az, ax, ay, signal);
        if (!tidy.byteLength) return parts.empty();
        if (signal && signal.aborted) throw parts.abortError();
        const png = await parts.cutFromAncestor(tidy, i, x, y, signal);
        if (!src.clip) return png;
        return await parts.postProcess(png, { clip: src.clip, availability: src.availability }, z, x, y, signal);
      } catch (err) {
        if (parts.isAbort(err)) throw err;
        if (signal && signal.aborted) throw parts.abortError();
        // A saved copy that will not decode or draw: a coarser one may still serve.
      }
    }
    return null;
  }

  /** Answers one tile: a buffer (zero length for an empty tile), or a failure. */
  async function loadTile(id, z, x, y, signal) {
    const src = sources.get(id) || null;
    const tracked = !!(src && src.availability);
    const record = (state) => { if (tracked) recordAvailability(id, z, x, y, state); };

    if (src && !mayHoldData(src, z, x, y)) return parts.empty();

    const key = tileKey(id, z, x, y);
    const saved = await parts.readSavedTile(key, src, z, x, y);
    if (saved && saved.d) {
      try {
        const bytes = await parts.postProcess(saved.d, src || {}, z, x, y, signal);
        record('available');
        return bytes;
      } catch (err) {
        if (!parts.isAbort(err)) record('error');
        throw err;
      }
    }

    let reason = 'offline: tile not saved';
    if (src && isOnline()) {
      try {
        const url = await resolveTileUrl(src, z, x, y);
        const attempt = providerAttempt(src, url, z, x, y);
        const timed = id === 'ea' || src.availability === 'ign-wmts';
        const result = timed ? await parts.fetchWithIdleTimeout(attempt, signal) : await attempt(signal, null);
        if (result.bytes) {
          if (src.verifyTile) await src.verifyTile(result.bytes, z, x, y);
          const bytes = await parts.postProcess(result.bytes, src, z, x, y, signal);
          record('available');
          if (saved && !saved.d) {
            await parts.repairSavedTile(key, saved, result.bytes).catch((err) => console.warn('saved tile not repaired', key, err));
          }
          return bytes;
        }
        reason = `${id} tile ${result.status}`;
        if (!src.raster) throw new Error(reason);
      } catch (err) {
        if (parts.isAbort(err)) throw err;
        if (err && err.code === 'TERRAIN_TIMEOUT') {
          record('error');
          throw err;
        }
        if (tracked) {
          if (!err || err.code !== 'IGN_NO_DATA') record('error');
          throw err;
        }
        // Vector and indexed sources have no fallback: their failure is the answer
        // (an indexed set's 204 reads "Indexed history tile unavailable").
        if (!src.raster || src.indexed) throw err;
        reason = `${id} tile unavailable`;
      }
      if (tracked) {
        record('error');
        throw new Error(reason);
      }
    }

    if (src && src.raster && !src.indexed && (!tracked || !isOnline())) {
      const fallback = await overzoomFallback(src, z, x, y, signal);
      if (fallback) return fallback;
    }
    record('error');
    throw new Error(reason);
  }

  /** Splits "cvc://id/z/x/y" into its parts. */
  function parseTileUrl(url) {
    const [id, z, x, y] = String(url).slice(SCHEME.length + 3).split('/');
    return { id, z: Number(z), x: Number(x), y: Number(y) };
  }

  /** The handler the renderer calls for every cvc:// request. */
  async function handleTileRequest(params, controller) {
    const { id, z, x, y } = parseTileUrl(params.url);
    const data = await loadTile(id, z, x, y, controller && controller.signal);
    return { data };
  }

  // The street base map's template comes from its TileJSON document.
  wrap('ofm', streetTemplateProvider, false);

  if (window.maplibregl && typeof window.maplibregl.addProtocol === 'function') {
    window.maplibregl.addProtocol(SCHEME, handleTileRequest);
    // Every tile would first ask the saved-tile store, and every street tile needs the street
    // map's address: open the store (learning whether anything is saved at all) and ask for the
    // address now, while the map is being made, rather than one after the other once the first
    // tiles are wanted.
    parts.checkStoreEmpty();
    if (isOnline()) streetTemplateProvider().catch(() => {});
  }

  Object.assign(parts, {
    sources, tileKey, tileBounds, tileCentre, bboxEpsg3857, shortestNumber, resolveTileUrl,
    recordAvailability, mayHoldData, loadTile, parseTileUrl, handleTileRequest, streetTemplateProvider,
  });
  const { openTileDb, readSavedTile, saveTileForArea, deleteAreaTiles, fetchWithIdleTimeout,
    readBodyWithProgress, detectIgnNoData, isAbort } = parts;
  // Whoever takes the store's connection may write to it, so the start-up "nothing saved" no longer holds.
  const openTileDbToWrite = () => { parts.noteWrite(); return openTileDb(); };
  parts.areaDownload = Object.freeze({
    sources, tileKey, resolveTileUrl, mayHoldData, openTileDb: openTileDbToWrite, readSavedTile, saveTileForArea,
    deleteAreaTiles, fetchWithIdleTimeout, readBodyWithProgress, detectIgnNoData, isAbort,
  });
  Object.assign(CVOffline, { wrap, terrainAvailability });
})();
