// map/: the map core, split by job: the relief catalogue (catalogue*.js), the saved view
// (app-view-state.js), the map and CV (here), its chrome (app-ui.js), the base-map notice
// (app-tile-notice.js), the demonstration flights (app-demo.js), the hinge query (fold.js)
// and the styles of the map and panel.
//
// The map core: builds the map from the relief catalogue, creates the application
// record CV, and keeps the visible relief in step with the panel through apply().
// Controls, popups, toasts and full-map mode live in app-ui.js, which loads next.
(() => {
  'use strict';

  const { t, byId: $, later, percent } = window.CVUtil;
  const config = window.CORVANE || {};
  const I18n = window.CVI18n;
  const { record: CV, parts } = window.CVUtil.module('CV');
  const VS = parts.viewState;
  const store = VS.storage();
  const PRO_MIN_ZOOM = 13.5;

  // What the map core still asks of other modules, looked up at the moment of use and skipped
  // when this page lacks them; every other feature attaches itself to CV.map.
  const optional = {
    beacon: () => later('CVBeacon'),
    engagement: () => later('CVEngagement'),
    highDetail: () => later('CVHighDetail'),
  };

  // Start-up steps on the page's timeline, for the benchmark and for diagnosis.
  function timeMark(name) { try { performance.mark(name); } catch (e) { /* no user timing here */ } }
  function each(list, fn) { Array.prototype.forEach.call(list, fn); }
  function storeGet(key) { try { return store ? store.getItem(key) : null; } catch (e) { return null; } }
  function storeSet(key, value) { try { if (store) store.setItem(key, value); } catch (e) { /* ignored */ } }

  // ---- catalogue → style ----------------------------------------------------------------

  const catalogue = window.CVCatalogue;
  const { views: VIEWS, proAreas: PRO_AREAS } = catalogue;
  const NATIONAL = window.NATIONAL;
  const style = catalogue.style();
  const ids = catalogue.layerGroups();
  const nationalIds = NATIONAL.map((n) => { return n.id; });
  const MONUMENT_LAYERS = ['sm-fill', 'sm-line', 'sm-label'];

  // The monument switch is remembered; hidden areas start hidden.
  const smOnAtStart = storeGet('smOn') !== '0';
  style.layers.forEach((layer) => {
    if (MONUMENT_LAYERS.indexOf(layer.id) >= 0) {
      layer.layout = Object.assign({}, layer.layout, { visibility: smOnAtStart ? 'visible' : 'none' });
    }
  });

  function hasSat() { return !!catalogue.hasSatellite; }

  // Footer names every enhanced-view area.
  each(document.querySelectorAll('[data-i18n="foot.sources"],[data-i18n-html="foot.sources"]'), (el) => {
    if (el.hasAttribute('data-i18n')) el.setAttribute('data-i18n', 'foot.sources.at');
    else el.setAttribute('data-i18n-html', 'foot.sources.at');
    if (I18n) I18n.apply(el);
  });

  // ---- view state and the map -----------------------------------------------------------

  window.CVPinHash = location.hash;
  const start = VS.initial(location.hash, store);

  const LOCALE_KEYS = {
    'Map.Title': 'map.title',
    'NavigationControl.ZoomIn': 'map.zoomIn',
    'NavigationControl.ZoomOut': 'map.zoomOut',
    'NavigationControl.ResetBearing': 'map.northUp',
    'GeolocateControl.FindMyLocation': 'loc.show',
    'GeolocateControl.LocationNotAvailable': 'map.locUnavailable',
    'AttributionControl.ToggleAttribution': 'map.credits',
    'Popup.Close': 'common.close',
    'Marker.Title': 'map.marker'
  };
  const locale = {};
  Object.keys(LOCALE_KEYS).forEach((k) => { locale[k] = t(LOCALE_KEYS[k]); });

  // WebKit (every engine that names Apple as its vendor) carries the renderer workers' messages
  // to themselves through the page's main thread; there the workers keep their task queue on
  // their own timer (map/worker-queue.js), asked for before the map exists so that each worker
  // has it before its first tile. null where the engine needs nothing.
  const workerQueue = navigator.vendor !== 'Apple Computer, Inc.' ? Promise.resolve(null)
    : maplibregl.importScriptInWorkers(new URL('map/worker-queue.js', location.href).href)
      .then(() => true, (e) => { console.warn('map workers:', e && e.message ? e.message : e); return false; });
  // Without WebGL (switched off, a refused driver, a remote session) the renderer cannot
  // start: the rest of the page still starts, and features needing the map find no CV.map.
  let map = null;
  let mapFailure = null;
  try {
    map = new maplibregl.Map({
      container: 'map',
      style: style,
      center: start.center,
      zoom: start.zoom,
      bearing: start.bearing,
      pitch: start.pitch,
      maxPitch: VS.MAX_PITCH,
      hash: true,
      attributionControl: false,
      canvasContextAttributes: { preserveDrawingBuffer: true },
      // The style is built by the catalogue, whose tests check it; checking it again against the
      // style rules is work the first frame would wait for at every start.
      validateStyle: false,
      locale: locale
    });
    timeMark('cv-map-created');
  } catch (e) {
    mapFailure = e;
    console.warn('map:', e && e.message ? e.message : e);
  }

  if (map) map.addControl(new maplibregl.NavigationControl({ visualizePitch: true }), 'top-right');
  const compass = map ? map.getContainer().querySelector('.maplibregl-ctrl-compass') : null;
  function labelCompass() {
    if (!compass) return;
    const text = t('map.northUp');
    if (compass.getAttribute('title') !== text) compass.setAttribute('title', text);
    if (compass.getAttribute('aria-label') !== text) compass.setAttribute('aria-label', text);
  }
  function markCompassIdle() {
    if (compass) compass.classList.toggle('cv-idle', Math.abs(map.getBearing()) < 0.5 && map.getPitch() < 0.5);
  }
  if (map) {
    labelCompass();
    markCompassIdle();
    map.on('rotate', markCompassIdle);
    map.on('pitch', markCompassIdle);
    map.on('moveend', markCompassIdle);
    // A hand on the tilt overrides the tilt that 3D owes (below).
    map.on('pitchstart', (e) => { if (e.originalEvent) tiltOwed = false; });
  }

  // ---- view controller state ------------------------------------------------------------

  window.view = 'national';
  window.lastPlace = '';
  let reliefOn = true;
  let opacity = 0.85;
  const storedBase = storeGet('cv.base');
  let base = hasSat() && (storedBase === 'hybrid' || storedBase === 'sat' || storedBase === 'topo') ? storedBase : 'topo';
  let styleReady = false;
  let hd = null;

  if (map) CV.map = map;
  else CV.mapFailure = mapFailure;
  CV.workerQueue = workerQueue;
  CV.lastFix = null;
  CV.inEngland = function () {
    if (!map) return false;
    const c = map.getCenter();
    return catalogue.inEngland(c.lng, c.lat);
  };
  CV.placePicked = function (name) {
    window.lastPlace = name;
    requestReveal(true);
    const beacon = optional.beacon();
    if (beacon && beacon.count) beacon.count('search');
  };
  CV.minimiseSheet = function () {
    const sheet = $('sheet');
    if (!sheet) return;
    sheet.classList.add('min');
    sheet.scrollTop = 0;
  };

  // What the share image and the print refusals read of the view.
  CV.reliefOn = () => reliefOn;
  CV.shownBase = () => shownBase();
  CV.highDetailActive = () => hdActive();

  // ---- base map and apply ---------------------------------------------------------------

  function shownBase() { return navigator.onLine && map.getLayer('sat') ? base : 'topo'; }

  function setVisible(id, on) {
    if (map.getLayer(id)) map.setLayoutProperty(id, 'visibility', on ? 'visible' : 'none');
  }

  function applyBase() {
    const shown = shownBase();
    setVisible('sat', shown !== 'topo');
    ids.street.forEach((id) => { setVisible(id, shown === 'topo'); });
    ids.hybrid.forEach((id) => { setVisible(id, shown === 'hybrid'); });
    ids.labels.forEach((id) => { setVisible(id, shown !== 'sat'); });
    const credit = $('esriCredit');
    if (credit) credit.hidden = shown === 'topo';
  }

  const areaAt = catalogue.areaAt;

  // Without a service API this program computes the enhanced views itself:
  // from England's 1 m model from zoom 15, else from the terrain tiles.
  function localReliefSource(c) {
    const england = catalogue.inEngland(c.lng, c.lat);
    return england && map.getZoom() >= 15 ? 'Environment Agency LiDAR 1 m DTM' : 'Mapterhorn terrain tiles';
  }

  function enhancedHint() {
    if (window.view === 'national') return '';
    if (!navigator.onLine) return ` ${t('note.proOffline')}`;
    if (!map) return '';
    const c = map.getCenter();
    if (areaAt(c.lng, c.lat)) {
      if (map.getZoom() < PRO_MIN_ZOOM) return ` ${t('note.proZoom')}`;
      if (window.CVApi && CVApi.on()) return ` ${t('note.proFirst')}`;
      return ` ${t('note.proLocal', { source: localReliefSource(c) })}`;
    }
    return ` ${t('note.proOutside.at')}`;
  }

  function hdActive() { return !!(hd && hd.active && hd.active()); }

  function refreshNote() {
    const note = $('viewNote');
    if (!note) return;
    const text = hdActive() ? t('hd.note') : t(`note.${window.view}`) + enhancedHint();
    if (note.textContent !== text) note.textContent = text;
  }

  function exaggeration() {
    const ex = parseFloat(($('ex') || {}).value);
    return isFinite(ex) && ex > 0 ? ex : 0;
  }

  function refreshValues() {
    const opv = $('opv'), exv = $('exv'), ex = exaggeration();
    if (opv) opv.textContent = percent(opacity);
    if (exv) exv.textContent = ex === 0 ? t('panel.off') : t('panel.exaggeration', { n: ex });
  }

  // 3D on a flat map tilts it. The tilt is owed until the map gets there: one cut short by
  // another movement (a flight from search, say) resumes at the next rest, unless the user
  // tilts by hand. It never starts inside another camera call, such as a moveend fired as a
  // flight begins, since easing then would stop that flight.
  const TILT = 60;
  let tiltOwed = false;
  let tiltQueued = false;
  const tiltSettled = () => exaggeration() <= 0 || map.getPitch() >= TILT - 0.5;
  function tiltFlatMap() {
    if (tiltSettled()) { tiltOwed = false; return; }
    if (!tiltOwed && map.getPitch() >= 30) return;
    tiltOwed = true;
    queueTilt();
  }
  function queueTilt() {
    if (tiltQueued) return;
    tiltQueued = true;
    const run = () => { setTimeout(() => { tiltQueued = false; tiltNow(); }, 0); };
    if (map.isMoving()) map.once('moveend', run);
    else run();
  }
  function tiltNow() {
    if (!tiltOwed) return;
    if (tiltSettled()) { tiltOwed = false; return; }
    if (!map.isMoving()) map.easeTo({ pitch: TILT, duration: 600 });
    queueTilt();
  }

  function applyTerrain() {
    const ex = exaggeration();
    if (ex > 0) {
      const terrain = map.getTerrain();
      if (map.getSource('dem-mt') && (!terrain || terrain.exaggeration !== ex)) {
        map.setTerrain({ source: 'dem-mt', exaggeration: ex });
      }
      tiltFlatMap();
    } else if (map.getTerrain()) {
      map.setTerrain(null);
    }
  }

  function callLayers(lidarOn, op) {
    const layers = CV.layers;
    if (layers && layers.applyNational) {
      try { layers.applyNational({ lidarOn: lidarOn, opacity: op }); } catch (e) { console.warn('layer packs:', e); }
    }
  }

  function apply() {
    if (styleReady) {
      applyBase();
      if (hd && hd.sync) hd.sync(reliefOn, opacity);
      const hdOn = hdActive();
      nationalIds.forEach((id) => {
        if (!map.getLayer(id)) return;
        setVisible(id, reliefOn && !hdOn);
        map.setPaintProperty(id, 'raster-opacity', opacity);
      });
      VIEWS.forEach((v) => {
        PRO_AREAS.forEach((a) => {
          const id = `pro-${v}${a.sfx}`;
          if (!map.getLayer(id)) return;
          setVisible(id, reliefOn && !hdOn && window.view === v);
          map.setPaintProperty(id, 'raster-opacity', opacity);
        });
      });
      callLayers(reliefOn && !hdOn, opacity);
    }
    refreshNote();
    refreshValues();
    if (styleReady) applyTerrain();
  }

  // ---- panel ----------------------------------------------------------------------------

  function mark(container, attr, value) {
    if (!container) return;
    each(container.querySelectorAll(`[${attr}]`), (b) => {
      const on = b.getAttribute(attr) === value;
      b.classList.toggle('on', on);
      b.setAttribute('aria-pressed', on ? 'true' : 'false');
    });
  }

  function selectView(v) {
    window.view = v;
    mark($('view'), 'data-v', v);
  }

  function resetHighDetail() { if (hd && hd.reset) hd.reset(); }

  const viewButtons = $('view');
  if (viewButtons) viewButtons.addEventListener('click', (e) => {
    const b = e.target.closest('[data-v]');
    if (!b) return;
    selectView(b.getAttribute('data-v'));
    resetHighDetail();
    requestReveal(true);
    apply();
  });

  const baseButtons = $('base');
  if (!hasSat()) {
    const row = baseButtons && (baseButtons.closest('.row') || baseButtons.parentElement);
    if (row) row.hidden = true;
  } else if (baseButtons) {
    mark(baseButtons, 'data-b', base);
    baseButtons.addEventListener('click', (e) => {
      const b = e.target.closest('[data-b]');
      if (!b) return;
      base = b.getAttribute('data-b');
      mark(baseButtons, 'data-b', base);
      storeSet('cv.base', base);
      apply();
    });
  }

  const lidarOn = $('lidarOn');
  if (lidarOn) {
    lidarOn.checked = true;
    lidarOn.addEventListener('change', () => { reliefOn = lidarOn.checked; apply(); });
  }
  const op = $('op');
  if (op) {
    op.value = '85';
    op.addEventListener('input', () => { opacity = Number(op.value) / 100; apply(); });
  }
  const ex = $('ex');
  if (ex) {
    ex.value = '0';
    ex.addEventListener('input', apply);
  }

  const sheet = $('sheet');
  const grab = $('grab');
  if (grab && sheet) grab.addEventListener('click', () => {
    if (sheet.classList.contains('min')) sheet.classList.remove('min');
    else CV.minimiseSheet();
  });

  const foldButton = $('fold');
  function labelFold() {
    if (!foldButton || !sheet) return;
    const folded = sheet.classList.contains('fold');
    const key = folded ? 'desktop.showPanel' : 'desktop.hidePanel';
    // The marked keys follow too, so a later translation pass keeps the right label.
    if (foldButton.hasAttribute('data-i18n-title')) foldButton.setAttribute('data-i18n-title', key);
    if (foldButton.hasAttribute('data-i18n-aria-label')) foldButton.setAttribute('data-i18n-aria-label', key);
    foldButton.setAttribute('aria-expanded', folded ? 'false' : 'true');
    foldButton.setAttribute('title', t(key));
    foldButton.setAttribute('aria-label', t(key));
  }
  function setFolded(folded) {
    if (!sheet) return;
    sheet.classList.toggle('fold', folded);
    labelFold();
  }
  if (foldButton) foldButton.addEventListener('click', () => {
    const folded = !sheet.classList.contains('fold');
    setFolded(folded);
    storeSet('cv.panelFolded', folded ? '1' : '0');
  });
  setFolded(storeGet('cv.panelFolded') === '1');

  // ---- peek hold ------------------------------------------------------------------------

  function reliefLayerIds() {
    let list = nationalIds.slice();
    VIEWS.forEach((v) => { PRO_AREAS.forEach((a) => { list.push(`pro-${v}${a.sfx}`); }); });
    const H = optional.highDetail();
    if (H && H.layerIds) list = list.concat(H.layerIds());
    return list.filter((id) => { return map.getLayer(id); });
  }

  function setPeek(held) {
    const peek = $('peek');
    if (peek) peek.classList.toggle('held', held);
    if (!styleReady) return;
    reliefLayerIds().forEach((id) => { map.setPaintProperty(id, 'raster-opacity', held ? 0 : opacity); });
    if (!held && hd && hd.sync) hd.sync(reliefOn, opacity);
    callLayers(reliefOn && !hdActive(), held ? 0 : opacity);
  }

  const peekButton = $('peek');
  if (peekButton) {
    let held = false;
    peekButton.addEventListener('pointerdown', (e) => { e.preventDefault(); held = true; setPeek(true); });
    ['pointerup', 'pointercancel', 'pointerleave'].forEach((type) => {
      peekButton.addEventListener(type, () => { if (held) { held = false; setPeek(false); } });
    });
  }

  // ---- reveal tracking ------------------------------------------------------------------

  let reveal = null;
  const delivered = new Set();
  function requestReveal(own) { reveal = { own: own }; }

  if (map) {
    map.on('dragend', () => { requestReveal(true); });
    map.on('movestart', () => { delivered.clear(); });
    map.on('data', (e) => { if (e.dataType === 'source' && e.tile && e.sourceId) delivered.add(e.sourceId); });
    map.on('idle', () => {
      const engagement = optional.engagement();
      const c = map.getCenter();
      if (engagement && engagement.usAt && engagement.usAt(c.lng, c.lat)) return;
      if (!reveal || !reliefOn || map.getZoom() < PRO_MIN_ZOOM) return;
      const candidates = window.view === 'national' ? nationalIds
        : PRO_AREAS.map((a) => { return `pro-${window.view}${a.sfx}`; });
      const shown = candidates.some((id) => {
        return delivered.has(id) && map.getSource(id) && map.isSourceLoaded(id);
      });
      if (!shown) return;
      const own = reveal.own;
      reveal = null;
      if (engagement && engagement.reveal) engagement.reveal(own);
    });

    map.on('error', (e) => {
      const err = e && e.error;
      if (window.CVUtil.aborted(err)) return;
      const engagement = optional.engagement();
      if (engagement && engagement.error) engagement.error();
    });
  }

  // The monument switch: remembered, and the three layers shown or hidden together.
  const smOn = $('smOn');
  function showSmNote(on) { const n = $('smNote'); if (n) n.hidden = on; }
  if (smOn) {
    smOn.checked = smOnAtStart;
    showSmNote(smOnAtStart);
    smOn.addEventListener('change', () => {
      const on = smOn.checked;
      storeSet('smOn', on ? '1' : '0');
      showSmNote(on);
      if (styleReady) MONUMENT_LAYERS.forEach((id) => { setVisible(id, on); });
    });
  }

  // ---- map events -----------------------------------------------------------------------

  // Start-up timing for the benchmark and for diagnosis.
  if (map) {
    map.once('render', () => { timeMark('cv-first-render'); });
    map.once('idle', () => { timeMark('cv-map-idle'); });
  }

  // The style's own load, not the renderer's first full frame: failing tiles need not
  // bring another frame, and the panel must take hold regardless.
  // Features that fill the style's sources (monuments) wait on CV.styleLoaded.
  CV.styleLoaded = new Promise((resolve) => {
    if (!map) return;
    const onStyleLoad = () => {
      timeMark('cv-style-load');
      styleReady = true;
      resolve();
      apply();
    };
    map.once('style.load', onStyleLoad);
    // A lost graphics context takes the style with it; the renderer loads it again on restore.
    map.on('webglcontextlost', () => {
      styleReady = false;
      map.once('style.load', onStyleLoad);
    });
  });

  if (map) {
    map.on('moveend', () => {
      const c = map.getCenter();
      VS.save(map, store);
      refreshNote();
      const engagement = optional.engagement();
      if (engagement && engagement.usAt) engagement.usAt(c.lng, c.lat);
    });

    const reportCentre = () => {
      const engagement = optional.engagement();
      const c = map.getCenter();
      if (engagement && engagement.usAt) engagement.usAt(c.lng, c.lat);
    };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', reportCentre);
    else reportCentre();
  }

  window.addEventListener('online', apply);
  window.addEventListener('offline', apply);
  window.addEventListener('cv-languagechange', () => {
    refreshNote();
    refreshValues();
    labelFold();
    labelCompass();
  });

  // The demonstration flights (app-demo.js) steer the view through these.
  Object.assign(parts, { apply, selectView, requestReveal, resetHighDetail });

  // ---- high-detail layers and the rest of start-up --------------------------------------

  const H = optional.highDetail();
  if (map && H && H.attach) {
    try {
      hd = H.attach({
        map: map, config: config, origin: config.api || location.origin,
        wrap: catalogue.wrap, apply: apply
      }) || null;
    } catch (e) { console.warn('high-detail layers:', e); hd = null; }
  }

  if (config.production === true) {
    const badge = $('badge');
    if (badge) badge.remove();
  }

  refreshValues();
  refreshNote();
})();
