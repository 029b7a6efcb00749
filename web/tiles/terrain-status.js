// The terrain status notice: tells the user when IGN reported no relief data,
// or failed, for tiles of a French layer that is drawn in the current view.
(() => {
  'use strict';

  // One row a key: the key, then the texts in en-GB, cy, fr, de, nl, es order; texts already in
  // a language pack win.
  (window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({
    rows: [
      ['terrain.noData',
        'IGN reports no terrain data in part of this view: {sources}. Other visible maps do not confirm this source.',
        'Mae IGN yn nodi nad oes data tirwedd mewn rhan o’r olygfa hon: {sources}. Nid yw’r mapiau gweladwy eraill yn cadarnhau’r ffynhonnell hon.',
        'L’IGN signale l’absence de données de relief dans une partie de cette vue\u202f: {sources}. Les autres cartes visibles ne confirment pas cette source.',
        'IGN meldet für einen Teil dieser Ansicht keine Geländedaten: {sources}. Andere sichtbare Karten bestätigen diese Quelle nicht.',
        'IGN meldt geen terreingegevens voor een deel van deze weergave: {sources}. Andere zichtbare kaarten bevestigen deze bron niet.',
        'El IGN indica que no hay datos de relieve en parte de esta vista: {sources}. Los demás mapas visibles no confirman esta fuente.'],
      ['terrain.error',
        'IGN terrain could not load in part of this view: {sources}. Other visible maps do not confirm this source.',
        'Ni ellid llwytho tirwedd IGN mewn rhan o’r olygfa hon: {sources}. Nid yw’r mapiau gweladwy eraill yn cadarnhau’r ffynhonnell hon.',
        'Le relief de l’IGN n’a pas pu être chargé dans une partie de cette vue\u202f: {sources}. Les autres cartes visibles ne confirment pas cette source.',
        'IGN-Geländedaten konnten für einen Teil dieser Ansicht nicht geladen werden: {sources}. Andere sichtbare Karten bestätigen diese Quelle nicht.',
        'Het IGN-terrein kon voor een deel van deze weergave niet worden geladen: {sources}. Andere zichtbare kaarten bevestigen deze bron niet.',
        'No se pudo cargar el relieve del IGN en parte de esta vista: {sources}. Los demás mapas visibles no confirman esta fuente.'],
    ],
  });

  const sourceName = (id) => (id.startsWith('fr-alti') ? 'IGN RGE ALTI' : 'IGN LiDAR HD');

  /** Whether an unavailable tile belongs to a layer drawn at this zoom in this view. */
  function shown(entry, map, catalogue, view) {
    const layer = catalogue.find((n) => n && n.id === entry.source);
    if (!layer || !map.getLayer(entry.source)) return false;
    if (map.getLayoutProperty(entry.source, 'visibility') === 'none') return false;
    const opacity = map.getPaintProperty(entry.source, 'raster-opacity');
    if (opacity !== undefined && !(opacity > 0)) return false;
    const zoom = map.getZoom();
    const minzoom = Math.max(5, layer.minzoom || 0);
    const maxzoom = layer.maxzoom == null ? 19 : layer.maxzoom;
    if (zoom < minzoom) return false;
    if (entry.z !== Math.min(maxzoom, Math.max(minzoom, Math.round(zoom + 1)))) return false;
    const [w, s, e, n] = entry.bounds;
    return w < view.getEast() && e > view.getWest() && s < view.getNorth() && n > view.getSouth();
  }

  function refresh() {
    const box = document.getElementById('terrainStatus');
    if (!box) return;
    const CV = window.CV;
    const map = CV && CV.map;
    const offline = window.CVOffline;
    let kept = [];
    if (map && offline && typeof offline.terrainAvailability === 'function' && window.CVI18n) {
      const catalogue = Array.isArray(window.NATIONAL) ? window.NATIONAL : [];
      const view = map.getBounds();
      kept = offline.terrainAvailability().filter((entry) => shown(entry, map, catalogue, view));
    }
    if (!kept.length) {
      box.hidden = true;
      box.textContent = '';
      return;
    }
    const sources = [...new Set(kept.map((entry) => sourceName(entry.source)))].join(', ');
    const key = kept.some((entry) => entry.state === 'error') ? 'terrain.error' : 'terrain.noData';
    box.textContent = window.CVI18n.t(key, { sources });
    box.hidden = false;
  }

  window.addEventListener('cv-terrain-availability', refresh);
  window.addEventListener('cv-languagechange', refresh);
  const map = window.CV && window.CV.map;
  if (map) {
    map.on('moveend', refresh);
    map.on('idle', refresh);
  }
  const lidar = document.getElementById('lidarOn');
  if (lidar) lidar.addEventListener('change', refresh);
  refresh();
})();
