// The demonstration sites of the panel (buttons with data-go) and the protected-site demo
// (#demoAlert): flights of the map core's map, which lend it their view and reveal steps.
(() => {
  'use strict';

  const { later } = window.CVUtil;
  const { record: CV, parts } = window.CVUtil.module('CV');
  const map = CV.map;
  // The sample sites are places on the map: without one they would do nothing.
  if (!map) {
    document.querySelectorAll('.row.demos').forEach((row) => { row.hidden = true; });
    return;
  }
  const I18n = window.CVI18n;
  const { apply, selectView, requestReveal, resetHighDetail } = parts;

  // ---- demonstration sites --------------------------------------------------------------

  const SITES = window.DEMO_SITES;
  function site(key) { for (let i = 0; i < SITES.length; i++) if (SITES[i].key === key) return SITES[i]; return null; }

  function goToSite(s) {
    resetHighDetail();
    requestReveal(false);
    selectView(s.view);
    map.flyTo({ center: s.center, zoom: s.zoom, pitch: 0, bearing: 0, duration: 2500 });
    apply();
    map.once('moveend', apply);
    CV.minimiseSheet();
  }

  const ALERT_DEMO = { center: [-2.4675, 50.6942], zoom: 15.8 };
  let alertDemoRunning = false;
  let alertDemoDot = null;
  let alertDemoTimer = 0;
  function alertDemo() {
    // A second press while the demonstration runs would start a second check and dot.
    if (alertDemoRunning) return;
    alertDemoRunning = true;
    CV.minimiseSheet();
    clearTimeout(alertDemoTimer);
    if (alertDemoDot) alertDemoDot.remove();
    const dot = document.createElement('div');
    dot.className = 'me-dot demo';
    dot.setAttribute('data-i18n-title', 'demo.position');
    if (I18n) I18n.apply(dot);
    const marker = alertDemoDot = new maplibregl.Marker({ element: dot }).setLngLat(ALERT_DEMO.center).addTo(map);
    // Listen before flying: with reduced motion the flight is a jump that ends at once.
    map.once('moveend', () => {
      const check = later('checkProtected');
      Promise.resolve()
        .then(() => { return check ? check(ALERT_DEMO.center[0], ALERT_DEMO.center[1], 0) : null; })
        .catch((e) => { console.warn('protected-site check:', e); })
        .then(() => {
          const safety = later('CVSafety');
          if (safety && safety.demo) safety.demo();
        })
        .then(() => { alertDemoRunning = false; }, () => { alertDemoRunning = false; });
      alertDemoTimer = setTimeout(() => { marker.remove(); if (alertDemoDot === marker) alertDemoDot = null; }, 15000);
    });
    map.flyTo({ center: ALERT_DEMO.center, zoom: ALERT_DEMO.zoom, duration: 2000 });
  }

  document.addEventListener('click', (e) => {
    const go = e.target.closest && e.target.closest('[data-go]');
    if (go) {
      const s = site(go.getAttribute('data-go'));
      if (s) goToSite(s);
      return;
    }
    if (e.target.closest && e.target.closest('#demoAlert')) alertDemo();
  });
})();
