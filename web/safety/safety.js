// Scheduled monuments (module `safety`), part 3 of 4: the proximity check and its notice
// `#smAlert`, the coverage note `#coverNote` that says when the check cannot be relied on,
// the nearest-monument lookup for finds and pins, and the map-centre check. Where this
// copy carries no monument data, England shows a note saying so rather than silence.
(function () {
  'use strict';

  const { record: safety, parts } = window.CVUtil.module('CVSafety');
  const G = parts.geometry;
  const data = parts.data;
  const I18n = window.CVI18n;
  const { t } = window.CVUtil;
  const number = (n) => (I18n ? I18n.number(n) : String(n));
  const metres = (n) => t('unit.m', { n: number(n) });
  const DEFAULT_RADIUS = 50;
  const MAX_RADIUS = 250;
  const UNCERTAIN_ABOVE = 100;

  // Earlier versions cached cell files in storage; nothing writes these keys any more.
  try {
    const old = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key && key.startsWith('cv.cell.')) old.push(key);
    }
    old.forEach((key) => localStorage.removeItem(key));
  } catch (e) { /* storage unavailable: nothing to clean */ }

  // ---- coverage note ----------------------------------------------------------------------

  const cover = { unavailable: false, uncertain: 0, outsideMap: false, outsideFix: false, englandMap: false, englandFix: false };
  let coverNote = null;

  function coverText() {
    if (cover.unavailable || data.state() === 'damaged') return t('cover.unavailable');
    if (data.state() === 'missing' && (cover.englandMap || cover.englandFix)) return t('cover.missing');
    if (cover.uncertain) return t('cover.uncertain', { distance: metres(Math.round(cover.uncertain)) });
    if (cover.outsideMap || cover.outsideFix) return t('cover.outside');
    return '';
  }

  function updateCover() {
    const text = coverText();
    if (!text && !coverNote) return;
    if (!coverNote) {
      // A button only where the rules sheet exists to open; else a plain note.
      const CV = window.CV;
      const rules = CV && typeof CV.showRules === 'function' ? CV.showRules : null;
      coverNote = document.createElement(rules ? 'button' : 'p');
      if (rules) {
        coverNote.type = 'button';
        coverNote.addEventListener('click', () => rules());
      }
      coverNote.id = 'coverNote';
      coverNote.setAttribute('aria-live', 'polite');
      stack().appendChild(coverNote);
    }
    if (coverNote.textContent !== text) coverNote.textContent = text;
    coverNote.hidden = !text;
  }

  // The notice and the note share a column at the top left of the map.
  function stack() {
    let box = document.getElementById('safetyStack');
    if (!box) {
      box = document.createElement('div');
      box.id = 'safetyStack';
      document.body.appendChild(box);
    }
    return box;
  }

  // ---- the panel row where this copy has no monument data ----------------------------------

  function markRowMissing() {
    const toggle = document.getElementById('smOn');
    if (!toggle || document.getElementById('smMissing')) return;
    const note = document.createElement('p');
    note.id = 'smMissing';
    note.className = 'note';
    note.setAttribute('data-i18n', 'sm.notIncluded');
    note.textContent = t('sm.notIncluded');
    const row = toggle.closest('.row') || toggle.parentElement;
    row.appendChild(note);
    toggle.disabled = true;
    toggle.setAttribute('aria-describedby', 'smMissing');
  }

  // ---- proximity notice -------------------------------------------------------------------

  let alertBox = null;
  let notice = null;          // { d, entry, demo } while a notice is on screen
  let lastShown = null;       // entry of the notice last shown
  let dismissed = null;       // entry the user dismissed
  let sequence = 0;
  let lastList = [];          // the last nearby list that was read successfully

  function makeAlert() {
    alertBox = document.createElement('div');
    alertBox.id = 'smAlert';
    alertBox.setAttribute('role', 'alert');
    alertBox.hidden = true;
    alertBox.innerHTML = '<b class="sm-title"></b><p class="sm-name"></p><p class="sm-legal" data-i18n="alert.legal"></p>'
      + '<button type="button" data-i18n="alert.ok" data-i18n-aria-label="alert.dismiss"></button>';
    if (I18n) I18n.apply(alertBox);
    alertBox.querySelector('button').addEventListener('click', () => {
      alertBox.hidden = true;
      if (notice) dismissed = notice.entry;
      notice = null;
    });
    stack().prepend(alertBox);
  }

  function titleText(n) {
    if (n.d === 0) return t(n.demo ? 'alert.demoOn' : 'alert.on');
    const shown = Math.max(10, Math.round(n.d / 10) * 10);
    return t(n.demo ? 'alert.demoNear' : 'alert.near', { distance: metres(shown) });
  }

  function retitle() {
    if (alertBox && notice) alertBox.querySelector('.sm-title').textContent = titleText(notice);
  }

  function hideNotice() {
    if (alertBox) alertBox.hidden = true;
    notice = null;
  }

  function showNotice(monument, d, isNew) {
    if (!alertBox) makeAlert();
    const keep = !isNew && notice && notice.entry === monument.entry;
    notice = { d, entry: monument.entry, demo: keep ? notice.demo : false };
    retitle();
    alertBox.querySelector('.sm-name').textContent = monument.name;
    alertBox.hidden = false;
    if (isNew) {
      try { if (navigator.vibrate) navigator.vibrate(200); } catch (e) { /* no vibration here */ }
      const beacon = window.CVBeacon;
      if (beacon && typeof beacon.count === 'function') {
        try { beacon.count('alert_shown'); } catch (e) { console.warn('usage counts:', e); }
      }
    }
  }

  /** Monuments of the list within `radius` metres of the point, nearest first, with their distance. */
  function within(list, lng, lat, radius) {
    return list.map((m) => ({ m, d: G.distance(m.geom, lng, lat) }))
      .filter((x) => x.d <= radius)
      .sort((a, b) => a.d - b.d);
  }

  /** The proximity check for a location fix; an absent longitude means the location is gone. */
  async function checkProtected(lng, lat, accuracy = 0) {
    const seq = ++sequence;
    const given = G.finite(lng, lat);
    const acc = G.finite(accuracy) && accuracy > 0 ? accuracy : 0;
    const inBox = given && G.inEnglandBox(lng, lat);
    cover.outsideFix = given && G.outsideEngland(lng, lat);
    cover.englandFix = given && G.englandLand(lng, lat);
    cover.uncertain = inBox && acc > UNCERTAIN_ABOVE ? acc : 0;
    updateCover();
    if (!inBox) {
      hideNotice();
      lastShown = null;
      dismissed = null;
      return;
    }
    const radius = Math.min(MAX_RADIUS, Math.max(DEFAULT_RADIUS, acc));
    const list = await data.nearby(lng, lat, radius);
    if (seq !== sequence) return;
    if (list) lastList = list;
    // Where this copy has no monument folder the note already says so; a failed read is different.
    cover.unavailable = !list && data.state() !== 'missing';
    updateCover();
    const kept = within(list || lastList, lng, lat, radius);
    if (!kept.some((x) => x.m.entry === dismissed)) dismissed = null;
    const nearest = kept.find((x) => x.m.entry !== dismissed);
    if (!nearest) {
      hideNotice();
      lastShown = null;
      return;
    }
    showNotice(nearest.m, nearest.d, nearest.m.entry !== lastShown);
    lastShown = nearest.m.entry;
  }

  /** The nearest monument within 50 m as { name, entry, d }, or null. */
  async function monumentNear(lng, lat) {
    if (!G.inEnglandBox(lng, lat)) return null;
    const list = (await data.nearby(lng, lat, DEFAULT_RADIUS)) || [];
    const first = within(list, lng, lat, DEFAULT_RADIUS)[0];
    return first ? { name: first.m.name, entry: first.m.entry, d: first.d } : null;
  }

  /** Map-centre check for the coverage note. */
  function mapAt(lng, lat, zoom) {
    const close = G.finite(zoom) && zoom >= 11;
    cover.outsideMap = close && G.outsideEngland(lng, lat);
    cover.englandMap = close && G.englandLand(lng, lat);
    updateCover();
  }

  /** Marks the notice on screen as a demonstration. */
  function demo() {
    if (!notice || !alertBox || alertBox.hidden) return;
    notice.demo = true;
    retitle();
  }

  window.checkProtected = checkProtected;
  window.cachedMonuments = data.area;
  window.prefetchMonuments = async () => {};
  Object.assign(safety, {
    mapAt, demo,
    /** 'loading', 'ready', 'missing' (this copy carries no monument data) or 'damaged'. */
    dataState: data.state,
  });
  const CV = window.CV = window.CV || {};
  CV.monumentNear = monumentNear;

  window.addEventListener('cv-languagechange', () => {
    if (coverNote) updateCover();
    retitle();
  });

  // The map centre after each move, and the view the page opened on.
  const map = window.CV && window.CV.map;
  if (map && map.getCenter) {
    const atCentre = () => {
      const c = map.getCenter();
      mapAt(c.lng, c.lat, map.getZoom());
    };
    map.on('moveend', atCentre);
    atCentre();
  }
  data.ready.then(() => {
    if (data.state() === 'missing') markRowMissing();
    updateCover();
  });
})();
