// Map chrome around the view controller: the controls after the navigation control,
// their translated labels, toasts, map popups and click routing, full-map mode and
// the floating buttons. Runs right after app.js and hangs its members on CV.
(() => {
  'use strict';

  const { t, byId: $, later } = window.CVUtil;
  const CV = window.CV;
  if (!CV) return;
  const map = CV && CV.map;
  const I18n = window.CVI18n;

  function setAttr(el, name, text) { if (el.getAttribute(name) !== text) el.setAttribute(name, text); }

  // ---- toasts ---------------------------------------------------------------------------

  let toastEl = null, toastFn = null, toastTimer = 0;
  function toast(message) {
    if (!toastEl) {
      toastEl = document.createElement('div');
      toastEl.id = 'toast';
      toastEl.setAttribute('role', 'status');
      toastEl.setAttribute('aria-live', 'polite');
      document.body.appendChild(toastEl);
    }
    toastFn = typeof message === 'function' ? message : null;
    toastEl.textContent = toastFn ? toastFn() : String(message);
    toastEl.classList.add('show');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { toastEl.classList.remove('show'); toastFn = null; }, 5000);
  }
  function rerenderToast() {
    if (!toastEl || !toastFn || !toastEl.classList.contains('show')) return;
    const text = toastFn();
    if (toastEl.textContent !== text) toastEl.textContent = text;
  }
  CV.toast = toast;
  window.toast = toast;
  window.addEventListener('cv-platform', rerenderToast);

  // The rest dresses the map, and waits for a map that could start.
  if (!map) return;
  const container = map.getContainer();

  // ---- locate control -------------------------------------------------------------------

  function ownControl(className, build) {
    return {
      onAdd: function () {
        const group = document.createElement('div');
        group.className = `maplibregl-ctrl maplibregl-ctrl-group ${className}`;
        build(group);
        this._el = group;
        return group;
      },
      onRemove: function () { this._el.remove(); }
    };
  }

  if (window.isSecureContext && 'geolocation' in navigator) {
    const locate = new maplibregl.GeolocateControl({
      positionOptions: { enableHighAccuracy: true },
      trackUserLocation: true,
      showUserHeading: true,
      fitBoundsOptions: { maxZoom: 16 }
    });
    locate.on('geolocate', (e) => {
      const c = e.coords;
      CV.lastFix = { lon: c.longitude, lat: c.latitude, accuracy: c.accuracy, t: Date.now() };
      const check = later('checkProtected');
      if (check) Promise.resolve(check(c.longitude, c.latitude)).catch((err) => { console.warn(err); });
    });
    map.addControl(locate, 'top-right');
  } else {
    map.addControl(ownControl('cv-locate', (group) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'maplibregl-ctrl-geolocate';
      b.setAttribute('data-cv-own', '');
      b.setAttribute('data-i18n-title', 'loc.show');
      b.setAttribute('data-i18n-aria-label', 'loc.show');
      b.innerHTML = '<span class="maplibregl-ctrl-icon" aria-hidden="true"></span>';
      b.addEventListener('click', () => { toast(() => { return t('loc.https'); }); });
      group.appendChild(b);
      if (I18n) I18n.apply(group);
    }), 'top-right');
  }

  // ---- full-map mode --------------------------------------------------------------------

  const ICON_OUT = '<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><path d="M3 8V3h5M12 3h5v5M17 12v5h-5M8 17H3v-5" fill="none" stroke="currentColor" stroke-width="2"/></svg>';
  const ICON_IN = '<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><path d="M8 3v5H3M17 8h-5V3M12 17v-5h5M3 12h5v5" fill="none" stroke="currentColor" stroke-width="2"/></svg>';
  let fullOn = false;
  let fullButton = null;

  function labelFull() {
    if (!fullButton) return;
    setAttr(fullButton, 'title', t(fullOn ? 'full.showTitle' : 'full.title'));
    setAttr(fullButton, 'aria-label', t(fullOn ? 'full.showLabel' : 'full.label'));
    setAttr(fullButton, 'aria-pressed', fullOn ? 'true' : 'false');
    fullButton.innerHTML = fullOn ? ICON_IN : ICON_OUT;
  }

  function pageFullScreen() {
    return !!(document.fullscreenEnabled && !(window.matchMedia && window.matchMedia('(pointer: coarse)').matches));
  }

  function setFullMap(on) {
    fullOn = !!on;
    document.body.classList.toggle('fullmap', fullOn);
    labelFull();
    if (fullOn) {
      if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      const search = later('CVSearch');
      if (search && search.dismiss) search.dismiss();
    } else {
      measureFloating();
    }
    if (pageFullScreen()) {
      if (fullOn && !document.fullscreenElement) {
        Promise.resolve(document.documentElement.requestFullscreen()).catch(() => {});
      } else if (!fullOn && document.fullscreenElement) {
        Promise.resolve(document.exitFullscreen()).catch(() => {});
      }
    }
    setTimeout(() => { map.resize(); }, 50);
  }
  CV.setFullMap = setFullMap;

  // Escape (or any other way out of document full screen) also leaves full-map mode.
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && fullOn) setFullMap(false);
  });

  map.addControl(ownControl('cv-full', (group) => {
    fullButton = document.createElement('button');
    fullButton.type = 'button';
    fullButton.className = 'cv-fullmap';
    fullButton.addEventListener('click', () => { setFullMap(!fullOn); });
    group.appendChild(fullButton);
    labelFull();
  }), 'top-right');

  // ---- scale, credits, "Powered by Esri" ------------------------------------------------

  map.addControl(new maplibregl.ScaleControl({ unit: 'metric' }), 'bottom-left');
  map.addControl(new maplibregl.AttributionControl({ compact: true }), 'bottom-left');
  map.addControl({
    onAdd: function () {
      const el = document.createElement('div');
      el.className = 'maplibregl-ctrl cv-esri';
      el.id = 'esriCredit';
      el.textContent = 'Powered by Esri';
      el.hidden = true;
      this._el = el;
      return el;
    },
    onRemove: function () { this._el.remove(); }
  }, 'bottom-right');

  // ---- control labels -------------------------------------------------------------------

  const LABELS = [
    ['.maplibregl-canvas', ['aria-label'], 'map.title'],
    ['.maplibregl-ctrl-zoom-in', ['title', 'aria-label'], 'map.zoomIn'],
    ['.maplibregl-ctrl-zoom-out', ['title', 'aria-label'], 'map.zoomOut'],
    ['.maplibregl-ctrl-geolocate:not([data-cv-own])', ['title', 'aria-label'],
      function (el) { return el.disabled ? 'map.locUnavailable' : 'loc.show'; }],
    ['.maplibregl-ctrl-attrib-button', ['title', 'aria-label'], 'map.credits'],
    ['.maplibregl-popup-close-button', ['aria-label'], 'common.close'],
    ['.maplibregl-marker:not([data-i18n-aria-label])', ['aria-label'], 'map.marker']
  ];
  const ALL_LABELLED = LABELS.map((r) => { return r[0]; }).join(',');

  function label(el) {
    if (!el.matches) return;
    LABELS.forEach((rule) => {
      if (!el.matches(rule[0])) return;
      const text = t(typeof rule[2] === 'function' ? rule[2](el) : rule[2]);
      rule[1].forEach((name) => { setAttr(el, name, text); });
    });
  }
  function labelTree(root) {
    if (!root.querySelectorAll) return;
    label(root);
    Array.prototype.forEach.call(root.querySelectorAll(ALL_LABELLED), label);
  }

  // ---- credits and the floating buttons' step-aside -------------------------------------

  let lastClickOnCredits = false;
  document.addEventListener('click', (e) => {
    lastClickOnCredits = !!(e.target.closest && e.target.closest('.maplibregl-ctrl-attrib-button'));
  }, true);

  function stepAside() {
    let attrib = container.querySelector('.maplibregl-ctrl-attrib.maplibregl-compact-show');
    if (attrib && !lastClickOnCredits) {
      attrib.classList.remove('maplibregl-compact-show');
      attrib.setAttribute('open', '');
      attrib = null;
    }
    const aside = !!attrib || !!container.querySelector('.maplibregl-popup');
    if (document.body.classList.contains('stack-aside') !== aside) document.body.classList.toggle('stack-aside', aside);
  }

  new MutationObserver((records) => {
    records.forEach((r) => {
      if (r.type === 'attributes') label(r.target);
      else Array.prototype.forEach.call(r.addedNodes, labelTree);
    });
    stepAside();
  }).observe(container, {
    subtree: true, childList: true, attributes: true,
    attributeFilter: ['title', 'aria-label', 'disabled', 'class']
  });
  labelTree(container);
  stepAside();

  // ---- floating buttons' widths ---------------------------------------------------------

  function measureFloating() {
    const root = document.documentElement;
    [['peek', '--peek-w'], ['share', '--share-w']].forEach((pair) => {
      const el = $(pair[0]);
      const w = el ? el.offsetWidth : 0;
      if (w > 0) root.style.setProperty(pair[1], `${w}px`);
    });
  }
  measureFloating();
  window.addEventListener('resize', measureFloating);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(measureFloating, () => {});

  // ---- map popups -----------------------------------------------------------------------

  function visibleRect(el) {
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return r.width > 0 || r.height > 0 ? r : null;
  }

  function showMapPopup(event, content) {
    const box = container.getBoundingClientRect();
    const q = visibleRect($('q')), sheet = visibleRect($('sheet'));
    const topLimit = Math.max(12, (q ? q.bottom : box.top) - box.top + 12);
    const bottomLimit = Math.min(box.height - 12, (sheet ? sheet.top : box.bottom) - box.top - 12);
    const y = event.point.y;
    const above = y - topLimit, below = bottomLimit - y;
    content.style.maxHeight = `${Math.max(80, Math.min(360, Math.max(above, below) - 30))}px`;
    content.style.overflowY = 'auto';
    content.tabIndex = 0;
    content.setAttribute('role', 'region');
    const first = content.firstElementChild || content.firstChild;
    const name = first && first.textContent ? first.textContent.trim() : '';
    content.setAttribute('aria-label', name || t('map.popup'));
    const popup = new maplibregl.Popup({
      maxWidth: `${Math.min(280, box.width - 76)}px`,
      anchor: above >= below ? 'bottom' : 'top',
      focusAfterOpen: false
    }).setLngLat(event.lngLat).setDOMContent(content).addTo(map);
    try { content.focus({ preventScroll: true }); } catch (e) { content.focus(); }
    content.scrollTop = 0;
    return popup;
  }
  CV.showMapPopup = showMapPopup;

  // ---- map clicks -----------------------------------------------------------------------

  const HE_SITE = 'historicengland.org.uk';
  let lastClick = null;
  let smPopup = null;

  function monumentUnder(e) {
    if (!('smProtectedFeature' in e)) {
      const hits = map.getLayer('sm-fill') ? map.queryRenderedFeatures(e.point, { layers: ['sm-fill'] }) : [];
      e.smProtectedFeature = hits.length ? hits[0].properties : null;
    }
    return e.smProtectedFeature;
  }

  function trustedListLink(href) {
    try {
      const u = new URL(String(href));
      return u.protocol === 'https:' && (u.hostname === HE_SITE || u.hostname.slice(-HE_SITE.length - 1) === `.${HE_SITE}`);
    } catch (e) { return false; }
  }

  function monumentContent(props) {
    if (!props) return null;
    const box = document.createElement('div');
    box.className = 'cv-popup sm-popup';
    const title = document.createElement('b');
    title.textContent = t('sm.popupTitle');
    const name = document.createElement('p');
    name.textContent = props.Name || '';
    const text = document.createElement('p');
    text.textContent = t('sm.popupText');
    box.append(title, name, text);
    if (trustedListLink(props.hyperlink)) {
      const a = document.createElement('a');
      a.href = props.hyperlink;
      a.target = '_blank';
      a.rel = 'noopener';
      a.textContent = t('sm.listEntry', { entry: String(props.ListEntry) });
      const p = document.createElement('p');
      p.appendChild(a);
      box.appendChild(p);
    }
    return box;
  }

  function routeClick(e) {
    const measure = CV.measure;
    if (measure && measure.active && measure.active()) return;
    const content = monumentContent(monumentUnder(e));
    if (smPopup) { smPopup.remove(); smPopup = null; }
    const layers = CV.layers;
    let taken = false;
    if (layers && layers.showPopup) {
      try { taken = !!layers.showPopup(e, content); } catch (err) { console.warn('layer packs:', err); }
    }
    if (!taken && content) smPopup = showMapPopup(e, content);
  }

  map.on('click', (e) => { lastClick = e; routeClick(e); });

  window.addEventListener('cv-languagechange', () => {
    labelTree(container);
    labelFull();
    rerenderToast();
    measureFloating();
    const layers = CV.layers;
    const packOpen = !!(layers && layers.hasPopup && layers.hasPopup());
    if (lastClick && ((smPopup && smPopup.isOpen()) || packOpen)) routeClick(lastClick);
  });
})();
