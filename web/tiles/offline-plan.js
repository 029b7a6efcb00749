// Offline areas, planning: which tiles of which layers an area holds, and what
// saving them is likely to cost. No network and no storage: the picker redraws
// its estimate on every map move from this alone.
//
// CVOffline: planFor(bbox, views, snapshots, terrain), areaKm2(bbox), estimate(...).
(() => {
  'use strict';
  const { record, parts } = CVUtil.module('CVOffline');

  const MAX_KM2 = 25;
  const KM2_TOLERANCE = 0.00000001;
  const KM_PER_DEG_LNG = 111.32;
  const KM_PER_DEG_LAT = 110.54;
  const WORLD = [-180, -85, 180, 85];
  const ENHANCED_VIEWS = ['hillshade', 'detail', 'slrm', 'svf', 'combined'];
  const KIB = 1024;
  const SMALL_TILE_BYTES = 30 * KIB;
  const TILE_BYTES = 40 * KIB;
  const NORWAY = { west: 4, south: 57.9, east: 31.2, north: 71.3 };

  /** The area of a bbox in km², by the panel's flat-earth measure. */
  function areaKm2(bbox) {
    const [w, s, e, n] = bbox;
    const midLat = ((s + n) / 2) * Math.PI / 180;
    return KM_PER_DEG_LNG * (e - w) * Math.cos(midLat) * KM_PER_DEG_LAT * (n - s);
  }

  /** Whether a bbox may be saved: four finite numbers, in range, in order, at most 25 km². */
  function validBbox(bbox) {
    if (!Array.isArray(bbox) || bbox.length !== 4 || !bbox.every(Number.isFinite)) return false;
    const [w, s, e, n] = bbox;
    if (w < -180 || e > 180 || s < -85 || n > 85 || !(w < e) || !(s < n)) return false;
    return areaKm2(bbox) <= MAX_KM2 + KM2_TOLERANCE;
  }

  const col = (lng, z) => Math.floor(((lng + 180) / 360) * 2 ** z);
  function row(lat, z) {
    const phi = (lat * Math.PI) / 180;
    return Math.floor(((1 - Math.log(Math.tan(phi) + 1 / Math.cos(phi)) / Math.PI) / 2) * 2 ** z);
  }

  /** Adds the tiles of one source over a zoom range, clipped to its bounds, that pass `test`. */
  function addRange(jobs, bbox, src, low, high, bounds = WORLD, test = null) {
    const [w, s, e, n] = bbox;
    if (w > bounds[2] || e < bounds[0] || s > bounds[3] || n < bounds[1]) return;
    const cw = Math.max(w, bounds[0]), cs = Math.max(s, bounds[1]);
    const ce = Math.min(e, bounds[2]), cn = Math.min(n, bounds[3]);
    for (let z = low; z <= high; z++) {
      const x0 = col(cw, z), x1 = col(ce, z), y0 = row(cn, z), y1 = row(cs, z);
      for (let x = x0; x <= x1; x++) {
        for (let y = y0; y <= y1; y++) {
          if (test) {
            const [lng, lat] = parts.tileCentre(z, x, y);
            if (!test(lng, lat, z, x, y)) continue;
          }
          jobs.push({ src, z, x, y });
        }
      }
    }
  }

  const nationalLayers = () => window.NATIONAL || [];
  const enhancedAreas = () => window.PRO_AREAS || [];
  const highDetail = () => CVUtil.later('CVHighDetail');
  const history = () => (window.CV && window.CV.history) || null;

  function nationalTest(layer) {
    return (lng, lat, z, x, y) =>
      (!layer.inside || !!layer.inside(lng, lat, z, x, y)) && (!layer.coverage || !!layer.coverage(z, x, y));
  }

  /** The jobs of a national layer over a bbox, in the order they are planned. */
  function nationalJobs(jobs, bbox, layer) {
    const high = Math.min(17, layer.maxzoom || 17);
    addRange(jobs, bbox, layer.id, 12, high, layer.bounds || WORLD, nationalTest(layer));
  }

  /** Every tile an area holds, duplicates removed by tile key (the first keeps its place). */
  function planFor(bbox, views = [], snapshots = [], terrain = true) {
    const jobs = [];
    addRange(jobs, bbox, 'ofm', 10, 14);
    if (terrain) {
      for (const layer of nationalLayers()) if (layer.offline !== false) nationalJobs(jobs, bbox, layer);
      for (const view of views || []) {
        if (!ENHANCED_VIEWS.includes(view)) continue;
        for (const where of enhancedAreas()) {
          const inside = where.inside ? (lng, lat) => !!where.inside(lng, lat) : null;
          addRange(jobs, bbox, `pro-${view}${where.sfx}`, 14, 17, where.bounds, inside);
        }
      }
      const H = highDetail();
      const sets = H && typeof H.offlineSpecs === 'function' ? H.offlineSpecs(views || []) || [] : [];
      for (const set of sets) {
        for (const raster of set.rasters || []) addRange(jobs, bbox, set.id, 14, set.maxzoom, raster.bounds);
      }
    }
    const pack = history();
    if (pack && typeof pack.jobs === 'function' && snapshots && snapshots.length) {
      for (const job of pack.jobs(bbox, snapshots) || []) jobs.push(job);
    }
    const seen = new Set();
    return jobs.filter((job) => {
      const key = parts.tileKey(job.src, job.z, job.x, job.y);
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    });
  }

  /** Byte size of one planned tile: the historic index's own size, else a per-source guess. */
  function tileBytes(job, snapshots) {
    for (const snap of snapshots || []) {
      const index = snap && snap.index;
      const manifest = snap && snap.manifest;
      if (manifest && `${manifest.id}-${manifest.version}` === job.src && index && typeof index === 'object') {
        const size = index[`${job.z}/${job.x}/${job.y}.png`];
        const bytes = typeof size === 'object' && size ? size.bytes : size;
        if (Number.isFinite(bytes)) return bytes;
      }
    }
    return job.src === 'ofm' || job.src.startsWith('pro-') ? SMALL_TILE_BYTES : TILE_BYTES;
  }

  /** A view's label: its panel button, else its high-detail set's label, else its id. */
  function viewLabel(view) {
    const button = document.querySelector(`#view [data-v="${CSS.escape(view)}"]`);
    if (button && button.textContent.trim()) return button.textContent.trim();
    const data = CVUtil.later('CVHighDetailData');
    if (view.startsWith('hd:') && data && typeof data.label === 'function') {
      const label = data.label(view.slice(3));
      if (label) return label;
    }
    return view;
  }

  /**
   * The picker's estimate: { jobs, bytes, layers (texts), norway }. Layers are
   * the kept layers in the order the note reads them.
   */
  function estimate(bbox, views = [], snapshots = [], terrain = true) {
    const jobs = planFor(bbox, views, snapshots, terrain);
    let bytes = 0;
    const sources = new Set();
    for (const job of jobs) {
      bytes += tileBytes(job, snapshots);
      sources.add(job.src);
    }
    const t = CVUtil.t;
    const layers = [];
    if (snapshots && snapshots.length) layers.push(t('history.name'));
    const names = [];
    for (const layer of nationalLayers()) {
      if (sources.has(layer.id) && !names.includes(layer.name)) names.push(layer.name);
    }
    if (names.length) layers.push(t('off.layerLidar', { areas: names.join(', ') }));
    layers.push(t('off.layerBase'));
    const safety = CVUtil.later('CVSafety');
    const [w, s, e, n] = bbox;
    if (safety && typeof safety.englandLand === 'function' && safety.englandLand((w + e) / 2, (s + n) / 2)) {
      layers.push(t('off.layerSm'));
    }
    if (terrain && views && views.length) layers.push(t('off.layerPro', { views: views.map(viewLabel).join(', ') }));
    const norway = e > NORWAY.west && w < NORWAY.east && n > NORWAY.south && s < NORWAY.north;
    return { jobs, bytes, layers: layers.filter(Boolean), norway };
  }

  Object.assign(parts, { MAX_KM2, ENHANCED_VIEWS, validBbox, addRange, tileBytes });
  Object.assign(record, { planFor, areaKm2, estimate });
})();
