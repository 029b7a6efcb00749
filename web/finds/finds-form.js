// The form for one find or site: its draft, the location (fresh GPS fix, map centre or a
// dropped pin) with grid reference and monument note, photos, field checks, saving in one
// transaction, deleting, and cancelling without touching what is stored.
(() => {
  'use strict';

  const { parts } = CVUtil.module('CVFinds');
  const { t, later } = CVUtil;
  const S = parts.state = parts.state || {};
  const $ = (id) => document.getElementById(id);
  const toast = (key, params) => { if (window.CV && CV.toast) CV.toast(() => t(key, params)); };

  // ---- opening ---------------------------------------------------------------------------

  const fixNow = () => parts.freshFix(window.CV && CV.lastFix);

  function mapCentre() {
    const map = window.CV && CV.map;
    const c = map ? map.getCenter() : { lng: 0, lat: 0 };
    return { lon: CVUtil.wrapLng(c.lng), lat: c.lat };
  }

  /** Opens the form: `existing` to edit a record, `at` ({lon, lat}) for a new site, neither for a new find. */
  function openForm({ existing = null, at = null } = {}) {
    if (S.draft) discardDraft();
    const fix = !existing && !at ? fixNow() : null;
    const d = S.draft = {
      id: existing ? existing.id : parts.newId(),
      existing,
      type: existing ? existing.type : at ? 'site' : 'find',
      photos: existing ? existing.photos.map((key) => ({ key })) : [],
      loc: null,
      wantGps: !existing && !at,
      waitUntil: 0,
      adding: 0,
      saving: false,
      ask: 0,
    };
    if (at) d.loc = { lon: at.lon, lat: at.lat, acc: null, src: 'pin', fixT: 0 };
    else if (existing) d.loc = { lon: existing.lon, lat: existing.lat, acc: existing.acc, src: existing.src, fixT: 0 };
    else if (fix) takeFix(d, fix);
    else d.loc = { ...mapCentre(), acc: null, src: 'map', fixT: 0 };

    $('fdTitle').value = existing ? existing.title : '';
    const when = existing ? new Date(existing.t) : new Date();
    $('fdWhen').value = parts.localWhen(Number.isNaN(when.getTime()) ? new Date() : when);
    $('fdNotes').value = existing ? existing.notes : '';
    $('fdDepth').value = existing && existing.depth !== null ? String(existing.depth) : '';
    $('fdPerm').value = existing ? existing.perm : '';
    for (const id of ['fdTitle', 'fdWhen', 'fdDepth']) markInvalid(id, false);
    $('fdDelRow').hidden = !existing;
    $('fdDelete').hidden = false;
    $('fdDelAsk').hidden = true;
    $('fdBusy').hidden = true;
    parts.openDialog();
    parts.showForm(existing ? (d.type === 'site' ? 'finds.editSite' : 'finds.editFind')
      : d.type === 'site' ? 'finds.newSite' : 'finds.newFind');
    drawPhotoButtons();
    drawStrip();
    locationChanged();
    d.snapshot = snapshot(d);
    d.tick = setInterval(tick, 1000);
    (existing ? $('fdHead') : $('fdTitle')).focus();
  }

  function snapshot(d) {
    return JSON.stringify({
      title: $('fdTitle').value, when: $('fdWhen').value, notes: $('fdNotes').value,
      depth: $('fdDepth').value, perm: $('fdPerm').value,
      loc: [d.loc.lon, d.loc.lat, d.loc.src, d.loc.acc],
      photos: d.photos.map((p) => p.key || p.preview),
    });
  }

  const draftChanged = () => !!S.draft && snapshot(S.draft) !== S.draft.snapshot;

  /** Ends the draft without saving: stops the tick and frees the previews of unsaved photos. */
  function discardDraft(keepPreviews = false) {
    const d = S.draft;
    if (!d) return;
    S.draft = null;
    clearInterval(d.tick);
    if (!keepPreviews) for (const p of d.photos) if (p.preview) URL.revokeObjectURL(p.preview);
    $('fdDiscard').hidden = true;
    $('fdSm').hidden = true;
  }

  function backToList() {
    parts.showList();
    $('fdHead').focus();
  }

  function cancelForm() {
    if (!S.draft) return;
    if (draftChanged() && $('fdDiscard').hidden) {
      $('fdDiscard').hidden = false;
      $('fdKeep').focus();
      return;
    }
    discardDraft();
    backToList();
  }

  // ---- location --------------------------------------------------------------------------

  function takeFix(d, fix) {
    d.loc = {
      lon: fix.lon, lat: fix.lat, src: 'gps', fixT: fix.t,
      acc: Number.isFinite(fix.accuracy) ? Math.round(fix.accuracy) : null,
    };
    d.wantGps = false;
    d.waitUntil = 0;
  }

  function sourceLabel(d) {
    const loc = d.loc;
    if (loc.src === 'pin') return t('finds.srcPin');
    if (loc.src === 'gps') {
      return loc.acc !== null && Number.isFinite(loc.acc)
        ? t('finds.srcGpsAcc', { acc: t('unit.m', { n: loc.acc }) }) : t('finds.srcGps');
    }
    if (d.waitUntil) return t('finds.srcWaiting');
    return t(d.wantGps ? 'finds.srcTapGps' : 'finds.srcMap');
  }

  function drawLocation() {
    const d = S.draft;
    if (!d) return;
    const loc = d.loc;
    $('fdSrc').textContent = sourceLabel(d);
    const grid = parts.gridOf(loc.lon, loc.lat);
    $('fdGrid').textContent = grid || t('finds.noGrid');
    $('fdGrid').classList.toggle('none', !grid);
    $('fdLatLon').textContent = parts.fmtLatLon(loc.lat, loc.lon);
    $('fdUseMap').textContent = t(loc.src === 'gps' ? 'finds.useMapInstead' : 'finds.useMap');
    const gps = $('fdUseGps');
    gps.textContent = t(loc.src === 'gps' ? 'finds.useLatestGps' : 'finds.useGps');
    const fix = fixNow();
    const hide = loc.src === 'gps' && !(fix && fix.t > loc.fixT);
    if (hide && document.activeElement === gps) $('fdUseMap').focus();
    gps.hidden = hide;
    drawMonument(d);
  }

  function drawMonument(d) {
    const box = $('fdSm');
    const m = d.monument;
    if (!m) { box.hidden = true; return; }
    box.textContent = m.d > 0
      ? t('finds.smNear', { name: m.name || '', distance: t('unit.m', { n: parts.monumentDistance(m.d) }) })
      : t('finds.smOn', { name: m.name || '' });
    box.hidden = false;
  }

  /** Asks for the nearest monument; an answer for an older location or a closed form is dropped. */
  function askMonument(d) {
    const ask = ++d.ask;
    d.monument = null;
    const near = window.CV && CV.monumentNear;
    if (typeof near !== 'function') return;
    Promise.resolve().then(() => near(d.loc.lon, d.loc.lat)).then((m) => {
      if (S.draft !== d || d.ask !== ask) return;
      d.monument = m && typeof m === 'object' && Number.isFinite(m.d) ? m : null;
      drawMonument(d);
    }).catch(() => {});
  }

  function locationChanged() {
    const d = S.draft;
    if (!d) return;
    askMonument(d);
    drawLocation();
  }

  function tick() {
    const d = S.draft;
    if (!d) return;
    const fix = fixNow();
    if (d.wantGps && fix) { takeFix(d, fix); askMonument(d); }
    if (d.waitUntil && Date.now() >= d.waitUntil) d.waitUntil = 0;
    drawLocation();
  }

  function useMap() {
    const d = S.draft;
    if (!d) return;
    d.loc = { ...mapCentre(), acc: null, src: 'map', fixT: 0 };
    d.wantGps = false;
    d.waitUntil = 0;
    locationChanged();
  }

  function useGps() {
    const d = S.draft;
    if (!d) return;
    const fix = fixNow();
    if (fix) { takeFix(d, fix); locationChanged(); return; }
    d.wantGps = true;
    d.waitUntil = Date.now() + 60000;
    const button = document.querySelector('.maplibregl-ctrl-geolocate:not([data-cv-own])');
    const busy = button && ['waiting', 'active', 'background'].some((s) => button.classList.contains(`maplibregl-ctrl-geolocate-${s}`));
    if (button && !busy) button.click();
    drawLocation();
  }

  // ---- photos ----------------------------------------------------------------------------

  function drawPhotoButtons() {
    const phone = parts.coarse();
    $('fdTake').hidden = !phone;
    $('fdPick').textContent = t(phone ? 'finds.choosePhoto' : 'finds.addPhoto');
    $('fdPhotoBtns').hidden = !!S.draft && S.draft.photos.length >= parts.MAX_PHOTOS;
  }

  function drawStrip() {
    const d = S.draft;
    if (!d) return;
    const strip = $('fdStrip');
    const items = d.photos.map((p, i) => {
      const li = parts.el('li');
      const view = parts.el('button', { type: 'button', class: 'fd-photo', 'aria-label': t('finds.viewPhoto', { n: i + 1 }) });
      const img = parts.el('img', { alt: '' });
      if (p.preview) img.src = p.preview;
      else parts.thumbUrl(p.key).then((url) => { if (url && img.isConnected) img.src = url; });
      view.append(img);
      view.addEventListener('click', () => parts.viewPhoto(p));
      const remove = parts.el('button', { type: 'button', class: 'fd-remove', 'aria-label': t('finds.removePhoto', { n: i + 1 }) }, t('finds.remove'));
      remove.addEventListener('click', () => {
        const at = d.photos.indexOf(p);
        if (at < 0 || S.draft !== d) return;
        d.photos.splice(at, 1);
        if (p.preview) URL.revokeObjectURL(p.preview);
        drawStrip();
        $('fdPhotoBtns').hidden ? $('fdTitle').focus() : $('fdPick').focus();
      });
      li.append(view, remove);
      return li;
    });
    strip.replaceChildren(...items);
    drawPhotoButtons();
  }

  function drawBusy() {
    const d = S.draft;
    if (!d) return;
    $('fdBusy').hidden = d.adding === 0;
    $('fdSave').disabled = d.adding > 0 || d.saving;
  }

  async function addFiles(list) {
    const d = S.draft;
    if (!d) return;
    let files = Array.from(list || []);
    const free = parts.MAX_PHOTOS - d.photos.length;
    if (free <= 0 || !files.length) return;
    if (files.length > free) {
      toast('finds.photoLimit', { max: parts.MAX_PHOTOS });
      files = files.slice(0, free);
    }
    d.adding++;
    drawBusy();
    try {
      for (const file of files) {
        let photo;
        try {
          photo = await parts.preparePhoto(file);
        } catch (e) {
          console.warn('finds: photo unreadable', e && e.message);
          toast('finds.photoUnreadable');
          continue;
        }
        if (S.draft !== d || d.photos.length >= parts.MAX_PHOTOS) break;
        d.photos.push({ full: photo.full, thumb: photo.thumb, preview: URL.createObjectURL(photo.thumb) });
        drawStrip();
      }
    } finally {
      d.adding--;
      if (S.draft === d) drawBusy();
    }
  }

  function picked(input) {
    let files;
    try {
      files = Array.from(input.files || []);
    } catch (e) {
      console.warn('finds: photo', e);
      toast('finds.photoFailed');
      return;
    }
    input.value = '';
    addFiles(files);
  }

  // ---- checking and saving ---------------------------------------------------------------

  function markInvalid(id, bad) {
    $(id).setAttribute('aria-invalid', bad ? 'true' : 'false');
    $(`${id}Err`).hidden = !bad;
  }

  /** The checked fields, or null after marking the bad ones and focusing the first. */
  function checkedFields() {
    const title = $('fdTitle').value.trim();
    const when = parts.parseWhen($('fdWhen').value);
    const depth = parts.parseDepth($('fdDepth').value);
    const bad = { fdTitle: !title, fdWhen: !when, fdDepth: depth === undefined };
    for (const [id, isBad] of Object.entries(bad)) markInvalid(id, isBad);
    const first = Object.keys(bad).find((id) => bad[id]);
    if (first) { $(first).focus(); return null; }
    return { title, t: when, depth, perm: $('fdPerm').value, notes: $('fdNotes').value };
  }

  async function save() {
    const d = S.draft;
    if (!d || d.saving || d.adding > 0) return;
    const fields = checkedFields();
    if (!fields) return;
    d.saving = true;
    drawBusy();
    try {
      const oldKeys = d.existing ? d.existing.photos : [];
      const kept = d.photos.filter((p) => p.key).map((p) => p.key);
      const fresh = d.photos.filter((p) => !p.key);
      const newKeys = parts.allocateKeys(d.id, [...oldKeys, ...kept], fresh.length);
      const keyOf = new Map(fresh.map((p, i) => [p, newKeys[i]]));
      const files = fresh.flatMap((p) => [[`photos/${keyOf.get(p)}`, p.full], [`thumbs/${keyOf.get(p)}`, p.thumb]]);
      const photos = d.photos.map((p) => p.key || keyOf.get(p));
      const dropped = oldKeys.filter((k) => !photos.includes(k));
      const rec = parts.buildRecord({
        id: d.id, type: d.type, fields, location: d.loc, photos, existing: d.existing,
      });
      await S.store.save(rec, files, dropped);

      for (const key of dropped) parts.releaseThumb(key);
      S.thumbs = S.thumbs || new Map();
      for (const p of fresh) S.thumbs.set(keyOf.get(p), Promise.resolve(p.preview));
      parts.putLoaded(rec);
      if (!d.existing && navigator.storage && navigator.storage.persist) {
        Promise.resolve().then(() => navigator.storage.persist()).catch(() => {});
      }
      discardDraft(true);
      parts.changed();
      backToList();
      window.dispatchEvent(new CustomEvent('cv:find-saved', { detail: { id: rec.id, type: rec.type } }));
      const site = rec.type === 'site';
      parts.flash(d.existing ? (site ? 'finds.siteUpdated' : 'finds.findUpdated') : (site ? 'finds.siteSaved' : 'finds.findSaved'));
      if (!d.existing) {
        const beacon = later('CVBeacon');
        if (beacon && beacon.count) beacon.count('find_added');
        const engagement = later('CVEngagement');
        if (engagement && engagement.success) engagement.success('find');
      }
    } catch (e) {
      const engagement = later('CVEngagement');
      if (engagement && engagement.error) engagement.error();
      console.warn('finds: save failed', e && (e.name || e.message));
      toast('finds.saveFailed');
    } finally {
      d.saving = false;
      if (S.draft === d) drawBusy();
    }
  }

  async function deleteRecord() {
    const d = S.draft;
    if (!d || !d.existing || d.saving) return;
    const rec = d.existing;
    try {
      await S.store.remove(rec.id, rec.photos);
    } catch (e) {
      console.warn('finds: delete failed', e && (e.name || e.message));
      toast('finds.deleteFailed');
      return;
    }
    for (const key of rec.photos) parts.releaseThumb(key);
    parts.dropLoaded(rec.id);
    if (S.draft === d) discardDraft();
    parts.changed();
    backToList();
    parts.flash('finds.deleted');
  }

  function wire() {
    $('fdForm').addEventListener('submit', (e) => { e.preventDefault(); save(); });
    $('fdCancel').addEventListener('click', cancelForm);
    $('fdDiscardYes').addEventListener('click', () => { discardDraft(); backToList(); });
    $('fdKeep').addEventListener('click', () => { $('fdDiscard').hidden = true; $('fdTitle').focus(); });
    $('fdUseMap').addEventListener('click', useMap);
    $('fdUseGps').addEventListener('click', useGps);
    $('fdPick').addEventListener('click', () => $('fdPickInput').click());
    $('fdTake').addEventListener('click', () => $('fdTakeInput').click());
    $('fdPickInput').addEventListener('change', (e) => picked(e.target));
    $('fdTakeInput').addEventListener('change', (e) => picked(e.target));
    $('fdDelete').addEventListener('click', () => { $('fdDelete').hidden = true; $('fdDelAsk').hidden = false; $('fdDelNo').focus(); });
    $('fdDelNo').addEventListener('click', () => { $('fdDelAsk').hidden = true; $('fdDelete').hidden = false; $('fdDelete').focus(); });
    $('fdDelYes').addEventListener('click', deleteRecord);
  }

  function onLanguage() {
    const d = S.draft;
    if (!d) return;
    drawLocation();
    drawStrip();
  }

  Object.assign(parts, {
    openForm, draftChanged, discardDraft, cancelForm, addFiles, save, sourceLabel, wireForm: wire,
    onFormLanguage: onLanguage,
  });
})();
