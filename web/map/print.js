// A3 print, part 2: the Print button, its refusals and its dialog. The sheet itself is
// drawn by the service (or by this program without one): the dialog shows its preview
// for the map centre and saves the A3 file. Only the newest preview answer is shown.
(() => {
  'use strict';

  const { record, parts } = CVUtil.module('CVPrint');
  const { t, byId, later, sheet } = CVUtil;
  const CV = window.CV = window.CV || {};
  const TITLE_KEY = 'cv.printTitle';

  const state = {
    status: '', saveKey: 'print.save', credit: '', lastQuery: null, counter: 0, saving: false,
    shown: false, imageUrl: null,
  };
  let dialog = null;
  let centre = null;  // {lat, lng} of the place the dialog prints

  const customTitles = () => parts.customTitlesOn();
  const storeGet = (key) => { try { return localStorage.getItem(key); } catch (e) { return null; } };
  const storeSet = (key, value) => { try { localStorage.setItem(key, value); } catch (e) { /* kept for this visit only */ } };
  const toast = (message) => { if (typeof CV.toast === 'function') CV.toast(message); };

  function highDetailActive() {
    if (typeof CV.highDetailActive === 'function') return CV.highDetailActive();
    const H = later('CVHighDetail');
    return !!(H && typeof H.active === 'function' && H.active());
  }

  function areaAt(lng, lat) {
    const catalogue = window.CVCatalogue;
    return catalogue && typeof catalogue.areaAt === 'function' ? catalogue.areaAt(lng, lat) : null;
  }

  function currentRequest() {
    const title = customTitles() ? parts.cleanTitle(byId('psTitle').value) : '';
    return parts.printRequest(centre.lat, centre.lng, title);
  }

  function render() {
    if (!dialog) return;
    dialog.setAttribute('aria-label', t('print.heading'));
    dialog.querySelector('.ps-close').setAttribute('aria-label', t('common.close'));
    dialog.querySelector('h2').textContent = t('print.heading');
    dialog.querySelector('label[for="psTitle"]').textContent = t('print.titleField');
    const input = byId('psTitle');
    input.placeholder = t('print.defaultTitle');
    dialog.querySelector('.ps-update').textContent = t('print.update');
    byId('psCount').textContent = t('print.count', { count: input.value.length, max: parts.TITLE_MAX });
    dialog.querySelector('.ps-status').textContent = state.status ? t(state.status) : '';
    const save = dialog.querySelector('.ps-save');
    save.textContent = t(state.saveKey);
    dialog.querySelector('.ps-note').textContent = t('print.note', { credit: state.credit });
    dialog.querySelector('.ps-preview').alt = t('print.previewAlt');
  }


  function buildDialog() {
    dialog = sheet({ id: 'printSheet',
      html: '<div class="ps-card"><button type="button" class="ps-close">×</button><h2></h2>' +
        '<label for="psTitle"></label><div class="ps-row">' +
        '<input id="psTitle" type="text" maxlength="28" autocomplete="off" autocapitalize="words" spellcheck="false"' +
        ' enterkeyhint="done" aria-describedby="psCount"><button type="button" class="ps-update"></button></div>' +
        '<p id="psCount" class="ps-count"></p><p class="ps-status" role="status"></p>' +
        '<img class="ps-preview" hidden><button type="button" class="ps-save" disabled></button>' +
        '<p class="ps-note"></p></div>' }).element;
    const input = byId('psTitle');
    input.value = parts.cleanTitle(storeGet(TITLE_KEY) || '');
    if (!customTitles()) {
      input.disabled = true;
      dialog.querySelector('.ps-update').disabled = true;
    }
    input.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || e.isComposing) return;
      e.preventDefault();
      input.blur();
      preview();
    });
    input.addEventListener('focus', () => {
      setTimeout(() => { if (input.scrollIntoView) input.scrollIntoView({ block: 'nearest' }); }, 300);
    });
    input.addEventListener('input', render);
    dialog.querySelector('.ps-update').addEventListener('click', () => { preview(); });
    dialog.querySelector('.ps-save').addEventListener('click', save);
    window.addEventListener('cv-languagechange', render);
  }

  function refreshSaveButton() {
    const button = dialog.querySelector('.ps-save');
    button.disabled = state.saving || !state.shown || state.lastQuery !== currentRequest().query;
  }

  /** Asks for a preview of the current request; resolves true when it is the one shown. */
  async function preview() {
    const request = currentRequest();
    const mine = ++state.counter;
    if (customTitles()) storeSet(TITLE_KEY, request.text);
    dialog.querySelector('.ps-save').disabled = true;
    if (!state.saving) state.saveKey = 'print.save';
    state.status = state.shown ? 'print.updating' : 'print.making';
    render();
    try {
      const answer = await CVApi.print('preview', request.query, { noStore: !!request.text });
      if (mine !== state.counter) return false;
      const image = dialog.querySelector('.ps-preview');
      if (state.imageUrl) URL.revokeObjectURL(state.imageUrl);
      state.imageUrl = URL.createObjectURL(answer.blob);
      image.src = state.imageUrl;
      image.hidden = false;
      state.shown = true;
      state.lastQuery = request.query;
      if (request.text && answer.printTitle !== 'custom') {
        state.status = answer.printTitle !== null && answer.printTitle !== undefined ? 'print.unsupportedTitle' : 'print.oldTitle';
      } else {
        state.status = customTitles() ? '' : 'print.titleGate';
      }
      render();
      refreshSaveButton();
      window.dispatchEvent(new CustomEvent('cv:print-preview', { detail: { ok: true, query: request.query } }));
      return true;
    } catch (error) {
      if (mine !== state.counter) return false;
      state.status = 'print.failed';
      render();
      window.dispatchEvent(new CustomEvent('cv:print-preview', { detail: { ok: false, query: request.query } }));
      return false;
    }
  }

  async function save() {
    if (state.saving) return;
    state.saving = true;
    dialog.querySelector('.ps-save').disabled = true;
    let result = 'failed';
    try {
      let request = currentRequest();
      if (request.query !== state.lastQuery) {
        const ok = await preview();
        if (!ok || currentRequest().query !== request.query) { result = 'stopped'; return; }
        request = currentRequest();
      }
      state.saveKey = 'print.preparing';
      render();
      try {
        const answer = await CVApi.print('a3', request.query, { noStore: !!request.text });
        const saveFile = window.saveFile || ((blob, name) => downloadBlob(blob, name));
        await saveFile(answer.blob, parts.fileName(request));
        state.saveKey = 'print.saveAgain';
        result = 'saved';
      } catch (error) {
        toast(() => t('print.fileFailed'));
        state.saveKey = 'print.save';
      }
      render();
    } finally {
      state.saving = false;
      refreshSaveButton();
      window.dispatchEvent(new CustomEvent('cv:print-save', { detail: { result } }));
    }
  }

  function downloadBlob(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(() => { URL.revokeObjectURL(url); }, 60000);
    return 'download';
  }

  /** The Print button: refusals first, then the dialog with a preview of the map centre. */
  function open() {
    if (highDetailActive()) { toast(() => t('print.highDetail')); return false; }
    if (!navigator.onLine) { toast(() => t('print.offline')); return false; }
    const c = CV.map.getCenter();
    const lat = Number(c.lat.toFixed(4)), lng = Number(CVUtil.wrapLng(c.lng).toFixed(4));
    const area = areaAt(lng, lat);
    if (!area || !area.printCredit) {
      const note = byId('viewNote');
      if (note) note.textContent = t('print.outside');
      return false;
    }
    if (!dialog) buildDialog();
    centre = { lat, lng };
    state.credit = area.printCredit;
    state.lastQuery = null;
    state.shown = false;
    dialog.querySelector('.ps-preview').hidden = true;
    dialog.hidden = false;
    preview();
    return true;
  }

  const button = byId('print');
  if (button) button.addEventListener('click', open);

  Object.assign(record, { open, preview, save, state });
})();
