// The notice over the map when no base-map tile could be had at all (no
// connection at start and nothing saved for offline use): without it the map
// stays an empty background with no word why. It goes as soon as a tile arrives.
(() => {
  'use strict';

  const map = window.CV && window.CV.map;
  const box = document.getElementById('mapNotice');
  if (!map || !box) return;

  // The base map's sources: the street vector tiles and the imagery.
  const BASE = new Set(['ofm', 'sat']);
  let arrived = false;
  let timer = 0;

  const { aborted } = window.CVUtil;
  // While the graphics context is lost the map has no style to ask: not settled yet.
  const settled = () => {
    try { return [...BASE].every((id) => !map.getSource(id) || map.isSourceLoaded(id)); } catch (e) { return false; }
  };

  function show(on) {
    if (box.hidden === !on) return;
    box.hidden = !on;
  }

  // Judged once the base map's requests of the moment have all settled, so one
  // failed tile among slow good ones shows no notice.
  function judge() {
    timer = 0;
    if (arrived) return;
    if (settled()) show(true);
    else timer = setTimeout(judge, 500);
  }

  map.on('data', (e) => {
    if (arrived || e.dataType !== 'source' || !e.tile || !BASE.has(e.sourceId)) return;
    arrived = true;
    clearTimeout(timer);
    show(false);
  });
  map.on('error', (e) => {
    if (arrived || !e || !e.tile || !BASE.has(e.sourceId) || aborted(e.error)) return;
    if (!timer) timer = setTimeout(judge, 300);
  });

  // Back online while the notice shows: ask again for the base tiles in view.
  window.addEventListener('online', () => {
    if (arrived || box.hidden || typeof map.refreshTiles !== 'function') return;
    for (const id of BASE) {
      try { if (map.getSource(id)) map.refreshTiles(id); } catch (err) { console.warn('base map retry:', err); }
    }
  });
})();
