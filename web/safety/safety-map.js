// Scheduled monuments (module `safety`), part 4 of 4: the map's monument source "sm" follows the
// view. After each move, and when the switch is turned on, the monuments of the view's bounds go
// into the source: catalogue (the source and its layers) → monuments (this module) → map source.
(function () {
  'use strict';

  const { parts } = window.CVUtil.module('CVSafety');
  const G = parts.geometry;
  const CV = window.CV;
  const map = CV && CV.map;
  if (!map) return;

  function storeGet(key) { try { return window.localStorage.getItem(key); } catch (e) { return null; } }

  let smTimer = 0;
  let smKey = '';
  // Answers for an earlier view can arrive after a later one's: only the newest load may set the data.
  let smGeneration = 0;
  function smSwitchedOn() { const v = storeGet('smOn'); return v !== '0'; }
  function loadMonuments() {
    clearTimeout(smTimer);
    smTimer = setTimeout(() => {
      const generation = ++smGeneration;
      // The published query, looked up at each load so that a page script may stand in for it.
      const query = window.cachedMonuments;
      const source = map.getSource('sm');
      const c = map.getCenter();
      if (!query || !source || !smSwitchedOn() || map.getZoom() < 11) return;
      if (!G.inEnglandBox(c.lng, c.lat)) return;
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

  const smOn = document.getElementById('smOn');
  if (smOn) smOn.addEventListener('change', () => { if (smOn.checked) { smKey = ''; loadMonuments(); } });
  map.on('moveend', loadMonuments);
  // The source exists once the style has loaded; the map core says when.
  if (CV.styleLoaded) CV.styleLoaded.then(loadMonuments);
  // A lost graphics context takes the source with it: the restored style is filled again.
  map.on('webglcontextlost', () => {
    clearTimeout(smTimer);
    smKey = '';
    map.once('style.load', loadMonuments);
  });
})();
