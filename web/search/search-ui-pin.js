// The result pin of a picked search result (a dot with a ring, a label with share
// and remove buttons), the dashed outline of a picked OS grid square, and the spot
// link with its sharing.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVSearch');
  if (!parts.hasPosition) return;
  const { t } = window.CVUtil;
  const CV = () => window.CV || {};
  const SQUARE_ID = 'srch-sq';

  let marker = null;

  function map() { return CV().map || null; }

  const reducedMotion = () => !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);

  function removeSquare() {
    const m = map();
    if (!m) return;
    try {
      if (m.getLayer(SQUARE_ID)) m.removeLayer(SQUARE_ID);
      if (m.getSource(SQUARE_ID)) m.removeSource(SQUARE_ID);
    } catch (e) { /* the style is being replaced */ }
  }

  function removePin() {
    if (marker) { try { marker.remove(); } catch (e) { /* already gone */ } }
    marker = null;
    removeSquare();
  }

  // The square of an OS grid reference of 100 m or coarser.
  function addSquare(item) {
    const grid = window.OSGrid;
    const m = map();
    if (!grid || !m || item.type !== 'grid' || !(item.size >= 100) || !Number.isFinite(item.e) || !Number.isFinite(item.n)) return;
    try {
      const h = item.size / 2;
      const corners = [[-h, -h], [h, -h], [h, h], [-h, h], [-h, -h]].map(([de, dn]) => grid.toLonLat(item.e + de, item.n + dn));
      m.addSource(SQUARE_ID, { type: 'geojson', data: { type: 'Feature', properties: {}, geometry: { type: 'LineString', coordinates: corners } } });
      m.addLayer({
        id: SQUARE_ID, type: 'line', source: SQUARE_ID,
        paint: { 'line-color': '#e8a33d', 'line-width': 2.5, 'line-dasharray': [2, 1.5] }
      });
    } catch (e) { removeSquare(); }
  }

  function button(cls, label, onPress) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = cls;
    b.setAttribute('aria-label', label);
    b.title = label;
    ['mousedown', 'pointerdown', 'touchstart', 'dblclick', 'wheel'].forEach((name) => {
      b.addEventListener(name, (e) => e.stopPropagation(), { passive: true });
    });
    b.addEventListener('click', (e) => { e.stopPropagation(); e.preventDefault(); onPress(); });
    return b;
  }

  function placePin(item) {
    removePin();
    const m = map();
    const gl = window.maplibregl;
    if (!m || !gl || !parts.hasPosition(item)) return;
    const name = item.short || item.title || '';
    const el = document.createElement('div');
    el.className = 'srch-pin';
    const dot = document.createElement('span');
    dot.className = 'srch-dot';
    if (!reducedMotion()) {
      const ring = document.createElement('span');
      ring.className = 'srch-ring';
      dot.appendChild(ring);
    }
    const label = document.createElement('div');
    label.className = 'srch-pin-label';
    const text = document.createElement('span');
    text.className = 'srch-pin-name';
    text.textContent = name;
    label.append(text,
      button('srch-pin-share', t('search2.shareSpot', { name }), () => shareSpot(item)),
      button('srch-pin-remove', t('search2.removePin'), removePin));
    el.append(label, dot);
    marker = new gl.Marker({ element: el, anchor: 'center' }).setLngLat([item.lon, item.lat]).addTo(m);
    addSquare(item);
  }

  // The web site: the configuration's link host for it, else the product's own.
  const SITE = () => {
    const config = window.CORVANE || {};
    const host = config.links && typeof config.links.site === 'string' ? config.links.site : '';
    const site = typeof config.site === 'string' && config.site ? config.site : host ? `https://${host}` : '';
    return (site || 'https://corvane.app').replace(/\/+$/, '');
  };

  /** The link that reopens this spot: the pins module's, else the web site's "/at" address. */
  function spotLink(item) {
    const pins = CV().pins;
    if (pins && typeof pins.link === 'function') return pins.link(item);
    let zoom = Number.isFinite(item.zoom) ? item.zoom : null;
    if (zoom === null) { try { zoom = map() ? map().getZoom() : null; } catch (e) { zoom = null; } }
    if (!Number.isFinite(zoom)) zoom = 15;
    const params = new URLSearchParams();
    params.set('lat', Number(item.lat).toFixed(5));
    params.set('lon', Number(item.lon).toFixed(5));
    params.set('z', String(Math.round(Math.min(18, Math.max(12, zoom)))));
    if (item.type !== 'coords' && item.type !== 'grid') params.set('q', String(item.title || '').slice(0, 80));
    return `${SITE()}/at?${params}`;
  }

  function toast(message) {
    const f = CV().toast;
    if (typeof f === 'function') { try { f(message); } catch (e) { /* no toast then */ } }
  }

  async function shareSpot(item) {
    const url = spotLink(item);
    const title = item.title || '';
    if (navigator.share) {
      try {
        await navigator.share({ title, text: t('search2.shareText', { name: title }), url });
        return;
      } catch (e) {
        if ((e && e.name === 'AbortError') || /cancel/i.test(String(e && e.message))) return;
      }
    }
    try {
      await navigator.clipboard.writeText(url);
      toast(() => t('search2.linkCopied'));
    } catch (e) {
      toast(url);
    }
  }

  parts.pin = Object.freeze({ placePin, removePin, spotLink, shareSpot, current: () => marker });
})();
