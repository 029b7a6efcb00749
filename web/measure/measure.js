// The measuring sheet: map clicks add points while it is open, the first point closes a
// shape, and the path, perimeter and area show as the points change. Publishes CV.measure.
(() => {
  'use strict';
  const { t, byId: $ } = window.CVUtil;
  const { record: geo, parts } = window.CVUtil.module('CVMeasure');
  const CV = window.CV;
  const map = CV && CV.map;
  if (!map) return;

  const SOURCE = 'measure';
  const CLOSE_PX = 16;
  const TEAL = '#79d2c3';
  const LAYERS = [
    { id: 'measure-area', type: 'fill', source: SOURCE, filter: ['==', ['get', 'kind'], 'area'],
      paint: { 'fill-color': TEAL, 'fill-opacity': 0.2 } },
    { id: 'measure-line', type: 'line', source: SOURCE, filter: ['==', ['get', 'kind'], 'line'],
      paint: { 'line-color': TEAL, 'line-width': 3 } },
    { id: 'measure-point', type: 'circle', source: SOURCE, filter: ['==', ['get', 'kind'], 'point'],
      paint: { 'circle-radius': 6, 'circle-color': '#14171a', 'circle-stroke-color': TEAL, 'circle-stroke-width': 3 } },
  ];

  let points = [];
  let closed = false;
  let shown = false;
  let zoomWasOn = true;
  let sheet = null;

  // ---- the map's source and layers --------------------------------------------------------

  function features() {
    if (!shown) return [];
    const drawn = parts.unwrapped(points);
    const out = [];
    const ring = drawn.concat(drawn.length ? [drawn[0]] : []);
    if (closed && drawn.length >= 3) out.push({ type: 'Feature', properties: { kind: 'area' }, geometry: { type: 'Polygon', coordinates: [ring] } });
    if (drawn.length >= 2) {
      out.push({ type: 'Feature', properties: { kind: 'line' }, geometry: { type: 'LineString', coordinates: closed ? ring : drawn } });
    }
    drawn.forEach((p) => out.push({ type: 'Feature', properties: { kind: 'point' }, geometry: { type: 'Point', coordinates: p } }));
    return out;
  }

  function ensureLayers() {
    try {
      if (!map.getSource(SOURCE)) map.addSource(SOURCE, { type: 'geojson', data: { type: 'FeatureCollection', features: features() } });
      LAYERS.forEach((layer) => { if (!map.getLayer(layer.id)) map.addLayer(layer); });
    } catch (e) { /* the style is still loading; styledata comes again */ }
  }
  map.on('styledata', () => { if (!map.getSource(SOURCE) || !map.getLayer(LAYERS[2].id)) ensureLayers(); });
  if (map.isStyleLoaded()) ensureLayers();

  function updateSource() {
    const source = map.getSource(SOURCE);
    if (source) source.setData({ type: 'FeatureCollection', features: features() });
    else ensureLayers();
  }

  // ---- the sheet --------------------------------------------------------------------------

  function button(id, key, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.id = id;
    b.setAttribute('data-i18n', key);
    b.textContent = t(key);
    b.addEventListener('click', onClick);
    return b;
  }

  function build() {
    if (sheet) return sheet;
    sheet = document.createElement('section');
    sheet.id = 'measureSheet';
    sheet.className = 'cv-tool-sheet';
    sheet.setAttribute('role', 'region');
    sheet.setAttribute('aria-labelledby', 'measureTitle');
    sheet.hidden = true;
    const head = document.createElement('div');
    head.className = 'cv-tool-head';
    const title = document.createElement('h2');
    title.id = 'measureTitle';
    title.setAttribute('data-i18n', 'measure.title');
    title.textContent = t('measure.title');
    head.append(title, button('measureDone', 'measure.done', () => end()));
    const hint = document.createElement('p');
    hint.id = 'measureHint';
    hint.className = 'cv-tool-hint';
    const result = document.createElement('p');
    result.id = 'measureResult';
    result.className = 'cv-tool-result';
    result.setAttribute('aria-live', 'polite');
    const row = document.createElement('div');
    row.className = 'cv-tool-actions';
    row.append(button('measureUndo', 'measure.undo', undo), button('measureClear', 'measure.clear', clear),
      button('measureClose', 'measure.closeShape', closeShape));
    sheet.append(head, hint, result, row);
    sheet.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); end(); }
    });
    document.body.appendChild(sheet);
    return sheet;
  }

  function centre() {
    try { const c = map.getCenter(); return [c.lng, c.lat]; } catch (e) { return null; }
  }

  const formatDistance = (metres) => geo.formatDistance(metres, parts.imperial(centre()));
  const formatArea = (squareMetres) => geo.formatArea(squareMetres, parts.imperial(centre()));

  function setText(el, text) { if (el.textContent !== text) el.textContent = text; }

  function redraw() {
    updateSource();
    if (!sheet) return;
    const total = parts.pathLength(points, closed);
    let result;
    if (!closed) result = t('measure.distance', { distance: formatDistance(total) });
    else if (parts.selfCrossing(points)) result = t('measure.crossed', { distance: formatDistance(total) });
    else result = t('measure.perimeter', { distance: formatDistance(total), area: formatArea(geo.area(points)) });
    setText($('measureResult'), result);
    setText($('measureHint'), t(closed ? 'measure.closedHint' : 'measure.hint'));
    $('measureUndo').disabled = points.length === 0;
    $('measureClose').disabled = points.length < 3 || closed;
  }

  // ---- actions ----------------------------------------------------------------------------

  function closePopups() {
    map.getContainer().querySelectorAll('.maplibregl-popup').forEach((el) => {
      const close = el.querySelector('.maplibregl-popup-close-button');
      if (close) close.click(); else el.remove();
    });
  }

  // Longitudes into [-180, 180], leaving ones already there exactly as they are.
  const wrap = (lon) => (lon >= -180 && lon <= 180 ? lon : window.CVUtil.wrapLng(lon));

  function validPoint(p) {
    return Array.isArray(p) && Number.isFinite(p[0]) && Number.isFinite(p[1]) && Math.abs(p[1]) <= 90;
  }

  function start(first) {
    closePopups();
    build();
    if (!shown) zoomWasOn = map.doubleClickZoom.isEnabled();
    points = validPoint(first) ? [[wrap(first[0]), first[1]]] : [];
    closed = false;
    shown = true;
    sheet.hidden = false;
    document.body.classList.add('measure-open');
    map.doubleClickZoom.disable();
    redraw();
    try { $('measureDone').focus({ preventScroll: true }); } catch (e) { $('measureDone').focus(); }
    return true;
  }

  function end() {
    if (!shown) return false;
    shown = false;
    if (sheet) sheet.hidden = true;
    document.body.classList.remove('measure-open');
    points = [];
    closed = false;
    if (zoomWasOn) map.doubleClickZoom.enable();
    redraw();
    return true;
  }

  function undo() {
    if (closed) closed = false;
    else points.pop();
    redraw();
  }
  function clear() { points = []; closed = false; redraw(); }
  function closeShape() {
    if (points.length >= 3 && !closed) { closed = true; redraw(); }
  }

  // A click near the first point closes the shape; elsewhere it adds a point.
  function onClick(e) {
    if (!shown || closed) return;
    if (points.length >= 3) {
      // The first point on whichever copy of the world the click is on.
      const [lon, lat] = points[0];
      const near = [lon, lon - 360, lon + 360].some((l) => {
        const p = map.project([l, lat]);
        return Math.hypot(p.x - e.point.x, p.y - e.point.y) <= CLOSE_PX;
      });
      if (near) { closeShape(); return; }
    }
    points.push([wrap(e.lngLat.lng), e.lngLat.lat]);
    redraw();
  }
  map.on('click', onClick);

  window.addEventListener('cv-languagechange', () => { if (shown) redraw(); });

  CV.measure = Object.freeze({
    start,
    active: () => shown,
    back: end,
    distance: geo.distance,
    bearing: geo.bearing,
    area: geo.area,
    formatDistance,
    formatArea,
  });
  Object.assign(geo, { start, active: () => shown, back: end, state: () => ({ points: points.map((p) => p.slice()), closed }) });
})();
