// The dropped pin's sheet and CV.pins: where the pin is (coordinates, grid reference,
// ground height, distance from the user, a monument warning) and what can be done with
// it (copy, save as a site, share, measure from it, open it in another map).
(() => {
  'use strict';
  const { t, byId: $ } = window.CVUtil;
  const { record, parts } = window.CVUtil.module('CVPins');
  const CV = window.CV;
  const map = CV && CV.map;
  if (!map) return;

  const SOURCE = 'dropped-pin';
  const LAYER = { id: 'dropped-pin', type: 'circle', source: SOURCE,
    paint: { 'circle-radius': 10, 'circle-color': '#79d2c3', 'circle-stroke-color': '#14171a', 'circle-stroke-width': 3 } };
  const DIRECTIONS = ['N', 'NE', 'E', 'SE', 'S', 'SW', 'W', 'NW'];
  const PIN_QUERY = /^(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)$/;

  let pin = null;           // [lon, lat]
  let drops = 0;            // counts drops, so late answers for an earlier pin are dropped
  let height = null;
  let monument = null;
  let returnFocus = null;
  let gpsTimer = 0;
  let showWhenClosed = true;
  let sheet = null;

  const fixed = (n, d) => Number(n).toFixed(d);
  const latLonText = (p) => `${fixed(p[1], 5)}, ${fixed(p[0], 5)}`;

  function site() {
    const config = window.CORVANE || {};
    const host = config.links && typeof config.links.site === 'string' ? config.links.site : '';
    const address = typeof config.site === 'string' && config.site ? config.site : host ? `https://${host}` : '';
    return (address || 'https://corvane.app').replace(/\/+$/, '');
  }

  function toast(message) {
    if (typeof CV.toast === 'function') CV.toast(message);
  }

  // ---- the map's source and layer ------------------------------------------------------

  function pinData() {
    return { type: 'FeatureCollection', features: pin ? [{ type: 'Feature', properties: {}, geometry: { type: 'Point', coordinates: pin } }] : [] };
  }
  function layerVisibility() { return (sheet && !sheet.hidden) || showWhenClosed ? 'visible' : 'none'; }
  function ensureLayer() {
    try {
      if (!map.getSource(SOURCE)) map.addSource(SOURCE, { type: 'geojson', data: pinData() });
      if (!map.getLayer(LAYER.id)) map.addLayer({ ...LAYER, layout: { visibility: layerVisibility() } });
    } catch (e) { /* the style is still loading; styledata comes again */ }
  }
  function drawPin() {
    const source = map.getSource(SOURCE);
    if (source) source.setData(pinData()); else ensureLayer();
    try { if (map.getLayer(LAYER.id)) map.setLayoutProperty(LAYER.id, 'visibility', layerVisibility()); } catch (e) { /* style changing */ }
  }
  map.on('styledata', () => { if (!map.getSource(SOURCE) || !map.getLayer(LAYER.id)) ensureLayer(); });
  if (map.isStyleLoaded()) ensureLayer();
  try { showWhenClosed = window.localStorage.getItem('cv.finds.map') !== '0'; } catch (e) { showWhenClosed = true; }

  // ---- the sheet -------------------------------------------------------------------------

  function el(tag, props, key) {
    const node = document.createElement(tag);
    Object.assign(node, props || {});
    if (key) { node.setAttribute('data-i18n', key); node.textContent = t(key); }
    return node;
  }

  function build() {
    if (sheet) return sheet;
    sheet = el('section', { id: 'pinSheet', className: 'cv-tool-sheet', hidden: true });
    sheet.setAttribute('role', 'dialog');
    sheet.setAttribute('aria-labelledby', 'pinTitle');
    const head = el('div', { className: 'cv-tool-head' });
    const title = el('h2', { id: 'pinTitle', tabIndex: -1 }, 'pin.title');
    const close = el('button', { type: 'button', className: 'pin-x', textContent: '×' });
    close.setAttribute('data-i18n-aria-label', 'pin.close');
    close.setAttribute('aria-label', t('pin.close'));
    close.addEventListener('click', () => closeSheet(true));
    head.append(title, close);
    const ll = el('button', { type: 'button', id: 'pinLL', className: 'pin-copy' });
    ll.setAttribute('data-i18n-title', 'pin.copyLatLon');
    ll.title = t('pin.copyLatLon');
    ll.addEventListener('click', () => copy(ll.textContent));
    const grid = el('button', { type: 'button', id: 'pinGrid', className: 'pin-copy' });
    grid.setAttribute('data-i18n-title', 'pin.copyGrid');
    grid.title = t('pin.copyGrid');
    grid.addEventListener('click', () => copy(grid.textContent));
    const where = el('div', { className: 'pin-where' });
    where.append(ll, grid);
    const heightLine = el('p', { id: 'pinHeight', className: 'pin-line', hidden: true });
    const gps = el('p', { id: 'pinGps', className: 'pin-line', hidden: true });
    const warning = el('p', { id: 'pinWarning', className: 'pin-warning', hidden: true });
    warning.setAttribute('role', 'status');
    const actions = el('div', { className: 'cv-tool-actions' });
    const save = el('button', { type: 'button', id: 'pinSave' }, 'pin.save');
    save.addEventListener('click', saveSite);
    const share = el('button', { type: 'button', id: 'pinShare' }, 'pin.share');
    share.addEventListener('click', sharePin);
    const measure = el('button', { type: 'button', id: 'pinMeasure' }, 'pin.measure');
    measure.addEventListener('click', measureFrom);
    const google = el('a', { id: 'pinGoogle', className: 'cv-tool-link', target: '_blank', rel: 'noopener' }, 'pin.google');
    const apple = el('a', { id: 'pinApple', className: 'cv-tool-link', target: '_blank', rel: 'noopener' }, 'pin.apple');
    actions.append(save, share, measure, google, apple);
    sheet.append(head, where, heightLine, gps, warning, actions);
    sheet.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); closeSheet(true); }
    });
    document.body.appendChild(sheet);
    return sheet;
  }

  // Plain https addresses of the other maps: the shell hands them to the system browser.
  function outsideLinks(p) {
    const ll = `${fixed(p[1], 5)},${fixed(p[0], 5)}`;
    const google = new URL('https://www.google.com/maps/search/');
    google.searchParams.set('api', '1');
    google.searchParams.set('query', ll);
    const apple = new URL('https://maps.apple.com/');
    apple.searchParams.set('ll', ll);
    apple.searchParams.set('q', t('pin.title'));
    $('pinGoogle').href = google.href;
    $('pinApple').href = apple.href;
  }

  function showLine(node, text) {
    node.hidden = !text;
    if (node.textContent !== (text || '')) node.textContent = text || '';
  }

  function drawHeight() {
    const metres = height === null ? '' : t('unit.m', { n: Math.round(height) });
    showLine($('pinHeight'), height === null ? '' : `${t('pin.height', { height: metres })} · ${t('pin.heightSource')}`);
  }

  function drawWarning() {
    const text = !monument ? '' : monument.name ? t('pin.insideNamed', { name: monument.name }) : t('pin.inside');
    showLine($('pinWarning'), text);
  }

  function drawGps() {
    if (!pin || !sheet) return;
    const finds = CV.finds, measure = CV.measure;
    const fix = finds && typeof finds.freshFix === 'function' ? finds.freshFix() : null;
    if (!fix || !measure || !Number.isFinite(fix.lon) || !Number.isFinite(fix.lat)) { showLine($('pinGps'), ''); return; }
    const from = [fix.lon, fix.lat];
    const d = measure.distance(from, pin);
    const dir = DIRECTIONS[((Math.round(measure.bearing(from, pin) / 45) % 8) + 8) % 8];
    showLine($('pinGps'), t(`pin.from.${dir}`, { distance: measure.formatDistance(d) }));
  }

  // If the pin lies under the sheet, ease the map so it shows beside or above it.
  function keepInSight() {
    if (!pin || !sheet || sheet.hidden) return;
    const r = sheet.getBoundingClientRect();
    const box = map.getContainer().getBoundingClientRect();
    const p = map.project(pin);
    const x = p.x + box.left, y = p.y + box.top;
    const meets = x + 12 >= r.left && x - 12 <= r.right && y + 12 >= r.top && y - 12 <= r.bottom;
    if (!meets || (!r.width && !r.height)) return;
    const w = window.innerWidth, h = window.innerHeight;
    const wide = w >= 900 || (w > h && h <= 540);
    const target = wide ? { x: (r.right + w - 50) / 2, y: h / 2 } : { x: w / 2, y: (64 + r.top) / 2 };
    const centre = map.project(map.getCenter());
    map.easeTo({ center: map.unproject([centre.x + (x - target.x), centre.y + (y - target.y)]), duration: 180 });
  }

  async function lookUp(id, p) {
    const h = await parts.heightAt(map, p[0], p[1]);
    if (id === drops && pin && sheet && !sheet.hidden && h !== null) { height = h; drawHeight(); keepInSight(); }
    const near = CV.monumentNear;
    if (typeof near !== 'function') return;
    try {
      const m = await near(p[0], p[1]);
      if (id !== drops || !pin) return;
      monument = m && m.d === 0 ? m : null;
      drawWarning();
      if (monument) keepInSight();
    } catch (e) { /* no warning then */ }
  }

  function drop(lon, lat) {
    lon = Number(lon); lat = Number(lat);
    if (!Number.isFinite(lon) || !Number.isFinite(lat) || lat < -90 || lat > 90 || lon < -180 || lon > 180) return;
    const measure = CV.measure;
    if (measure && measure.active && measure.active()) return;
    if (!sheet || sheet.hidden) returnFocus = document.activeElement;
    pin = [lon, lat];
    drops++;
    height = null;
    monument = null;
    parts.abortHeight();
    build();
    $('pinLL').textContent = latLonText(pin);
    const osgrid = window.OSGrid;
    const g = osgrid ? osgrid.fromLonLat(lon, lat) : null;
    const ref = g ? osgrid.format(g.e, g.n, 10) : '';
    $('pinGrid').textContent = ref;
    $('pinGrid').hidden = !ref;
    showLine($('pinHeight'), '');
    showLine($('pinWarning'), '');
    outsideLinks(pin);
    sheet.hidden = false;
    sheet.scrollTop = 0;
    document.body.classList.add('pin-open');
    map.getContainer().querySelectorAll('.maplibregl-popup').forEach((popup) => {
      const x = popup.querySelector('.maplibregl-popup-close-button');
      if (x) x.click(); else popup.remove();
    });
    drawPin();
    keepInSight();
    try { $('pinTitle').focus({ preventScroll: true }); } catch (e) { $('pinTitle').focus(); }
    drawGps();
    clearInterval(gpsTimer);
    gpsTimer = setInterval(drawGps, 1000);
    lookUp(drops, pin);
  }

  function closeSheet(restoreFocus = true) {
    if (!sheet) return;
    sheet.hidden = true;
    pin = null;
    drops++;
    clearInterval(gpsTimer);
    gpsTimer = 0;
    parts.abortHeight();
    document.body.classList.remove('pin-open');
    drawPin();
    const back = returnFocus;
    returnFocus = null;
    if (restoreFocus && back && back.isConnected && typeof back.focus === 'function') {
      try { back.focus({ preventScroll: true }); } catch (e) { /* gone */ }
    }
  }

  function back() {
    if (!sheet || sheet.hidden) return false;
    closeSheet(true);
    return true;
  }

  // ---- copying ---------------------------------------------------------------------------

  function copyWithField(text) {
    const focused = document.activeElement;
    const field = document.createElement('textarea');
    field.value = text;
    field.setAttribute('aria-label', t('pin.copyAria'));
    field.setAttribute('readonly', '');
    field.style.position = 'fixed';
    field.style.opacity = '0';
    document.body.appendChild(field);
    field.select();
    let ok;
    try { ok = document.execCommand('copy'); } catch (e) { ok = false; }
    field.remove();
    if (focused && focused.focus) { try { focused.focus({ preventScroll: true }); } catch (e) { /* gone */ } }
    return ok;
  }

  async function copy(text) {
    let ok = false;
    try {
      if (!navigator.clipboard || !navigator.clipboard.writeText) throw new Error('no clipboard');
      await navigator.clipboard.writeText(String(text));
      ok = true;
    } catch (e) {
      ok = copyWithField(String(text));
    }
    toast(() => t(ok ? 'pin.copied' : 'pin.copyFailed'));
    return ok;
  }

  // ---- actions ---------------------------------------------------------------------------

  function link(p) {
    const lat = Array.isArray(p) ? p[1] : p && p.lat;
    const lon = Array.isArray(p) ? p[0] : p && (p.lon !== undefined ? p.lon : p.lng);
    const ll = `${fixed(lat, 5)},${fixed(lon, 5)}`;
    return `${site()}/#${fixed(map.getZoom(), 1)}/${fixed(lat, 5)}/${fixed(lon, 5)}?pin=${ll}`;
  }

  function saveSite() {
    const finds = CV.finds;
    if (!pin || !finds || typeof finds.addSite !== 'function') return;
    if (finds.addSite({ lon: pin[0], lat: pin[1] })) closeSheet(false);
  }

  function measureFrom() {
    const measure = CV.measure;
    if (!pin || !measure || typeof measure.start !== 'function') return;
    if (measure.start(pin.slice())) closeSheet(false);
  }

  async function sharePin() {
    if (!pin) return;
    const text = `${t('pin.shareText', { coords: latLonText(pin) })}\n${link(pin)}`;
    const fallback = () => copy(text);
    const share = CV.shareText;
    try {
      if (typeof share === 'function') await share({ title: t('pin.title'), text }, fallback);
      else await fallback();
    } catch (e) {
      toast(() => t('pin.shareFailed'));
    }
  }

  function setVisible(show) {
    showWhenClosed = !!show;
    drawPin();
  }

  // ---- pins from links -------------------------------------------------------------------

  function pinFromHash(hash) {
    const text = String(hash || '');
    const q = text.indexOf('?');
    if (q < 0) return null;
    const value = new URLSearchParams(text.slice(q + 1)).get('pin');
    const m = value && PIN_QUERY.exec(value);
    return m ? [Number(m[2]), Number(m[1])] : null;
  }
  function dropFromHash(hash) {
    const p = pinFromHash(hash);
    if (p) drop(p[0], p[1]);
  }
  const fromStart = () => dropFromHash(window.CVPinHash);
  if (map.loaded && map.loaded()) setTimeout(fromStart, 0); else map.once('load', fromStart);
  window.addEventListener('hashchange', () => dropFromHash(window.location.hash));

  window.addEventListener('cv-languagechange', () => {
    if (!pin || !sheet || sheet.hidden) return;
    drawHeight();
    drawWarning();
    drawGps();
    outsideLinks(pin);
  });

  parts.attachGestures(CV, drop);

  CV.pins = Object.freeze({ drop, close: closeSheet, setVisible, link, copy, back });
  Object.assign(record, { pinFromHash, current: () => (pin ? pin.slice() : null) });
})();
