// View state: where the map opens, and remembering where the user left it.
// The stored view (cv.view) is read only when the address carries no hash;
// the renderer's hash tracking takes over from there.
(() => {
  'use strict';

  const KEY = 'cv.view';
  const DEFAULT = Object.freeze({ center: Object.freeze([-1.6745, 51.3925]), zoom: 13.5, bearing: 0, pitch: 0 });
  const MAX_PITCH = 80;

  function finite(v) { return typeof v === 'number' && isFinite(v); }
  function round(v, places) { const f = Math.pow(10, places); return Math.round(v * f) / f; }

  // A stored view as text → the initial view. Anything unreadable gives the default;
  // a bad bearing or pitch alone only falls back to 0.
  function parse(text) {
    let v = null;
    if (typeof text === 'string') {
      try { v = JSON.parse(text); } catch (e) { v = null; }
    }
    const ok = v && typeof v === 'object' && Array.isArray(v.c) && v.c.length === 2 &&
      finite(v.c[0]) && finite(v.c[1]) && Math.abs(v.c[0]) <= 180 && Math.abs(v.c[1]) <= 85 &&
      finite(v.z) && v.z >= 0 && v.z <= 22;
    return {
      center: ok ? [v.c[0], v.c[1]] : DEFAULT.center.slice(),
      zoom: ok ? v.z : DEFAULT.zoom,
      bearing: ok && finite(v.b) ? v.b : 0,
      pitch: ok && finite(v.p) ? Math.min(MAX_PITCH, Math.max(0, v.p)) : 0
    };
  }

  function readStored(storage) {
    try { return storage ? storage.getItem(KEY) : null; } catch (e) { return null; }
  }

  // The view the map is created with. With a hash the renderer positions the map itself,
  // so the stored view is not read at all.
  function initial(hash, storage) {
    if (hash && hash !== '#') return parse(null);
    return parse(readStored(storage));
  }

  function serialise(map) {
    const c = map.getCenter();
    return JSON.stringify({
      c: [round(c.lng, 5), round(c.lat, 5)],
      z: round(map.getZoom(), 2),
      b: Math.round(map.getBearing()),
      p: Math.round(map.getPitch())
    });
  }

  function save(map, storage) {
    try { storage.setItem(KEY, serialise(map)); } catch (e) { /* full or blocked storage: keep going */ }
  }

  function localStore() {
    try { return window.localStorage; } catch (e) { return null; }
  }

  const { parts } = window.CVUtil.module('CV');
  parts.viewState = Object.freeze({
    KEY: KEY, DEFAULT: DEFAULT, MAX_PITCH: MAX_PITCH,
    parse: parse, initial: initial, serialise: serialise, save: save, storage: localStore
  });
})();
