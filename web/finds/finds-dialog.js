// The finds dialog: its markup, opening and closing with focus kept in order, the two
// layouts (a full-screen modal below 900 px, a side panel from 900 px), the list with its
// status line, thumbnails and the photo viewer. Every user text goes in as text, never markup.
(() => {
  'use strict';

  const { record, parts } = CVUtil.module('CVFinds');
  const { t } = CVUtil;
  const S = parts.state = parts.state || {};

  const WIDE = '(min-width: 900px)';
  const TRANSIENT_MS = 4000;

  const el = (tag, attrs = {}, text) => {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs)) {
      if (v === true) node.setAttribute(k, '');
      else if (v !== false && v !== null && v !== undefined) node.setAttribute(k, v);
    }
    if (text !== undefined) node.textContent = text;
    return node;
  };
  const $ = (id) => document.getElementById(id);
  const coarse = () => !!(window.matchMedia && window.matchMedia('(pointer: coarse)').matches);

  // ---- markup ---------------------------------------------------------------------------

  const MARKUP = `
<div class="fd-bar">
  <button id="fdCancel" type="button" data-i18n="common.cancel">Cancel</button>
  <h2 id="fdHead" tabindex="-1"></h2>
  <button id="fdClose" type="button" data-i18n="common.close">Close</button>
  <button id="fdSave" type="submit" form="fdForm" data-i18n="finds.save">Save</button>
</div>
<div id="fdDiscard" class="fd-discard" role="group" aria-labelledby="fdDiscardAsk" hidden>
  <p id="fdDiscardAsk" data-i18n="finds.discardAsk"></p>
  <button id="fdDiscardYes" type="button" data-i18n="finds.discard"></button>
  <button id="fdKeep" type="button" data-i18n="finds.keepEditing"></button>
</div>
<div id="fdBody" class="fd-body">
  <div id="fdListView">
    <div class="fd-actions">
      <button id="fdAdd" type="button" class="fd-primary" data-i18n="finds.add" disabled></button>
      <button id="fdPdf" type="button" data-export="pdf" data-i18n="finds.pdf"></button>
      <button id="fdCsv" type="button" data-export="csv" data-i18n="finds.csv"></button>
      <button id="fdGpx" type="button" data-export="gpx" data-i18n="finds.gpx"></button>
      <button id="fdKml" type="button" data-export="kml" data-i18n="finds.kml"></button>
    </div>
    <div class="fd-switch-row">
      <label for="fdShow" data-i18n="finds.showPins"></label>
      <input id="fdShow" type="checkbox" role="switch" class="switch">
    </div>
    <p id="fdPrivacy" class="fd-note"></p>
    <p id="fdStatus" class="fd-status" role="status"></p>
    <ul id="fdList" class="fd-list"></ul>
  </div>
  <form id="fdForm" class="fd-form" novalidate hidden>
    <label for="fdTitle" data-i18n="finds.title"></label>
    <input id="fdTitle" type="text" maxlength="120" required autocomplete="off" data-i18n-placeholder="finds.titlePlaceholder" aria-describedby="fdTitleErr">
    <p id="fdTitleErr" class="fd-err" data-i18n="finds.titleErr" hidden></p>
    <label for="fdWhen" data-i18n="finds.when"></label>
    <input id="fdWhen" type="datetime-local" step="60" required aria-describedby="fdWhenErr">
    <p id="fdWhenErr" class="fd-err" data-i18n="finds.whenErr" hidden></p>
    <fieldset class="fd-loc">
      <legend data-i18n="finds.location"></legend>
      <p id="fdSrc" class="fd-src"></p>
      <p id="fdGrid" class="fd-grid"></p>
      <p id="fdLatLon" class="fd-latlon"></p>
      <p id="fdSm" class="fd-sm" role="note" hidden></p>
      <div class="fd-row">
        <button id="fdUseMap" type="button"></button>
        <button id="fdUseGps" type="button"></button>
      </div>
    </fieldset>
    <label for="fdNotes" data-i18n="finds.notes"></label>
    <textarea id="fdNotes" rows="4"></textarea>
    <label for="fdDepth"><span data-i18n="finds.depth"></span> <span class="fd-opt" data-i18n="finds.optional"></span></label>
    <input id="fdDepth" type="text" inputmode="numeric" autocomplete="off" aria-describedby="fdDepthErr">
    <p id="fdDepthErr" class="fd-err" data-i18n="finds.depthErr" hidden></p>
    <label for="fdPerm"><span data-i18n="finds.perm"></span> <span class="fd-opt" data-i18n="finds.optional"></span></label>
    <input id="fdPerm" type="text" maxlength="300" autocomplete="off">
    <p id="fdPhotosLabel" class="fd-label"></p>
    <ul id="fdStrip" class="fd-strip"></ul>
    <p id="fdBusy" class="fd-note" data-i18n="finds.addingPhoto" role="status" hidden></p>
    <div id="fdPhotoBtns" class="fd-row">
      <button id="fdTake" type="button" data-i18n="finds.takePhoto" hidden></button>
      <button id="fdPick" type="button"></button>
      <input id="fdTakeInput" type="file" accept="image/*" capture="environment" hidden>
      <input id="fdPickInput" type="file" accept="image/*" multiple hidden>
    </div>
    <p class="fd-note fd-treasure" data-i18n="finds.treasure"></p>
    <div id="fdDelRow" class="fd-row fd-del" hidden>
      <button id="fdDelete" type="button" class="fd-danger" data-i18n="finds.delete"></button>
      <span id="fdDelAsk" hidden>
        <span data-i18n="finds.deleteAsk"></span>
        <button id="fdDelYes" type="button" class="fd-danger" data-i18n="finds.yes"></button>
        <button id="fdDelNo" type="button" data-i18n="finds.no"></button>
      </span>
    </div>
  </form>
</div>
<div id="fdViewer" class="fd-viewer" hidden>
  <img id="fdViewerImg" alt="">
  <button id="fdViewerClose" type="button" data-i18n="finds.closePhoto"></button>
</div>`;

  function build() {
    const button = el('button', {
      id: 'findsBtn', type: 'button', 'aria-haspopup': 'dialog', 'aria-controls': 'finds', 'aria-expanded': 'false',
      'data-i18n': 'finds.button', 'data-i18n-title': 'finds.buttonTitle',
    });
    const dialog = el('section', { id: 'finds', role: 'dialog', 'aria-labelledby': 'fdHead', hidden: true });
    dialog.innerHTML = MARKUP; // fixed markup only: records are written with textContent below
    document.body.append(button, dialog);
    if (window.CVI18n) window.CVI18n.apply(button);
    if (window.CVI18n) window.CVI18n.apply(dialog);
    button.addEventListener('click', () => { if (isOpen()) closeDialog(); else record.open(); });
    $('fdClose').addEventListener('click', () => closeDialog());
    // Pressing an entry of the list opens its record.
    $('fdList').addEventListener('click', (e) => {
      const item = e.target.closest('.fd-item');
      if (item) record.show(item.dataset.id);
    });
    dialog.addEventListener('keydown', onKey);
    // The viewer closes with its button, a click on the image or on the backdrop alike.
    $('fdViewer').addEventListener('click', () => closeViewer());
    const layout = window.matchMedia ? window.matchMedia(WIDE) : null;
    const applyLayout = () => {
      const modal = !(layout && layout.matches);
      dialog.classList.toggle('fd-modal', modal);
      dialog.setAttribute('aria-modal', modal ? 'true' : 'false');
    };
    if (layout) {
      if (layout.addEventListener) layout.addEventListener('change', applyLayout);
      else if (layout.addListener) layout.addListener(applyLayout);
    }
    applyLayout();
    drawPrivacy();
    drawPhotosLabel();
  }

  // ---- opening and closing ---------------------------------------------------------------

  const isOpen = () => !$('finds').hidden;
  const formOpen = () => isOpen() && !!S.draft;

  function openDialog() {
    const dialog = $('finds');
    if (dialog.hidden) {
      const active = document.activeElement;
      S.opener = active && active !== document.body && !dialog.contains(active) ? active : null;
      dialog.hidden = false;
      $('findsBtn').setAttribute('aria-expanded', 'true');
    }
  }

  /** Closes the dialog; with unsaved changes in an open form it asks first and stays. */
  function closeDialog() {
    if (!isOpen()) return;
    if (S.draft && parts.draftChanged()) { parts.cancelForm(); return; }
    if (S.draft) parts.discardDraft();
    closeViewer();
    $('finds').hidden = true;
    $('findsBtn').setAttribute('aria-expanded', 'false');
    const back = S.opener && document.contains(S.opener) ? S.opener : $('findsBtn');
    S.opener = null;
    if (back && back.focus) back.focus();
  }

  function focusables() {
    return [...$('finds').querySelectorAll('button, input, textarea, select, [tabindex]:not([tabindex="-1"]), a[href]')]
      .filter((n) => !n.disabled && !n.hidden && n.offsetParent !== null && n.getAttribute('type') !== 'file');
  }

  function onKey(e) {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      if (!$('fdViewer').hidden) closeViewer();
      else if (S.draft) parts.cancelForm();
      else closeDialog();
      return;
    }
    // The full-screen layout is modal: Tab stays inside it.
    if (e.key === 'Tab' && $('finds').getAttribute('aria-modal') === 'true') {
      const list = focusables();
      if (!list.length) return;
      const first = list[0], last = list[list.length - 1];
      const at = list.indexOf(document.activeElement);
      if (e.shiftKey && at <= 0) { e.preventDefault(); last.focus(); }
      else if (!e.shiftKey && (at === -1 ? false : at === list.length - 1)) { e.preventDefault(); first.focus(); }
    }
  }

  // ---- the two views ---------------------------------------------------------------------

  function setHeading(key) {
    S.headKey = key;
    $('fdHead').textContent = t(key);
  }

  function showList() {
    $('fdForm').hidden = true;
    $('fdDiscard').hidden = true;
    $('fdListView').hidden = false;
    $('fdCancel').hidden = true;
    $('fdSave').hidden = true;
    $('fdClose').hidden = false;
    setHeading('finds.heading');
    drawList();
  }

  function showForm(headKey) {
    $('fdListView').hidden = true;
    $('fdForm').hidden = false;
    $('fdClose').hidden = true;
    $('fdCancel').hidden = false;
    $('fdSave').hidden = false;
    $('fdCancel').disabled = false;
    $('fdSave').disabled = false;
    setHeading(headKey);
    $('fdBody').scrollTop = 0;
  }

  // ---- the list --------------------------------------------------------------------------

  function drawPrivacy() {
    const first = coarse() ? 'finds.privacyPhone' : 'finds.privacyDevice';
    $('fdPrivacy').textContent = `${t(first)} ${t('finds.privacyBrowser')}`;
  }

  function drawPhotosLabel() {
    $('fdPhotosLabel').textContent = t('finds.photos', { max: parts.MAX_PHOTOS });
  }

  function statusText() {
    if (!S.loaded) return t('finds.loading');
    if (S.store && S.store.kind === 'memory') return t('finds.memory');
    const records = S.records || [];
    let count;
    if (!records.length) count = t('finds.none');
    else if (records.some((r) => r.type === 'site')) count = t('finds.countItems', { count: records.length });
    else count = t('finds.countFinds', { count: records.length });
    return S.transient ? `${t(S.transient)} ${count}` : count;
  }

  function drawStatus() {
    const status = $('fdStatus');
    if (!status) return;
    const text = statusText();
    if (status.textContent !== text) status.textContent = text;
    $('fdAdd').disabled = !S.loaded;
    const none = !(S.records && S.records.length);
    $('fdPdf').disabled = none || $('fdPdf').classList.contains('fd-running');
    $('fdCsv').disabled = none || $('fdCsv').classList.contains('fd-running');
  }

  function flash(key) {
    S.transient = key;
    clearTimeout(S.transientTimer);
    S.transientTimer = setTimeout(() => { S.transient = null; drawStatus(); }, TRANSIENT_MS);
    drawStatus();
  }

  const fmtLatLon = (lat, lon) => `${lat.toFixed(5)}, ${lon.toFixed(5)}`;

  // One formatter per language: making one for each of 2,000 list entries costs seconds in WebKit.
  const dateFormats = new Map();
  function dateOf(r) {
    const d = new Date(r.t);
    if (Number.isNaN(d.getTime())) return '';
    const lang = (window.CVI18n && window.CVI18n.lang) || 'en-GB';
    if (!dateFormats.has(lang)) {
      let format;
      try { format = new Intl.DateTimeFormat(lang, { day: 'numeric', month: 'short', year: 'numeric' }); } catch (e) { format = null; }
      dateFormats.set(lang, format);
    }
    const format = dateFormats.get(lang);
    return format ? format.format(d) : d.toDateString();
  }

  let thumbWatch = null;
  function watchThumbs() {
    if (thumbWatch || typeof IntersectionObserver !== 'function') return thumbWatch;
    thumbWatch = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        thumbWatch.unobserve(entry.target);
        fillThumb(entry.target, entry.target.dataset.key);
      }
    }, { root: $('fdBody'), rootMargin: '400px 0px' });
    return thumbWatch;
  }

  /** The display address of a photo's thumbnail, cached for the page's life. */
  function thumbUrl(key) {
    S.thumbs = S.thumbs || new Map();
    if (!S.thumbs.has(key)) {
      const loading = (S.store ? S.store.getFile(`thumbs/${key}`) : Promise.resolve(null))
        .then((blob) => (blob ? URL.createObjectURL(blob) : null))
        .catch(() => null);
      S.thumbs.set(key, loading);
      loading.then((url) => { if (!url && S.thumbs.get(key) === loading) S.thumbs.delete(key); });
    }
    return S.thumbs.get(key);
  }

  function releaseThumb(key) {
    if (!S.thumbs || !S.thumbs.has(key)) return;
    const loading = S.thumbs.get(key);
    S.thumbs.delete(key);
    loading.then((url) => { if (url) URL.revokeObjectURL(url); });
  }

  function fillThumb(img, key) {
    if (!key) return;
    thumbUrl(key).then((url) => { if (url && img.isConnected) img.src = url; });
  }

  // The list is drawn in slices: the first fills the panel at once, the rest follow a slice a
  // frame, so a long log opens without a wait and every entry is still a button in the page
  // (Tab and screen readers reach them all). A list already drawn for the same records and
  // language is kept as it is.
  const FIRST_SLICE = 40;
  const SLICE = 250;
  let drawRun = 0;
  const nextFrame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 16));

  function itemsOf(records, watch) {
    const typeText = { site: t('finds.typeSite'), find: t('finds.typeFind') };
    const frag = document.createDocumentFragment();
    for (const r of records) {
      const li = el('li');
      const b = el('button', { type: 'button', class: 'fd-item', 'data-id': r.id });
      const img = el('img', { class: 'fd-thumb', alt: '', width: '48', height: '48' });
      if (r.photos[0]) {
        img.dataset.key = r.photos[0];
        if (watch) watch.observe(img); else fillThumb(img, r.photos[0]);
      } else {
        img.classList.add('fd-nophoto');
      }
      const text = el('span', { class: 'fd-item-text' });
      text.append(el('b', {}, r.title), el('small', {},
        [r.type === 'site' ? typeText.site : typeText.find, dateOf(r), r.grid || fmtLatLon(r.lat, r.lon)].join(' · ')));
      b.append(img, text);
      li.append(b);
      frag.append(li);
    }
    return frag;
  }

  function drawList() {
    const list = $('fdList');
    if (!list || $('fdListView').hidden || !isOpen()) { drawStatus(); return; }
    const records = S.records || [];
    const lang = (window.CVI18n && window.CVI18n.lang) || '';
    if (S.listDrawn && S.listDrawn.records === records && S.listDrawn.lang === lang) { drawStatus(); return; }
    const run = ++drawRun;
    S.listDrawn = null;
    if (thumbWatch) thumbWatch.disconnect();
    const watch = watchThumbs();
    list.replaceChildren(itemsOf(records.slice(0, FIRST_SLICE), watch));
    drawStatus();
    let at = FIRST_SLICE;
    const more = () => {
      if (run !== drawRun) return;
      if (at >= records.length) {
        list.removeAttribute('aria-busy');
        S.listDrawn = { records, lang };
        return;
      }
      list.setAttribute('aria-busy', 'true');
      list.append(itemsOf(records.slice(at, at + SLICE), watch));
      at += SLICE;
      nextFrame(more);
    };
    if (at < records.length) { list.setAttribute('aria-busy', 'true'); nextFrame(more); } else more();
  }

  // ---- photo viewer ----------------------------------------------------------------------

  async function viewPhoto(photo) {
    let blob = photo.full || null;
    if (!blob && S.store) blob = await S.store.getFile(`photos/${photo.key}`);
    if (!blob) { if (window.CV && CV.toast) CV.toast(() => t('finds.photoMissing')); return; }
    const viewer = $('fdViewer');
    const img = $('fdViewerImg');
    if (S.viewerUrl) URL.revokeObjectURL(S.viewerUrl);
    S.viewerUrl = URL.createObjectURL(blob);
    S.viewerBack = document.activeElement;
    img.src = S.viewerUrl;
    viewer.hidden = false;
    $('fdViewerClose').focus();
  }

  function closeViewer() {
    const viewer = $('fdViewer');
    if (!viewer || viewer.hidden) return;
    viewer.hidden = true;
    $('fdViewerImg').removeAttribute('src');
    if (S.viewerUrl) { URL.revokeObjectURL(S.viewerUrl); S.viewerUrl = null; }
    const back = S.viewerBack;
    S.viewerBack = null;
    if (back && back.isConnected && back.focus) back.focus();
  }

  function onLanguage() {
    drawPrivacy();
    drawPhotosLabel();
    if (S.headKey) $('fdHead').textContent = t(S.headKey);
    if (isOpen() && !$('fdListView').hidden) drawList(); else drawStatus();
  }

  Object.assign(parts, {
    el, build, isOpen, formOpen, openDialog, closeDialog, showList, showForm, setHeading, drawList, drawStatus, flash,
    thumbUrl, releaseThumb, viewPhoto, closeViewer, coarse, fmtLatLon, dateOf, onLanguage,
  });
})();
