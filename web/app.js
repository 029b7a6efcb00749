// The map core: builds the map from the relief catalogue, creates the application
// record CV, and keeps the visible relief in step with the panel through apply().
// Controls, popups, toasts and full-map mode live in app-ui.js, which loads next.
(function () {
  'use strict';

  var config = window.CORVANE || {};
  var I18n = window.CVI18n;
  var VS = window.CVViewState;
  var store = VS.storage();
  var VIEWS = window.PRO_VIEWS || ['hillshade', 'detail', 'slrm', 'svf', 'combined'];
  var NATIONAL = window.NATIONAL || [];
  var PRO_AREAS = window.PRO_AREAS || [];
  var ENGLAND = window.ENGLAND_BOUNDS || [-6.42, 49.86, 1.77, 55.82];
  var PRO_MIN_ZOOM = 13.5;

  function t(key, params) { return I18n ? I18n.t(key, params) : key; }
  function number(n, opts) { return I18n ? I18n.number(n, opts) : String(n); }
  function $(id) { return document.getElementById(id); }
  function each(list, fn) { Array.prototype.forEach.call(list, fn); }
  function storeGet(key) { try { return store ? store.getItem(key) : null; } catch (e) { return null; } }
  function storeSet(key, value) { try { if (store) store.setItem(key, value); } catch (e) { /* ignored */ } }
  function later(name) { return window[name] || null; }

  // ---- catalogue → style ----------------------------------------------------------------

  var catalogue = window.CVCatalogue;
  var style = catalogue.style();
  var ids = catalogue.layerGroups();
  var nationalIds = NATIONAL.map(function (n) { return n.id; });
  var MONUMENT_LAYERS = ['sm-fill', 'sm-line', 'sm-label'];

  // The monument switch is remembered; hidden areas start hidden.
  var smOnAtStart = storeGet('smOn') !== '0';
  style.layers.forEach(function (layer) {
    if (MONUMENT_LAYERS.indexOf(layer.id) >= 0) {
      layer.layout = Object.assign({}, layer.layout, { visibility: smOnAtStart ? 'visible' : 'none' });
    }
  });

  function hasSat() { return !!catalogue.hasSatellite; }

  // Footer names every enhanced-view area.
  each(document.querySelectorAll('[data-i18n="foot.sources"],[data-i18n-html="foot.sources"]'), function (el) {
    if (el.hasAttribute('data-i18n')) el.setAttribute('data-i18n', 'foot.sources.at');
    else el.setAttribute('data-i18n-html', 'foot.sources.at');
    if (I18n) I18n.apply(el);
  });

  // ---- view state and the map -----------------------------------------------------------

  window.CVPinHash = location.hash;
  var start = VS.initial(location.hash, store);

  var LOCALE_KEYS = {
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
  var locale = {};
  Object.keys(LOCALE_KEYS).forEach(function (k) { locale[k] = t(LOCALE_KEYS[k]); });

  var map = new maplibregl.Map({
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
    locale: locale
  });

  var nav = new maplibregl.NavigationControl({ visualizePitch: true });
  map.addControl(nav, 'top-right');
  var compass = map.getContainer().querySelector('.maplibregl-ctrl-compass');
  function labelCompass() {
    if (!compass) return;
    var text = t('map.northUp');
    if (compass.getAttribute('title') !== text) compass.setAttribute('title', text);
    if (compass.getAttribute('aria-label') !== text) compass.setAttribute('aria-label', text);
  }
  function markCompassIdle() {
    if (compass) compass.classList.toggle('cv-idle', Math.abs(map.getBearing()) < 0.5 && map.getPitch() < 0.5);
  }
  labelCompass();
  markCompassIdle();
  map.on('rotate', markCompassIdle);
  map.on('pitch', markCompassIdle);
  map.on('moveend', markCompassIdle);

  // ---- view controller state ------------------------------------------------------------

  window.view = 'national';
  window.lastPlace = '';
  var reliefOn = true;
  var opacity = 0.85;
  var storedBase = storeGet('cv.base');
  var base = hasSat() && (storedBase === 'hybrid' || storedBase === 'sat' || storedBase === 'topo') ? storedBase : 'topo';
  var styleReady = false;
  var hd = null;

  var CV = window.CV = window.CV || {};
  CV.map = map;
  CV.nationalLayers = NATIONAL;
  CV.lastFix = null;
  CV.inEngland = function () {
    var c = map.getCenter();
    return c.lng > ENGLAND[0] && c.lng < ENGLAND[2] && c.lat > ENGLAND[1] && c.lat < ENGLAND[3];
  };
  CV.placePicked = function (name) {
    window.lastPlace = name;
    requestReveal(true);
    var beacon = later('CVBeacon');
    if (beacon && beacon.count) beacon.count('search');
  };
  CV.minimiseSheet = function () {
    var sheet = $('sheet');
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
    var shown = shownBase();
    setVisible('sat', shown !== 'topo');
    ids.street.forEach(function (id) { setVisible(id, shown === 'topo'); });
    ids.hybrid.forEach(function (id) { setVisible(id, shown === 'hybrid'); });
    ids.labels.forEach(function (id) { setVisible(id, shown !== 'sat'); });
    var credit = $('esriCredit');
    if (credit) credit.hidden = shown === 'topo';
  }

  function areaAt(lng, lat) {
    if (catalogue.areaAt) return catalogue.areaAt(lng, lat);
    for (var i = 0; i < PRO_AREAS.length; i++) {
      var a = PRO_AREAS[i], b = a.bounds;
      if (lng > b[0] && lng < b[2] && lat > b[1] && lat < b[3] && (!a.inside || a.inside(lng, lat))) return a;
    }
    return null;
  }

  function enhancedHint() {
    if (window.view === 'national') return '';
    if (!navigator.onLine) return ' ' + t('note.proOffline');
    var c = map.getCenter();
    if (areaAt(c.lng, c.lat)) return ' ' + t(map.getZoom() < PRO_MIN_ZOOM ? 'note.proZoom' : 'note.proFirst');
    return ' ' + t('note.proOutside.at');
  }

  function hdActive() { return !!(hd && hd.active && hd.active()); }

  function refreshNote() {
    var note = $('viewNote');
    if (!note) return;
    var text = hdActive() ? t('hd.note') : t('note.' + window.view) + enhancedHint();
    if (note.textContent !== text) note.textContent = text;
  }

  function exaggeration() {
    var ex = parseFloat(($('ex') || {}).value);
    return isFinite(ex) && ex > 0 ? ex : 0;
  }

  function refreshValues() {
    var opv = $('opv'), exv = $('exv'), ex = exaggeration();
    if (opv) opv.textContent = number(opacity, { style: 'percent' });
    if (exv) exv.textContent = ex === 0 ? t('panel.off') : t('panel.exaggeration', { n: ex });
  }

  function applyTerrain() {
    var ex = exaggeration();
    if (ex > 0) {
      var terrain = map.getTerrain();
      if (map.getSource('dem-mt') && (!terrain || terrain.exaggeration !== ex)) {
        map.setTerrain({ source: 'dem-mt', exaggeration: ex });
      }
      if (map.getPitch() < 30) map.easeTo({ pitch: 60, duration: 600 });
    } else if (map.getTerrain()) {
      map.setTerrain(null);
    }
  }

  function callLayers(lidarOn, op) {
    var layers = CV.layers;
    if (layers && layers.applyNational) {
      try { layers.applyNational({ lidarOn: lidarOn, opacity: op }); } catch (e) { console.warn('layer packs:', e); }
    }
  }

  function apply() {
    if (styleReady) {
      applyBase();
      if (hd && hd.sync) hd.sync(reliefOn, opacity);
      var hdOn = hdActive();
      nationalIds.forEach(function (id) {
        if (!map.getLayer(id)) return;
        setVisible(id, reliefOn && !hdOn);
        map.setPaintProperty(id, 'raster-opacity', opacity);
      });
      VIEWS.forEach(function (v) {
        PRO_AREAS.forEach(function (a) {
          var id = 'pro-' + v + a.sfx;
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
    each(container.querySelectorAll('[' + attr + ']'), function (b) {
      var on = b.getAttribute(attr) === value;
      b.classList.toggle('on', on);
      b.setAttribute('aria-pressed', on ? 'true' : 'false');
    });
  }

  function selectView(v) {
    window.view = v;
    mark($('view'), 'data-v', v);
  }

  function resetHighDetail() { if (hd && hd.reset) hd.reset(); }

  var viewButtons = $('view');
  if (viewButtons) viewButtons.addEventListener('click', function (e) {
    var b = e.target.closest('[data-v]');
    if (!b) return;
    selectView(b.getAttribute('data-v'));
    resetHighDetail();
    requestReveal(true);
    apply();
  });

  var baseButtons = $('base');
  if (!hasSat()) {
    var row = baseButtons && (baseButtons.closest('.row') || baseButtons.parentElement);
    if (row) row.hidden = true;
  } else if (baseButtons) {
    mark(baseButtons, 'data-b', base);
    baseButtons.addEventListener('click', function (e) {
      var b = e.target.closest('[data-b]');
      if (!b) return;
      base = b.getAttribute('data-b');
      mark(baseButtons, 'data-b', base);
      storeSet('cv.base', base);
      apply();
    });
  }

  var lidarOn = $('lidarOn');
  if (lidarOn) {
    lidarOn.checked = true;
    lidarOn.addEventListener('change', function () { reliefOn = lidarOn.checked; apply(); });
  }
  var op = $('op');
  if (op) {
    op.value = '85';
    op.addEventListener('input', function () { opacity = Number(op.value) / 100; apply(); });
  }
  var ex = $('ex');
  if (ex) {
    ex.value = '0';
    ex.addEventListener('input', apply);
  }

  var sheet = $('sheet');
  var grab = $('grab');
  if (grab && sheet) grab.addEventListener('click', function () {
    if (sheet.classList.contains('min')) sheet.classList.remove('min');
    else CV.minimiseSheet();
  });

  var foldButton = $('fold');
  function labelFold() {
    if (!foldButton || !sheet) return;
    var folded = sheet.classList.contains('fold');
    var key = folded ? 'desktop.showPanel' : 'desktop.hidePanel';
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
  if (foldButton) foldButton.addEventListener('click', function () {
    var folded = !sheet.classList.contains('fold');
    setFolded(folded);
    storeSet('cv.panelFolded', folded ? '1' : '0');
  });
  setFolded(storeGet('cv.panelFolded') === '1');

  // ---- peek hold ------------------------------------------------------------------------

  function reliefLayerIds() {
    var list = nationalIds.slice();
    VIEWS.forEach(function (v) { PRO_AREAS.forEach(function (a) { list.push('pro-' + v + a.sfx); }); });
    var H = later('CVHighDetail');
    if (H && H.layerIds) list = list.concat(H.layerIds());
    return list.filter(function (id) { return map.getLayer(id); });
  }

  function setPeek(held) {
    var peek = $('peek');
    if (peek) peek.classList.toggle('held', held);
    if (!styleReady) return;
    reliefLayerIds().forEach(function (id) { map.setPaintProperty(id, 'raster-opacity', held ? 0 : opacity); });
    if (!held && hd && hd.sync) hd.sync(reliefOn, opacity);
    callLayers(reliefOn && !hdActive(), held ? 0 : opacity);
  }

  var peekButton = $('peek');
  if (peekButton) {
    var held = false;
    peekButton.addEventListener('pointerdown', function (e) { e.preventDefault(); held = true; setPeek(true); });
    ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
      peekButton.addEventListener(type, function () { if (held) { held = false; setPeek(false); } });
    });
  }

  // ---- reveal tracking ------------------------------------------------------------------

  var reveal = null;
  var delivered = new Set();
  function requestReveal(own) { reveal = { own: own }; }

  map.on('dragend', function () { requestReveal(true); });
  map.on('movestart', function () { delivered.clear(); });
  map.on('data', function (e) { if (e.dataType === 'source' && e.tile && e.sourceId) delivered.add(e.sourceId); });
  map.on('idle', function () {
    var engagement = later('CVEngagement');
    var c = map.getCenter();
    if (engagement && engagement.usAt && engagement.usAt(c.lng, c.lat)) return;
    if (!reveal || !reliefOn || map.getZoom() < PRO_MIN_ZOOM) return;
    var candidates = window.view === 'national' ? nationalIds
      : PRO_AREAS.map(function (a) { return 'pro-' + window.view + a.sfx; });
    var shown = candidates.some(function (id) {
      return delivered.has(id) && map.getSource(id) && map.isSourceLoaded(id);
    });
    if (!shown) return;
    var own = reveal.own;
    reveal = null;
    if (engagement && engagement.reveal) engagement.reveal(own);
  });

  map.on('error', function (e) {
    var err = e && e.error;
    var aborted = err && (err.name === 'AbortError' || /abort/i.test(String(err.message || '')));
    if (aborted) return;
    var engagement = later('CVEngagement');
    if (engagement && engagement.error) engagement.error();
  });

  // ---- scheduled monuments: loading the view's areas ------------------------------------

  var smTimer = 0;
  var smKey = '';
  // Answers for an earlier view can arrive after a later one's: only the newest load may set the data.
  var smGeneration = 0;
  function smSwitchedOn() { var v = storeGet('smOn'); return v !== '0'; }
  function loadMonuments() {
    clearTimeout(smTimer);
    smTimer = setTimeout(function () {
      var generation = ++smGeneration;
      var query = later('cachedMonuments');
      var source = map.getSource('sm');
      var c = map.getCenter();
      if (!query || !source || !smSwitchedOn() || map.getZoom() < 11) return;
      if (!(c.lng > ENGLAND[0] && c.lng < ENGLAND[2] && c.lat > ENGLAND[1] && c.lat < ENGLAND[3])) return;
      var b = map.getBounds();
      var box = [b.getWest(), b.getSouth(), b.getEast(), b.getNorth()];
      var key = box.map(function (n) { return n.toFixed(3); }).join(',');
      if (key === smKey) return;
      Promise.resolve(query(box)).then(function (collection) {
        if (generation !== smGeneration) return;
        if (collection && map.getSource('sm')) { map.getSource('sm').setData(collection); smKey = key; }
      }, function (e) { console.warn('monuments:', e); });
    }, 250);
  }

  // The monument switch: remembered, and the three layers shown or hidden together.
  var smOn = $('smOn');
  function showSmNote(on) { var n = $('smNote'); if (n) n.hidden = on; }
  if (smOn) {
    smOn.checked = smOnAtStart;
    showSmNote(smOnAtStart);
    smOn.addEventListener('change', function () {
      var on = smOn.checked;
      storeSet('smOn', on ? '1' : '0');
      showSmNote(on);
      if (styleReady) MONUMENT_LAYERS.forEach(function (id) { setVisible(id, on); });
      if (on) { smKey = ''; loadMonuments(); }
    });
  }

  // ---- map events -----------------------------------------------------------------------

  // Start-up timing for the benchmark and for diagnosis.
  map.once('idle', function () {
    try { performance.mark('cv-map-idle'); } catch (e) { /* no user timing here */ }
  });

  // The style's own load, not the renderer's first full frame: failing tiles need not
  // bring another frame, and the panel must take hold regardless.
  map.once('style.load', function () {
    styleReady = true;
    loadMonuments();
    apply();
  });

  map.on('moveend', function () {
    var c = map.getCenter();
    loadMonuments();
    var safety = later('CVSafety');
    if (safety && safety.mapAt) safety.mapAt(c.lng, c.lat, map.getZoom());
    VS.save(map, store);
    refreshNote();
    var engagement = later('CVEngagement');
    if (engagement && engagement.usAt) engagement.usAt(c.lng, c.lat);
  });

  function reportCentre() {
    var engagement = later('CVEngagement');
    var c = map.getCenter();
    if (engagement && engagement.usAt) engagement.usAt(c.lng, c.lat);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', reportCentre);
  else reportCentre();

  window.addEventListener('online', apply);
  window.addEventListener('offline', apply);
  window.addEventListener('cv-languagechange', function () {
    refreshNote();
    refreshValues();
    labelFold();
    labelCompass();
  });

  // ---- demonstration sites --------------------------------------------------------------

  var SITES = window.DEMO_SITES || [];
  function site(key) { for (var i = 0; i < SITES.length; i++) if (SITES[i].key === key) return SITES[i]; return null; }

  function goToSite(s) {
    resetHighDetail();
    requestReveal(false);
    selectView(s.view);
    map.flyTo({ center: s.center, zoom: s.zoom, pitch: 0, bearing: 0, duration: 2500 });
    apply();
    map.once('moveend', apply);
    CV.minimiseSheet();
  }

  var ALERT_DEMO = { center: [-2.4675, 50.6942], zoom: 15.8 };
  var alertDemoRunning = false;
  var alertDemoDot = null;
  var alertDemoTimer = 0;
  function alertDemo() {
    // A second press while the demonstration runs would start a second check and dot.
    if (alertDemoRunning) return;
    alertDemoRunning = true;
    CV.minimiseSheet();
    clearTimeout(alertDemoTimer);
    if (alertDemoDot) alertDemoDot.remove();
    var dot = document.createElement('div');
    dot.className = 'me-dot demo';
    dot.setAttribute('data-i18n-title', 'demo.position');
    if (I18n) I18n.apply(dot);
    var marker = alertDemoDot = new maplibregl.Marker({ element: dot }).setLngLat(ALERT_DEMO.center).addTo(map);
    // Listen before flying: with reduced motion the flight is a jump that ends at once.
    map.once('moveend', function () {
      var check = later('checkProtected');
      Promise.resolve()
        .then(function () { return check ? check(ALERT_DEMO.center[0], ALERT_DEMO.center[1], 0) : null; })
        .catch(function (e) { console.warn('protected-site check:', e); })
        .then(function () {
          var safety = later('CVSafety');
          if (safety && safety.demo) safety.demo();
        })
        .then(function () { alertDemoRunning = false; }, function () { alertDemoRunning = false; });
      alertDemoTimer = setTimeout(function () { marker.remove(); if (alertDemoDot === marker) alertDemoDot = null; }, 15000);
    });
    map.flyTo({ center: ALERT_DEMO.center, zoom: ALERT_DEMO.zoom, duration: 2000 });
  }

  document.addEventListener('click', function (e) {
    var go = e.target.closest && e.target.closest('[data-go]');
    if (go) {
      var s = site(go.getAttribute('data-go'));
      if (s) goToSite(s);
      return;
    }
    if (e.target.closest && e.target.closest('#demoAlert')) alertDemo();
  });

  // ---- high-detail layers and the rest of start-up --------------------------------------

  var H = later('CVHighDetail');
  if (H && H.attach) {
    try {
      hd = H.attach({
        map: map, config: config, origin: config.api || location.origin,
        wrap: catalogue.wrap, apply: apply
      }) || null;
    } catch (e) { console.warn('high-detail layers:', e); hd = null; }
  }

  if (config.production === true) {
    var badge = $('badge');
    if (badge) badge.remove();
  }

  refreshValues();
  refreshNote();
})();
