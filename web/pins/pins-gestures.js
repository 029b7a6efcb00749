// The gestures that drop the pin: a long press or a right click on the map. A press is
// let go by anything that shows the user meant something else (a move, a second finger,
// the map moving, a dialog appearing), and the click that ends a drop opens no popup.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVPins');

  const PRESS_MS = 500;
  const SLOP_PX = 10;
  // Sheets that may stay open while a pin drops.
  const OWN_SHEETS = new Set(['pinSheet', 'measureSheet', 'offPick']);

  function shownDialog() {
    const dialogs = document.querySelectorAll('[role="dialog"]');
    for (const el of dialogs) {
      if (OWN_SHEETS.has(el.id) || el.hidden) continue;
      if (!el.getClientRects().length) continue;
      const style = window.getComputedStyle(el);
      if (style.display === 'none' || style.visibility === 'hidden') continue;
      return true;
    }
    return false;
  }

  // A change that concerns a dialog or sheet, or the page body's own mode (full-map mode).
  function touchesDialog(record) {
    const dialogIn = (node) => node.nodeType === 1 && (node.matches('[role="dialog"]') || !!node.querySelector('[role="dialog"]'));
    return record.target === document.body ||
      !!(record.target.closest && record.target.closest('[role="dialog"]')) ||
      Array.prototype.some.call(record.addedNodes || [], dialogIn);
  }

  function blocked(CV) {
    const measure = CV.measure;
    return document.hidden || !!(measure && measure.active && measure.active()) || shownDialog();
  }

  /** Listens on the map for the gestures; `drop(lon, lat)` is called for each. */
  function attachGestures(CV, drop) {
    const map = CV.map;
    const canvas = map.getCanvas();
    const container = map.getContainer();
    const pointers = new Set();
    let press = null;          // { id, x, y, lngLat, timer }
    let pressDropped = false;  // a press just dropped: the context menu that follows it drops nothing
    let swallowClick = false;
    let observer = null;

    const where = (e) => {
      const r = canvas.getBoundingClientRect();
      return { x: e.clientX - r.left, y: e.clientY - r.top };
    };
    const lngLatAt = (p) => {
      const ll = map.unproject([p.x, p.y]);
      return [ll.lng >= -180 && ll.lng <= 180 ? ll.lng : window.CVUtil.wrapLng(ll.lng), ll.lat];
    };

    function cancelPress() {
      if (!press) return;
      clearTimeout(press.timer);
      press = null;
      if (observer) observer.disconnect();
    }

    function dropped(ll) {
      swallowClick = true;
      drop(ll[0], ll[1]);
    }

    canvas.addEventListener('pointerdown', (e) => {
      pointers.add(e.pointerId);
      if (pointers.size > 1) { cancelPress(); return; }
      if (!e.isPrimary || e.button !== 0 || blocked(CV)) return;
      cancelPress();
      const point = where(e);
      press = { id: e.pointerId, ...point, lngLat: lngLatAt(point) };
      press.timer = setTimeout(() => {
        const ll = press && press.lngLat;
        cancelPress();
        if (!ll || blocked(CV)) return;
        pressDropped = true;
        dropped(ll);
      }, PRESS_MS);
      // A dialog or sheet appearing or changing, or full-map mode, lets the press go.
      if (typeof MutationObserver === 'function') {
        observer = observer || new MutationObserver((records) => { if (records.some(touchesDialog)) cancelPress(); });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden', 'class', 'open', 'style'] });
      }
    });
    canvas.addEventListener('pointermove', (e) => {
      if (!press || e.pointerId !== press.id) return;
      const p = where(e);
      if (Math.hypot(p.x - press.x, p.y - press.y) > SLOP_PX) cancelPress();
    });
    const up = (e) => { pointers.delete(e.pointerId); cancelPress(); };
    window.addEventListener('pointerup', up, true);
    window.addEventListener('pointercancel', up, true);
    window.addEventListener('blur', () => { pointers.clear(); cancelPress(); });
    document.addEventListener('visibilitychange', () => { if (document.hidden) cancelPress(); });
    ['movestart', 'dragstart', 'zoomstart', 'rotatestart', 'pitchstart'].forEach((type) => map.on(type, cancelPress));

    // The next pointer down anywhere ends the swallowing of the click after a drop.
    window.addEventListener('pointerdown', () => { pressDropped = false; swallowClick = false; }, true);
    container.addEventListener('click', (e) => {
      if (!swallowClick) return;
      swallowClick = false;
      e.stopPropagation();
      e.preventDefault();
    }, true);

    container.addEventListener('contextmenu', (e) => {
      if (e.target !== canvas && !canvas.contains(e.target)) return;
      e.preventDefault();
      if (pressDropped) { pressDropped = false; return; }
      if (blocked(CV)) return;
      dropped(lngLatAt(where(e)));
    });
  }

  Object.assign(parts, { attachGestures, blocked });
})();
