// The area note: outside England there is no protected-site data, but in the countries
// whose relief we show the user still meets their rules. CVLegalArea(lng, lat) names the
// legal area at a point from the coverage outlines; the note under the search box shows
// that area's rule and opens the rules sheet when pressed.
(() => {
  'use strict';
  const { t } = CVUtil;

  // About 3.5 km, in degrees of latitude.
  const BORDER_PROBE_DEG = 3500 / 111320;
  const PROBES = [[0, 0], [1, 0], [-1, 0], [0, 1], [0, -1], [0.7, 0.7], [0.7, -0.7], [-0.7, 0.7], [-0.7, -0.7]];
  const BAARLE = [4.88, 51.41, 4.99, 51.48];
  const NOTE_KEYS = {
    nz: 'cover.nz', ca: 'cover.ca', caus: 'cover.border', dk: 'cover.dk', dkb: 'cover.border',
    at: 'cover.at', atb: 'cover.border', nl: 'cover.nl', border: 'cover.border',
  };

  const strictlyIn = (b, lng, lat) => lng > b[0] && lng < b[2] && lat > b[1] && lat < b[3];
  // A coverage outline that is missing answers "not inside"; a missing "near abroad" outline answers "near".
  const test = (name, lng, lat) => typeof window[name] === 'function' && window[name](lng, lat) === true;
  const near = (name, lng, lat) => typeof window[name] !== 'function' || window[name](lng, lat) === true;

  function onUsLand(lng, lat, onCanada) {
    if (test('inUSLower48', lng, lat)) return true;
    // Alaska has no outline of its own here: off Canadian land, west of 141° W and north of
    // 54° N, or inside the panhandle's box.
    return !onCanada && ((lng < -141 && lat > 54) || strictlyIn([-141, 54.4, -129.9, 60.4], lng, lat));
  }

  function canada(lng, lat) {
    const lngStep = BORDER_PROBE_DEG / Math.cos((lat * Math.PI) / 180);
    let canadian = false, american = false;
    for (const [dx, dy] of PROBES) {
      const plng = lng + dx * lngStep, plat = lat + dy * BORDER_PROBE_DEG;
      const onCanada = test('inCanadaLand', plng, plat);
      if (onCanada) canadian = true;
      if (onUsLand(plng, plat, onCanada)) american = true;
    }
    const here = test('inCanadaLand', lng, lat);
    const covered = test('inCanadaHRDEM', lng, lat);
    if ((canadian && american) || (covered && onUsLand(lng, lat, here))) return 'caus';
    if (here || covered) return 'ca';
    return '';
  }

  /** The legal area code at a point, or the empty text. */
  function legalArea(lng, lat) {
    if (!Number.isFinite(lng) || !Number.isFinite(lat)) return '';
    if (strictlyIn([166, -47.5, 179, -34], lng, lat) || strictlyIn([-177.5, -44.7, -175.5, -43.3], lng, lat)) return 'nz';
    if (lng >= -142 && lng <= -52 && lat >= 41 && lat <= 84) {
      const code = canada(lng, lat);
      if (code) return code;
    }
    if (test('inDenmark', lng, lat)) return near('nearAbroadDK', lng, lat) ? 'dkb' : 'dk';
    if (test('inAustria', lng, lat)) return near('nearAbroadAT', lng, lat) ? 'atb' : 'at';
    if (test('inNetherlands', lng, lat)) {
      return strictlyIn(BAARLE, lng, lat) || near('nearAbroadNL', lng, lat) ? 'border' : 'nl';
    }
    return '';
  }

  const noteKey = (code) => NOTE_KEYS[code] || '';

  let button = null;
  function draw(map) {
    const c = map.getCenter();
    const key = noteKey(legalArea(c.lng, c.lat));
    if (!key && !button) return;
    if (!button) {
      button = document.createElement('button');
      button.type = 'button';
      button.id = 'areaNote';
      button.hidden = true;
      button.setAttribute('aria-live', 'polite');
      button.addEventListener('click', () => {
        const cv = window.CV;
        if (cv && typeof cv.showRules === 'function') cv.showRules(button.dataset.code);
      });
      document.body.appendChild(button);
    }
    button.dataset.code = key ? legalArea(c.lng, c.lat) : '';
    const text = key ? t(key) : '';
    if (button.textContent !== text) button.textContent = text;
    button.hidden = !key;
  }

  function attach() {
    const map = window.CV && window.CV.map;
    if (!map) { setTimeout(attach, 200); return; }
    map.on('moveend', () => draw(map));
    window.addEventListener('cv-languagechange', () => draw(map));
    draw(map);
  }

  window.CVLegalArea = legalArea;
  attach();
})();
