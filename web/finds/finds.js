// The finds log (CV.finds): private finds and sites on this device with photos, a dialog to
// list and edit them, and pins on the map. It loads every record at start, sweeps photo files
// that no record names, and tells the page when the records change:
//   fires   cv-finds-change (loaded, saved, deleted), cv:find-saved (after each save)
//   reads   CV.map, CV.toast, CV.lastFix, CV.measure.active(), CV.pins.setVisible, CV.monumentNear,
//           OSGrid, CVI18n, CVBeacon.count, CVEngagement.success/error (each looked up when used)
// Its own files share their parts; the exports (pins-export) attach themselves to its export buttons.
(() => {
  'use strict';

  const { record, parts } = CVUtil.module('CVFinds');
  const { t } = CVUtil;
  const S = parts.state = parts.state || {};
  const toast = (key) => { if (window.CV && CV.toast) CV.toast(() => t(key)); };

  S.loaded = false;
  S.records = [];
  S.stored = [];

  // ---- the loaded list -------------------------------------------------------------------

  function setRecords(stored) {
    S.stored = stored;
    S.records = stored.filter(parts.usable).map(parts.shown).sort(parts.byNewest);
  }

  function putLoaded(rec) {
    S.stored = S.stored.filter((r) => !(r && r.id === rec.id)).concat([rec]);
    S.records = S.records.filter((r) => r.id !== rec.id).concat([parts.shown(rec)]).sort(parts.byNewest);
  }

  function dropLoaded(id) {
    S.stored = S.stored.filter((r) => !(r && r.id === id));
    S.records = S.records.filter((r) => r.id !== id);
  }

  /** After a load, save or delete: the pins follow, the page hears of it, an open list redraws. */
  function changed() {
    parts.refreshSource();
    try { window.dispatchEvent(new CustomEvent('cv-finds-change')); } catch (e) { /* a listener's failure is its own */ }
    parts.drawList();
  }

  async function load() {
    const { store, stored } = await parts.openStore();
    S.store = store;
    if (store.kind === 'database') {
      const named = stored.flatMap(parts.photoKeysOf);
      try {
        const swept = await store.sweep(named);
        if (swept) console.info(`finds: removed ${swept} photo files no record named`);
      } catch (e) { /* tried again at the next start */ }
    }
    setRecords(stored);
    S.loaded = true;
    changed();
  }

  // ---- the published record --------------------------------------------------------------

  /** Blocks opening something else while a form holds unsaved changes. */
  function editingBlocks() {
    if (parts.formOpen() && parts.draftChanged()) {
      toast('finds.editingFirst');
      document.getElementById('fdHead').focus();
      return true;
    }
    if (S.draft) parts.discardDraft();
    return false;
  }

  function open() {
    if (editingBlocks()) return;
    parts.openDialog();
    parts.showList();
    document.getElementById('fdHead').focus();
  }

  function add() {
    if (editingBlocks()) return;
    if (!S.loaded) { open(); return; }
    parts.openForm();
  }

  function show(id) {
    if (editingBlocks()) return;
    const rec = S.records.find((r) => r.id === id);
    if (!rec || !S.loaded) { open(); return; }
    parts.closePopup();
    parts.openForm({ existing: rec });
  }

  /** A new site at a dropped pin: [lon, lat] or { lon|lng, lat }. Answers whether the form opened. */
  function addSite(location) {
    if (!S.loaded) { toast('finds.notReady'); return false; }
    if (S.draft && parts.formOpen()) { toast('finds.editingItem'); return false; }
    const lon = Array.isArray(location) ? location[0] : location && (location.lon ?? location.lng);
    const lat = Array.isArray(location) ? location[1] : location && location.lat;
    if (!Number.isFinite(lon) || !Number.isFinite(lat) || Math.abs(lat) > 90 || Math.abs(lon) > 180) return false;
    parts.openForm({ at: { lon, lat } });
    return true;
  }

  /** The location source as the form names it, for a stored record (used by the exports). */
  function sourceLabelOf(rec, tr = window.CVI18n || { t }) {
    if (rec.src === 'pin') return tr.t('finds.srcPin');
    if (rec.src === 'gps') {
      return Number.isFinite(rec.acc) ? tr.t('finds.srcGpsAcc', { acc: tr.t('unit.m', { n: rec.acc }) }) : tr.t('finds.srcGps');
    }
    return tr.t('finds.srcMap');
  }

  const members = {
    show, open, add, addSite,
    close: () => parts.closeDialog(),
    freshFix: () => parts.freshFix(window.CV && CV.lastFix),
    setPins: (showPins) => parts.setPins(showPins),
  };
  Object.assign(record, members);
  Object.defineProperties(record, {
    hasSaved: { get: () => S.records.length > 0, enumerable: true },
    list: { get: () => S.records.map(({ id, title, lat, lon, t: time }) => ({ id, title, lat, lon, t: time })), enumerable: true },
    densityPoints: { get: () => S.records.map((r) => [r.lon, r.lat]), enumerable: true },
  });
  Object.assign(parts, {
    api: () => record, putLoaded, dropLoaded, changed, sourceLabelOf,
    /** The loaded records in list order (newest first), as shown. */
    records: () => S.records.slice(),
    /** A stored image: "photos/" or "thumbs/" and a photo key; null when missing. */
    readFile: (key) => (S.store ? S.store.getFile(key) : Promise.resolve(null)),
  });

  // ---- start -----------------------------------------------------------------------------

  parts.build();
  parts.wireForm();
  document.getElementById('fdAdd').addEventListener('click', () => add());
  const showBox = document.getElementById('fdShow');
  showBox.checked = S.showPins;
  showBox.addEventListener('change', () => parts.setPins(showBox.checked));
  window.addEventListener('cv-languagechange', () => {
    parts.onLanguage();
    parts.onFormLanguage();
    parts.onMapLanguage();
  });

  const CV = window.CV = window.CV || {};
  CV.finds = record;
  parts.attachMap();
  parts.drawStatus();
  load().catch((e) => { console.warn('finds: load failed', e); });
})();
