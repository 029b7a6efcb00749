// Finds on the map: the "finds" source with its pin and label layers, kept through style
// changes, the show-pins setting, and the popup that a click on pins opens.
(() => {
  'use strict';

  const { parts } = CVUtil.module('CVFinds');
  const { t } = CVUtil;
  const S = parts.state = parts.state || {};

  const SETTING = 'cv.finds.map';
  const SOURCE = 'finds';
  const PIN = 'finds-pin';
  const LABEL = 'finds-label';
  const POPUP_MAX = 8;

  function readShow() {
    try { return localStorage.getItem(SETTING) !== '0'; } catch (e) { return true; }
  }
  S.showPins = readShow();

  const map = () => window.CV && CV.map;

  function collection() {
    return {
      type: 'FeatureCollection',
      features: (S.records || []).map((r) => ({
        type: 'Feature',
        geometry: { type: 'Point', coordinates: [r.lon, r.lat] },
        properties: { id: r.id, title: r.title, type: r.type },
      })),
    };
  }

  const glyphs = (m) => (typeof m.getGlyphs === 'function' ? m.getGlyphs() : (m.getStyle() || {}).glyphs);

  function ensureLayers() {
    const m = map();
    if (!m) return;
    // Before the style is ready these calls throw; a later styledata event tries again.
    try {
      if (!m.getSource(SOURCE)) m.addSource(SOURCE, { type: 'geojson', data: collection() });
      const visibility = S.showPins ? 'visible' : 'none';
      if (!m.getLayer(PIN)) {
        m.addLayer({
          id: PIN, type: 'circle', source: SOURCE, layout: { visibility },
          paint: {
            'circle-color': ['match', ['get', 'type'], 'site', '#14171a', '#e8a33d'],
            'circle-radius': ['interpolate', ['linear'], ['zoom'], 8, 4, 14, 7, 18, 9],
            'circle-stroke-color': ['match', ['get', 'type'], 'site', '#79d2c3', '#14171a'],
            'circle-stroke-width': 3,
          },
        });
      }
      if (!m.getLayer(LABEL) && glyphs(m)) {
        m.addLayer({
          id: LABEL, type: 'symbol', source: SOURCE, minzoom: 14,
          layout: {
            visibility, 'text-field': ['get', 'title'], 'text-font': ['NotoSans-Regular'], 'text-size': 11,
            'text-anchor': 'top', 'text-offset': [0, 0.9], 'text-max-width': 10, 'text-optional': true,
          },
          paint: { 'text-color': '#ffffff', 'text-halo-color': '#5c3a14', 'text-halo-width': 1.5 },
        });
      }
    } catch (e) { /* the style is still loading */ }
  }

  /** New data for the pins; an open finds popup is closed since its entries may be stale. */
  function refreshSource() {
    closePopup();
    const m = map();
    const source = m && m.getSource(SOURCE);
    if (source && source.setData) source.setData(collection());
    else ensureLayers();
  }

  function setVisibility() {
    const m = map();
    if (!m) return;
    for (const id of [PIN, LABEL]) {
      if (m.getLayer(id)) m.setLayoutProperty(id, 'visibility', S.showPins ? 'visible' : 'none');
    }
  }

  function setPins(show) {
    S.showPins = !!show;
    try { localStorage.setItem(SETTING, S.showPins ? '1' : '0'); } catch (e) { /* the choice lasts this session */ }
    setVisibility();
    if (!S.showPins) closePopup();
    const box = document.getElementById('fdShow');
    if (box) box.checked = S.showPins;
    const pins = window.CV && CV.pins;
    if (pins && typeof pins.setVisible === 'function') pins.setVisible(S.showPins);
  }

  // ---- popup -----------------------------------------------------------------------------

  function closePopup() {
    if (S.popup) { const p = S.popup; S.popup = null; p.remove(); }
  }

  function popupContent(records) {
    const box = parts.el('div');
    for (const r of records.slice(0, POPUP_MAX)) {
      const row = parts.el('div', { class: 'fd-pop-row' });
      const img = parts.el('img', { class: 'fd-thumb', alt: '', width: '40', height: '40' });
      if (r.photos[0]) parts.thumbUrl(r.photos[0]).then((url) => { if (url && img.isConnected) img.src = url; });
      else img.classList.add('fd-nophoto');
      const text = parts.el('span', { class: 'fd-item-text' });
      text.append(parts.el('b', {}, r.title), parts.el('small', {}, parts.dateOf(r)));
      const open = parts.el('button', { type: 'button', class: 'fd-open', 'aria-label': t('finds.openAria', { title: r.title }) }, t('finds.open'));
      open.addEventListener('click', () => parts.api().show(r.id));
      row.append(img, text, open);
      box.append(row);
    }
    if (records.length > POPUP_MAX) box.append(parts.el('p', { class: 'fd-more' }, t('finds.more', { count: records.length - POPUP_MAX })));
    return box;
  }

  function openPopup(records) {
    closePopup();
    const m = map();
    const popup = new maplibregl.Popup({ maxWidth: '260px', offset: 10, className: records.length > 1 ? 'fd-pop fd-many' : 'fd-pop' })
      .setLngLat([records[0].lon, records[0].lat])
      .setDOMContent(popupContent(records))
      .addTo(m);
    popup.cvRecords = records.map((r) => r.id);
    popup.on('close', () => { if (S.popup === popup) S.popup = null; });
    S.popup = popup;
  }

  function onClick(e) {
    const m = map();
    const measure = window.CV && CV.measure;
    if (measure && typeof measure.active === 'function' && measure.active()) return;
    if (!S.showPins || !m.getLayer(PIN)) return;
    const { x, y } = e.point;
    const hits = new Set(m.queryRenderedFeatures([[x - 16, y - 16], [x + 16, y + 16]], { layers: [PIN] })
      .map((f) => f.properties && f.properties.id));
    const records = (S.records || []).filter((r) => hits.has(r.id));
    if (records.length) openPopup(records);
  }

  function onLanguage() {
    if (!S.popup) return;
    const ids = S.popup.cvRecords;
    const records = ids.map((id) => (S.records || []).find((r) => r.id === id)).filter(Boolean);
    if (records.length) S.popup.setDOMContent(popupContent(records)); else closePopup();
  }

  function attach() {
    const m = map();
    if (!m) return;
    ensureLayers();
    m.on('styledata', ensureLayers);
    m.on('load', ensureLayers);
    m.on('click', onClick);
    m.on('mouseenter', PIN, () => { m.getCanvas().style.cursor = 'pointer'; });
    m.on('mouseleave', PIN, () => { m.getCanvas().style.cursor = ''; });
  }

  Object.assign(parts, { attachMap: attach, refreshSource, setPins, closePopup, onMapLanguage: onLanguage, SETTING });
})();
