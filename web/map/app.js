// map/: the map core, split by job: the relief catalogue (catalogue*.js), the saved view
// (app-view-state.js), the map and CV (here), its chrome (app-ui.js), the hinge query
// (fold.js) and the styles of the map and panel.
//
// The map core: builds the map from the relief catalogue, creates the application
// record CV, and keeps the visible relief in step with the panel through apply().
// Controls, popups, toasts and full-map mode live in app-ui.js, which loads next.
(() => {
  'use strict';

  const { t, byId: $, later } = window.CVUtil;
  const config = window.CORVANE || {};
  const I18n = window.CVI18n;
  const VS = window.CVViewState;
  const store = VS.storage();
  const VIEWS = window.PRO_VIEWS || ['hillshade', 'detail', 'slrm', 'svf', 'combined'];
  const NATIONAL = window.NATIONAL || [];
  const PRO_AREAS = window.PRO_AREAS || [];
  const ENGLAND = window.ENGLAND_BOUNDS || [-6.42, 49.86, 1.77, 55.82];
  const PRO_MIN_ZOOM = 13.5;

  // Start-up steps on the page's timeline, for the benchmark and for diagnosis.
  function timeMark(name) { try { performance.mark(name); } catch (e) { /* no user timing here */ } }
  function number(n, opts) { return I18n ? I18n.number(n, opts) : String(n); }
  function each(list, fn) { Array.prototype.forEach.call(list, fn); }
  function storeGet(key) { try { return store ? store.getItem(key) : null; } catch (e) { return null; } }
  function storeSet(key, value) { try { if (store) store.setItem(key, value); } catch (e) { /* ignored */ } }

  // ---- catalogue → style ----------------------------------------------------------------

  const catalogue = window.CVCatalogue;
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

  const CV = window.CV = window.CV || {};
  if (map) CV.map = map;
  else CV.mapFailure = mapFailure;
  CV.workerQueue = workerQueue;
  CV.nationalLayers = NATIONAL;
  CV.lastFix = null;
  CV.inEngland = function () {
    if (!map) return false;
    const c = map.getCenter();
    return c.lng > ENGLAND[0] && c.lng < ENGLAND[2] && c.lat > ENGLAND[1] && c.lat < ENGLAND[3];
  };
  CV.placePicked = function (name) {
    window.lastPlace = name;
    requestReveal(true);
    const beacon = later('CVBeacon');
    if (beacon && beacon.count) beacon.count('search');
  };
  CV.minimiseSheet = function () {
    const sheet = $('sheet');
    if (!sheet) return;
    sheet.classList.add('min');
    sheet.scrollTop = 0;
  };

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

  function areaAt(lng, lat) {
    if (catalogue.areaAt) return catalogue.areaAt(lng, lat);
    for (let i = 0; i < PRO_AREAS.length; i++) {
      const a = PRO_AREAS[i], b = a.bounds;
      if (lng > b[0] && lng < b[2] && lat > b[1] && lat < b[3] && (!a.inside || a.inside(lng, lat))) return a;
    }
    return null;
  }

  // Without a service API this program computes the enhanced views itself:
  // from England's 1 m model from zoom 15, else from the terrain tiles.
  function localReliefSource(c) {
    const england = c.lng > ENGLAND[0] && c.lng < ENGLAND[2] && c.lat > ENGLAND[1] && c.lat < ENGLAND[3];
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
    const text = hdActive() ? t('hd.note') : t(`note.${  window.view}`) + enhancedHint();
    if (note.textContent !== text) note.textContent = text;
  }

  function exaggeration() {
    const ex = parseFloat(($('ex') || {}).value);
    return isFinite(ex) && ex > 0 ? ex : 0;
  }

  function refreshValues() {
    const opv = $('opv'), exv = $('exv'), ex = exaggeration();
    if (opv) opv.textContent = number(opacity, { style: 'percent' });
    if (exv) exv.textContent = ex === 0 ? t('panel.off') : t('panel.exaggeration', { n: ex });
  }

  // Easing the camera would stop a flight under way (a demonstration site, say), so
  // while the camera moves the tilt waits for the movement to end and looks again.
  let tiltWaiting = false;
  function tiltFlatMap() {
    if (exaggeration() <= 0 || map.getPitch() >= 30) return;
    if (!map.isMoving()) {
      map.easeTo({ pitch: 60, duration: 600 });
    } else if (!tiltWaiting) {
      tiltWaiting = true;
      map.once('moveend', () => { tiltWaiting = false; tiltFlatMap(); });
    }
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
          const id = `pro-${  v  }${a.sfx}`;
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
    each(container.querySelectorAll(`[${  attr  }]`), (b) => {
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
    VIEWS.forEach((v) => { PRO_AREAS.forEach((a) => { list.push(`pro-${  v  }${a.sfx}`); }); });
    const H = later('CVHighDetail');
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
      const engagement = later('CVEngagement');
      const c = map.getCenter();
      if (engagement && engagement.usAt && engagement.usAt(c.lng, c.lat)) return;
      if (!reveal || !reliefOn || map.getZoom() < PRO_MIN_ZOOM) return;
      const candidates = window.view === 'national' ? nationalIds
        : PRO_AREAS.map((a) => { return `pro-${  window.view  }${a.sfx}`; });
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
      const aborted = err && (err.name === 'AbortError' || /abort/i.test(String(err.message || '')));
      if (aborted) return;
      const engagement = later('CVEngagement');
      if (engagement && engagement.error) engagement.error();
    });
  }

  // ---- scheduled monuments: loading the view's areas ------------------------------------

  let smTimer = 0;
  let smKey = '';
  // Answers for an earlier view can arrive after a later one's: only the newest load may set the data.
  let smGeneration = 0;
  function smSwitchedOn() { const v = storeGet('smOn'); return v !== '0'; }
  function loadMonuments() {
    if (!map) return;
    clearTimeout(smTimer);
    smTimer = setTimeout(() => {
      if (!styleReady) return;
      const generation = ++smGeneration;
      const query = later('cachedMonuments');
      const source = map.getSource('sm');
      const c = map.getCenter();
      if (!query || !source || !smSwitchedOn() || map.getZoom() < 11) return;
      if (!(c.lng > ENGLAND[0] && c.lng < ENGLAND[2] && c.lat > ENGLAND[1] && c.lat < ENGLAND[3])) return;
      const b = map.getBounds();
      const box = [b.getWest(), b.getSouth(), b.getEast(), b.getNorth()];
      const key = box.map((n) => { return n.toFixed(3); }).join(',');
      if (key === smKey) return;
      Promise.resolve(query(box)).then((collection) => {
        if (generation !== smGeneration) return;
        if (collection && map.getSource('sm')) { map.getSource('sm').setData(collection); smKey = key; }
      }, (e) => { console.warn('monuments:', e); });
    }, 250);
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
      if (on) { smKey = ''; loadMonuments(); }
    });
  }

  // ---- map events -----------------------------------------------------------------------

  // Start-up timing for the benchmark and for diagnosis.
  if (map) {
    map.once('render', () => { timeMark('cv-first-render'); });
    map.once('idle', () => { timeMark('cv-map-idle'); });

    // The style's own load, not the renderer's first full frame: failing tiles need not
    // bring another frame, and the panel must take hold regardless.
    const onStyleLoad = () => {
      timeMark('cv-style-load');
      styleReady = true;
      loadMonuments();
      apply();
    };
    map.once('style.load', onStyleLoad);
    // A lost graphics context takes the style with it; the renderer loads it again on restore.
    map.on('webglcontextlost', () => {
      styleReady = false;
      smKey = '';
      map.once('style.load', onStyleLoad);
    });

    map.on('moveend', () => {
      const c = map.getCenter();
      loadMonuments();
      const safety = later('CVSafety');
      if (safety && safety.mapAt) safety.mapAt(c.lng, c.lat, map.getZoom());
      VS.save(map, store);
      refreshNote();
      const engagement = later('CVEngagement');
      if (engagement && engagement.usAt) engagement.usAt(c.lng, c.lat);
    });

    function reportCentre() {
      const engagement = later('CVEngagement');
      const c = map.getCenter();
      if (engagement && engagement.usAt) engagement.usAt(c.lng, c.lat);
    }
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

  // ---- demonstration sites --------------------------------------------------------------

  const SITES = window.DEMO_SITES || [];
  function site(key) { for (let i = 0; i < SITES.length; i++) if (SITES[i].key === key) return SITES[i]; return null; }

  function goToSite(s) {
    resetHighDetail();
    requestReveal(false);
    selectView(s.view);
    map.flyTo({ center: s.center, zoom: s.zoom, pitch: 0, bearing: 0, duration: 2500 });
    apply();
    map.once('moveend', apply);
    CV.minimiseSheet();
  }

  const ALERT_DEMO = { center: [-2.4675, 50.6942], zoom: 15.8 };
  let alertDemoRunning = false;
  let alertDemoDot = null;
  let alertDemoTimer = 0;
  function alertDemo() {
    // A second press while the demonstration runs would start a second check and dot.
    if (alertDemoRunning) return;
    alertDemoRunning = true;
    CV.minimiseSheet();
    clearTimeout(alertDemoTimer);
    if (alertDemoDot) alertDemoDot.remove();
    const dot = document.createElement('div');
    dot.className = 'me-dot demo';
    dot.setAttribute('data-i18n-title', 'demo.position');
    if (I18n) I18n.apply(dot);
    const marker = alertDemoDot = new maplibregl.Marker({ element: dot }).setLngLat(ALERT_DEMO.center).addTo(map);
    // Listen before flying: with reduced motion the flight is a jump that ends at once.
    map.once('moveend', () => {
      const check = later('checkProtected');
      Promise.resolve()
        .then(() => { return check ? check(ALERT_DEMO.center[0], ALERT_DEMO.center[1], 0) : null; })
        .catch((e) => { console.warn('protected-site check:', e); })
        .then(() => {
          const safety = later('CVSafety');
          if (safety && safety.demo) safety.demo();
        })
        .then(() => { alertDemoRunning = false; }, () => { alertDemoRunning = false; });
      alertDemoTimer = setTimeout(() => { marker.remove(); if (alertDemoDot === marker) alertDemoDot = null; }, 15000);
    });
    map.flyTo({ center: ALERT_DEMO.center, zoom: ALERT_DEMO.zoom, duration: 2000 });
  }

  // The sample sites are places on the map: without one they would do nothing.
  if (!map) each(document.querySelectorAll('.row.demos'), (row) => { row.hidden = true; });
  document.addEventListener('click', (e) => {
    if (!map) return;
    const go = e.target.closest && e.target.closest('[data-go]');
    if (go) {
      const s = site(go.getAttribute('data-go'));
      if (s) goToSite(s);
      return;
    }
    if (e.target.closest && e.target.closest('#demoAlert')) alertDemo();
  });

  // ---- high-detail layers and the rest of start-up --------------------------------------

  const H = later('CVHighDetail');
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
