// Share, part 2: the Share button and its dialog, the share of the captioned view, and
// the two page-wide ways of handing things to the user: saveFile (a file: the system's
// share sheet, else a download into Downloads) and CV.shareText (a text: the share sheet,
// else the caller's fallback, by default a copy to the clipboard).
(() => {
  'use strict';

  const { record, parts } = CVUtil.module('CVShare');
  const { t, byId, later, sheet } = CVUtil;
  const CV = window.CV = window.CV || {};
  const HIDE_KEY = 'cv.shareHide';
  const FIXED_PRIVATE = ['finds-pin', 'finds-label', 'dropped-pin'];

  const isAbort = (error) => !!error && (error.name === 'AbortError' || /cancel/i.test(String(error.message || '')));

  function count(event) {
    const beacon = later('CVBeacon');
    if (beacon && typeof beacon.count === 'function') {
      try { beacon.count(event); } catch (e) { /* counting never stops a share */ }
    }
  }

  function toast(message) { if (typeof CV.toast === 'function') CV.toast(message); }

  /** A file for the user: the share sheet when it takes files and a text is given, else a download. */
  async function saveFile(blob, name, { title, text } = {}) {
    const file = new File([blob], name, { type: blob.type });
    if (text && navigator.share && navigator.canShare && navigator.canShare({ files: [file] })) {
      try {
        await navigator.share({ files: [file], title: title || name, text });
        return 'ok';
      } catch (error) {
        if (error && error.name === 'AbortError') return 'cancel';
        // Any other refusal: the download below.
      }
    }
    const url = URL.createObjectURL(file);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The download has its own copy by then; a minute is generous.
    setTimeout(() => { URL.revokeObjectURL(url); }, 60000);
    return 'download';
  }

  // Without a share sheet a link is copied, and the toast says so (or shows it when copying fails).
  async function copyFallback(data) {
    const link = (data && (data.url || data.text)) || '';
    try {
      await navigator.clipboard.writeText(link);
      toast(() => t('share.copied'));
      return 'copied';
    } catch (e) {
      toast(link);
      return 'shown';
    }
  }

  /** Shares a text record {title, text, url}; without a share sheet, runs the fallback. */
  async function shareText(data, fallback = copyFallback) {
    if (!navigator.share) return fallback(data);
    try {
      await navigator.share(data);
      count('share_ok');
      return 'ok';
    } catch (error) {
      if (isAbort(error)) { count('share_cancel'); return 'cancel'; }
      count('share_fail');
      throw error;
    }
  }

  // ---- what the view shows --------------------------------------------------------------

  function highDetail() {
    const H = later('CVHighDetail');
    const active = typeof CV.highDetailActive === 'function' ? CV.highDetailActive() : !!(H && H.active && H.active());
    return { active, provenance: active && H && typeof H.provenance === 'function' ? H.provenance() || [] : [] };
  }

  function viewLabel(hd) {
    if (hd.active) {
      const select = byId('highDetail');
      const option = select && select.selectedOptions && select.selectedOptions[0];
      if (option) return option.textContent.trim();
    }
    const button = document.querySelector('#view button.on');
    return button ? button.textContent.trim() : '';
  }

  function reliefOn() {
    if (typeof CV.reliefOn === 'function') return CV.reliefOn();
    const box = byId('lidarOn');
    return !box || box.checked;
  }

  function shownBase() {
    if (typeof CV.shownBase === 'function') return CV.shownBase();
    const button = document.querySelector('#base button.on');
    const base = button ? button.getAttribute('data-b') : 'topo';
    return navigator.onLine && CV.map && CV.map.getLayer('sat') ? base : 'topo';
  }

  const areaAt = (lng, lat) => {
    const catalogue = window.CVCatalogue;
    if (catalogue && typeof catalogue.areaAt === 'function') return catalogue.areaAt(lng, lat);
    return (window.PRO_AREAS || []).find((a) => lng > a.bounds[0] && lng < a.bounds[2] && lat > a.bounds[1] &&
      lat < a.bounds[3] && (!a.inside || a.inside(lng, lat))) || null;
  };

  // The enhanced-view areas the view shows: at the centre, then at a 9 x 9 grid over the map.
  function areasInView(map) {
    const found = [];
    const add = (area) => { if (area && !found.includes(area)) found.push(area); };
    const centre = map.getCenter();
    add(areaAt(centre.lng, centre.lat));
    const canvas = map.getCanvas();
    const width = canvas.clientWidth || canvas.width, height = canvas.clientHeight || canvas.height;
    for (let j = 0; j <= 8; j++) {
      for (let i = 0; i <= 8; i++) {
        const p = map.unproject([width * i / 8, height * j / 8]);
        add(areaAt(CVUtil.wrapLng(p.lng), p.lat));
      }
    }
    return found;
  }

  function reliefCredit(map, hd) {
    if (!reliefOn() || hd.active) return '';
    let credit = '';
    if (window.view !== 'national') credit = areasInView(map).map((a) => a.credit).filter((c) => c).join(' · ');
    if (!credit || window.view === 'national') {
      const c = map.getCenter();
      const entry = (window.NATIONAL || []).find((n) => {
        const b = n.bounds;
        return b && c.lng > b[0] && c.lng < b[2] && c.lat > b[1] && c.lat < b[3];
      });
      credit = entry ? parts.plainText(entry.attribution) : '';
    }
    return credit;
  }

  function highDetailCredits(hd) {
    if (!reliefOn() || !hd.active) return [];
    const lines = [];
    hd.provenance.forEach((p) => {
      (p.attributions || []).forEach((a) => { lines.push(a.credit, a.licence); });
    });
    return lines.filter((l) => l);
  }

  function packCredits() {
    const layers = CV.layers;
    if (!layers || typeof layers.exportCredits !== 'function') return [];
    try { return layers.exportCredits() || []; } catch (e) { return []; }
  }

  function privateLayerIds() {
    const layers = CV.layers;
    let packIds = [];
    if (layers && typeof layers.privateLayerIds === 'function') {
      try { packIds = layers.privateLayerIds() || []; } catch (e) { packIds = []; }
    }
    return [...new Set([...FIXED_PRIVATE, ...packIds])];
  }

  const nextFrame = (map) => new Promise((resolve) => {
    map.once('render', () => { resolve(); });
    map.triggerRepaint();
  });

  const toBlob = (canvas) => new Promise((resolve, reject) => {
    canvas.toBlob((blob) => { if (blob) resolve(blob); else reject(new Error('image could not be encoded')); }, 'image/png');
  });

  /** Makes the captioned image of the view and hands it on; the result of saveFile. */
  async function shareView(hide) {
    const map = CV.map;
    const hidden = [];
    if (hide) {
      privateLayerIds().forEach((id) => {
        if (!map.getLayer(id)) return;
        hidden.push([id, map.getLayoutProperty(id, 'visibility') || 'visible']);
        map.setLayoutProperty(id, 'visibility', 'none');
      });
    }
    const credits = packCredits();
    let canvas;
    try {
      if (hidden.length) await nextFrame(map);
      const hd = highDetail();
      const centre = map.getCenter();
      canvas = parts.captionCanvas(map.getCanvas(), parts.captionLines({
        viewLabel: viewLabel(hd),
        host: parts.hostLine(),
        centre: hide ? null : centre,
        reliefCredit: reliefCredit(map, hd),
        baseCredit: parts.BASE_CREDITS[shownBase()] || '',
        highDetailCredits: highDetailCredits(hd),
        packCredits: credits,
      }));
    } finally {
      hidden.forEach(([id, visibility]) => {
        if (map.getLayer(id)) map.setLayoutProperty(id, 'visibility', visibility);
      });
    }
    const centre = map.getCenter();
    const link = parts.shareLink({ hide, zoom: map.getZoom(), lat: centre.lat, lng: CVUtil.wrapLng(centre.lng) });
    record.lastLink = link;
    return saveFile(await toBlob(canvas), 'corvane-view.png', {
      title: t('share.imageTitle'), text: t('share.text', { link }),
    });
  }

  // ---- the button and its dialog ---------------------------------------------------------

  let dialog = null;

  function storedHide() {
    try { return localStorage.getItem(HIDE_KEY) !== '0'; } catch (e) { return true; }
  }

  function renderDialog() {
    if (!dialog) return;
    dialog.querySelector('.ps-close').setAttribute('aria-label', t('common.close'));
    byId('shTitle').textContent = t('share.heading');
    dialog.querySelector('.sh-hide-label').textContent = t('share.hide');
    dialog.querySelector('.sh-note').textContent = t('share.hideNote');
    byId('shGo').textContent = t('share.go');
  }

  function hideDialog() { if (dialog) dialog.hidden = true; }

  function buildDialog() {
    dialog = sheet({ id: 'shareSheet', labelledBy: 'shTitle',
      html: '<div class="ps-card"><button type="button" class="ps-close">×</button>' +
        '<h2 id="shTitle"></h2>' +
        '<label class="sh-hide"><input type="checkbox" id="shHide"> <span class="sh-hide-label"></span></label>' +
        '<p class="sh-note"></p>' +
        '<button type="button" id="shGo" class="ps-save"></button></div>' }).element;
    byId('shGo').addEventListener('click', go);
    window.addEventListener('cv-languagechange', renderDialog);
    renderDialog();
  }

  async function go() {
    const hide = byId('shHide').checked;
    try { localStorage.setItem(HIDE_KEY, hide ? '1' : '0'); } catch (e) { /* remembered next time if storage allows */ }
    hideDialog();
    let result;
    try {
      result = await shareView(hide);
    } catch (error) {
      console.warn('share:', error);
      result = 'fail';
    }
    if (result === 'ok') count('share_ok');
    else if (result === 'fail') { count('share_fail'); toast(() => t('share.failed')); } else count('share_cancel');
    record.lastResult = result;
    window.dispatchEvent(new CustomEvent('cv:share-done', { detail: { result } }));
  }

  function open() {
    if (!dialog) buildDialog();
    byId('shHide').checked = storedHide();
    dialog.hidden = false;
    byId('shGo').focus();
  }

  const button = byId('share');
  if (button) button.addEventListener('click', open);

  window.saveFile = saveFile;
  CV.shareText = shareText;
  Object.assign(record, { open, shareView, saveFile, shareText, lastResult: null, lastLink: null });
  Object.assign(parts, { saveFile });
})();
