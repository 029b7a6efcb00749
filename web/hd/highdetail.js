// The optional terrain: high-detail hillshades baked from recent surveys, offered by
// family in a selector under the view note. The service's catalogue may narrow or move
// the survey footprints; the embedded ones serve until it answers, and when it never does.
//
// CVHighDetail: available(config), attach({ map, config, wrap, origin, apply }), selected(),
// provenance(bbox), layerIds(), offlineViews(), offlineSpecs(views).
(() => {
  'use strict';
  const { record, parts } = CVUtil.module('CVHighDetail');
  const { t, byId: $, punctuation } = CVUtil;
  const Data = window.CVHighDetailData;

  const CATALOGUE_PATH = '/highdetail/catalogue.json';
  const CATALOGUE_KEY = 'cv.hd.catalogue.v1';
  const CATALOGUE_TIMEOUT_MS = 5000;
  const MIN_ZOOM = 14;
  const LAYER_MIN_ZOOM = 13.5;
  const BELOW_LAYER = 'sm-fill';
  const CATALOGUE_QUALITY = 'Survey DTMs can contain interpolated facets and removed buildings, including recent surveys; ' +
    'nodata edges are transparent.';
  const MODIFIED = 'Hillshade derived by Corvane; no endorsement';
  const DAY = /^\d{4}-\d{2}-\d{2}$/;

  const sourceId = (setId) => `hd-${setId}-v1`;
  const familyOf = (setId) => (setId.startsWith('ea') ? 'ea' : setId);

  // The sets as this page knows them: the embedded table until the catalogue is applied.
  let current = { ...Data.sets };
  let selection = '';
  let lidarOn = true;

  /** Available sets as [id, set] pairs: existing, licensed, with footprints; ea50 first, then by id. */
  function availableIn(sets, config) {
    const conf = config || window.CORVANE || {};
    return Object.keys(sets)
      .filter((id) => {
        const s = sets[id];
        return s && s.licensed === true && conf[s.flag] === true && Array.isArray(s.rasters) && s.rasters.length > 0;
      })
      .sort((a, b) => (a === 'ea50' ? -1 : b === 'ea50' ? 1 : a < b ? -1 : a > b ? 1 : 0))
      .map((id) => [id, sets[id]]);
  }

  let config = null;
  const available = (conf) => availableIn(current, conf || config);

  function selectedSets() {
    return selection ? available().filter(([id]) => familyOf(id) === selection) : [];
  }

  // ---- the catalogue

  function validRow(row) {
    return Array.isArray(row) && row.length === 6 && typeof row[0] === 'string' && typeof row[1] === 'string' &&
      row.slice(2).every((n) => typeof n === 'number' && Number.isFinite(n));
  }

  /** One set after the catalogue: its rasters replaced, emptied, or kept as embedded. */
  function withCatalogue(id, set, doc) {
    if (!doc || doc.v !== 1 || !doc.sources || typeof doc.sources !== 'object' || Array.isArray(doc.sources)) return set;
    if (!Object.prototype.hasOwnProperty.call(doc.sources, id)) return { ...set, rasters: [] };
    const entry = doc.sources[id];
    if (!entry || typeof entry !== 'object' || Array.isArray(entry) || !Array.isArray(entry.r)) return set;
    const quality = set.quality ? `${CATALOGUE_QUALITY} ${set.quality}` : CATALOGUE_QUALITY;
    const rasters = entry.r.filter(validRow).map((row) => ({
      dates: `${row[0]} – ${row[1]}`, survey_start: row[0], survey_end: row[1], resolution: entry.res,
      bounds: row.slice(2, 6), quality,
    }));
    return { ...set, rasters };
  }

  function applyCatalogue(doc) {
    const next = {};
    for (const [id, set] of Object.entries(Data.sets)) next[id] = withCatalogue(id, set, doc);
    current = next;
  }

  function storedCatalogue() {
    try {
      const text = localStorage.getItem(CATALOGUE_KEY);
      return text ? JSON.parse(text) : null;
    } catch {
      return null;
    }
  }

  /** The service's catalogue, else the stored copy, else nothing. */
  async function fetchCatalogue(origin) {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), CATALOGUE_TIMEOUT_MS);
    try {
      const response = await fetch(`${origin}${CATALOGUE_PATH}`, { signal: controller.signal });
      if (!response.ok) throw new Error(`catalogue ${response.status}`);
      const text = await response.text();
      const doc = JSON.parse(text);
      try {
        localStorage.setItem(CATALOGUE_KEY, text);
      } catch {
        // Storage full or blocked: the copy just is not kept.
      }
      return doc;
    } catch {
      return storedCatalogue();
    } finally {
      clearTimeout(timer);
    }
  }

  // ---- survey notes

  function resolutionText(metres) {
    const n = 100 * metres;
    return window.CVI18n ? CVI18n.number(n, { maximumFractionDigits: 2 }) : String(Math.round(n * 100) / 100);
  }

  function datesText(dates) {
    return String(dates || '').split(' – ').map((part) => {
      if (!DAY.test(part) || !window.CVI18n) return part;
      const day = new Date(`${part}T00:00:00Z`);
      return Number.isNaN(day.getTime()) ? part : CVI18n.date(day, { timeZone: 'UTC' });
    }).join(' – ');
  }

  const contains = (b, lng, lat) => lng >= b[0] && lng <= b[2] && lat >= b[1] && lat <= b[3];
  const touches = (b, box) => b[0] <= box[2] && b[2] >= box[0] && b[1] <= box[3] && b[3] >= box[1];

  function rastersAtCentre(map) {
    const c = map.getCenter();
    return selectedSets().flatMap(([, set]) => set.rasters.filter((r) => Array.isArray(r.bounds) && contains(r.bounds, c.lng, c.lat)));
  }

  const distinct = (list) => [...new Set(list)];
  // Surveys at one place are listed with semicolons, spaced the language's way.
  const listSeparator = () => punctuation(';') + ' ';

  function noteText(map) {
    const here = rastersAtCentre(map);
    const surveys = here.length
      ? distinct(here.map((r) => t('hd.survey', { resolution: resolutionText(r.resolution), dates: datesText(r.dates) }))).join(listSeparator())
      : t('hd.noSurvey');
    const products = selectedSets().map(([id, set]) => (id === 'vt2026' ? t('hd.productVT') : set.product)).filter(Boolean);
    return [surveys, ...products, t('hd.warning')].join(' ');
  }

  function statusText(map) {
    const here = rastersAtCentre(map);
    const surveys = here.length
      ? distinct(here.map((r) => `${resolutionText(r.resolution)} cm · ${datesText(r.dates)}`)).join(listSeparator())
      : t('hd.noSurvey');
    return `${surveys} · ${t('hd.coverage')}`;
  }

  // ---- provenance and offline

  function boxOfView(map) {
    const b = map.getBounds();
    return [b.getWest(), b.getSouth(), b.getEast(), b.getNorth()];
  }

  let mapRef = null;
  function provenance(bbox) {
    const box = bbox || (mapRef ? boxOfView(mapRef) : null);
    return selectedSets().map(([id, set]) => ({
      id, credit: set.credit, licence: set.licence, attributions: set.attributions.map((a) => ({ ...a })),
      product: set.product || '', quality: set.quality || '', modified: MODIFIED,
      rasters: box ? set.rasters.filter((r) => Array.isArray(r.bounds) && touches(r.bounds, box)) : [],
    }));
  }

  const layerIds = () => available().map(([id]) => sourceId(id));
  const offlineViews = () => selectedSets().map(([id]) => `hd:${id}`);
  function offlineSpecs(views) {
    const wanted = new Set(views || []);
    return available().filter(([id]) => wanted.has(`hd:${id}`))
      .map(([id, set]) => ({ id: sourceId(id), maxzoom: set.maxzoom, rasters: set.rasters }));
  }

  // ---- the panel row, status control, sources and layers

  const escapeHtml = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

  function attribution(set) {
    return set.attributions.map((a) => `${escapeHtml(a.credit)} <a href="${escapeHtml(a.licence)}" target="_blank" rel="noopener">Licence</a>`)
      .join(' ');
  }

  function rasterBounds(rasters) {
    const b = [180, 85, -180, -85];
    for (const r of rasters) {
      b[0] = Math.min(b[0], r.bounds[0]); b[1] = Math.min(b[1], r.bounds[1]);
      b[2] = Math.max(b[2], r.bounds[2]); b[3] = Math.max(b[3], r.bounds[3]);
    }
    return b;
  }

  function attach(options) {
    const { map, wrap, origin, apply } = options || {};
    config = (options && options.config) || window.CORVANE || {};
    if (!map || !available().length) return null;
    mapRef = map;

    const row = document.createElement('div');
    row.className = 'hd-row';
    const label = document.createElement('label');
    label.htmlFor = 'highDetail';
    label.className = 'row-label';
    const select = document.createElement('select');
    select.id = 'highDetail';
    const note = document.createElement('p');
    note.id = 'highDetailNote';
    note.className = 'note';
    note.setAttribute('aria-live', 'polite');
    note.hidden = true;
    row.append(label, select);
    const viewNote = $('viewNote');
    if (viewNote) viewNote.after(row, note);

    const status = document.createElement('div');
    status.id = 'highDetailStatus';
    status.className = 'maplibregl-ctrl hd-status';
    status.setAttribute('aria-live', 'polite');
    status.hidden = true;
    map.addControl({ onAdd: () => status, onRemove: () => status.remove() }, 'bottom-right');

    function families() {
      const seen = new Map();
      for (const [id, set] of available()) if (!seen.has(familyOf(id))) seen.set(familyOf(id), set.label);
      return seen;
    }

    function option(text, value) {
      const o = document.createElement('option');
      o.value = value;
      o.textContent = text;
      return o;
    }

    function drawOptions() {
      const wanted = families();
      const first = select.options[0] || select.appendChild(option('', ''));
      first.value = '';
      for (const option of [...select.options].slice(1)) if (!wanted.has(option.value)) option.remove();
      const have = new Set([...select.options].map((o) => o.value));
      for (const [family, text] of wanted) if (!have.has(family)) select.append(option(text, family));
      if (selection && !wanted.has(selection)) selection = '';
      select.value = selection;
    }

    function texts() {
      label.textContent = t('hd.label');
      select.setAttribute('aria-label', t('hd.aria'));
      if (select.options[0]) select.options[0].textContent = t('hd.default');
      drawNotes();
    }

    function drawNotes() {
      note.hidden = !selection;
      if (selection) note.textContent = noteText(map);
      status.hidden = !(selection && lidarOn);
      if (!status.hidden) status.textContent = statusText(map);
    }

    function addLayers() {
      for (const [id, set] of available()) {
        const sid = sourceId(id);
        if (map.getSource(sid)) continue;
        const template = `${origin}/highdetail/${encodeURIComponent(id)}/{z}/{x}/{y}.webp`;
        map.addSource(sid, {
          type: 'raster', tiles: [wrap ? wrap(sid, template) : template], tileSize: 256, minzoom: MIN_ZOOM,
          maxzoom: set.maxzoom, bounds: rasterBounds(set.rasters), attribution: attribution(set),
        });
        map.addLayer({
          id: sid, type: 'raster', source: sid, minzoom: LAYER_MIN_ZOOM, layout: { visibility: 'none' },
          paint: { 'raster-fade-duration': 0 },
        }, map.getLayer(BELOW_LAYER) ? BELOW_LAYER : undefined);
      }
    }

    select.addEventListener('change', () => {
      selection = select.value;
      if (apply) apply();
    });
    window.addEventListener('cv-languagechange', texts);
    map.on('moveend', () => { if (apply) apply(); });

    drawOptions();
    texts();

    const styleLoaded = new Promise((resolve) => {
      if (map.isStyleLoaded()) resolve();
      else map.once('load', resolve);
    });
    parts.settled = Promise.all([styleLoaded, fetchCatalogue(origin)]).then(([, doc]) => {
      if (doc) applyCatalogue(doc);
      drawOptions();
      addLayers();
      if (apply) apply();
    }).catch((err) => console.warn('high-detail layers:', err));

    return {
      sync(on, opacity) {
        lidarOn = !!on;
        for (const [id] of available()) {
          const sid = sourceId(id);
          if (!map.getLayer(sid)) continue;
          const shown = lidarOn && !!selection && familyOf(id) === selection;
          map.setLayoutProperty(sid, 'visibility', shown ? 'visible' : 'none');
          map.setPaintProperty(sid, 'raster-opacity', opacity);
        }
        drawNotes();
      },
      active: () => !!selection,
      reset() {
        selection = '';
        select.value = '';
        drawNotes();
      },
      provenance,
    };
  }

  const selected = () => selection;

  Object.assign(parts, { withCatalogue, availableIn, datesText, resolutionText });
  Object.assign(record, {
    available, attach, selected, provenance, layerIds, offlineViews, offlineSpecs,
  });
})();
