// Information sheets (module `info`), part 2 of 2: the modal dialog `#info` that shows the
// rules sheet or the data sheet, the panel's footer links to them, `CV.showRules` and
// `CV.showData`, and the rules opening by themselves until "I understand" is pressed.
(function () {
  'use strict';

  const { parts } = window.CVUtil.module('CVInfo', { onWindow: false });
  const { later } = window.CVUtil;
  const CV = window.CV;
  const STORAGE_KEY = 'cv.rules';
  const CONFIRMED = '2';
  const SEARCH_FILES = ['places/index.json', 'heritage/index.json'];

  const state = { builder: null, firstRun: false, returnTo: null };
  let dialog = null;
  let card = null;
  let body = null;
  let closeButton = null;

  const confirmed = () => {
    try { return localStorage.getItem(STORAGE_KEY) === CONFIRMED; } catch (e) { return false; }
  };
  const confirm = () => {
    try { localStorage.setItem(STORAGE_KEY, CONFIRMED); } catch (e) { /* storage unavailable: asks again next start */ }
  };

  function centre() {
    const map = CV && CV.map;
    if (map && typeof map.getCenter === 'function') {
      const c = map.getCenter();
      return [c.lng, c.lat];
    }
    return [0, 0];
  }

  // ---- the data sheet's inputs ------------------------------------------------------------

  let searchFiles = null;
  // The search files' own source lists, read once; a file that cannot be read credits nothing.
  function readSearchFiles() {
    if (!searchFiles) {
      searchFiles = Promise.all(SEARCH_FILES.map((path) => fetch(path)
        .then((r) => (r.ok ? r.json() : null))
        .catch(() => null)));
    }
    return searchFiles;
  }
  let readFiles = [];

  const rulesBuilder = () => parts.rulesSheet(centre());
  const dataBuilder = () => parts.dataSheet({
    centre: centre(),
    catalogue: later('CVCatalogue') || {},
    layers: CV && CV.layers,
    monuments: later('CVMonuments'),
    searchFiles: readFiles,
    online: !!(later('CVApi') && later('CVApi').on()),
  });

  // ---- the dialog -------------------------------------------------------------------------

  function makeDialog() {
    dialog = document.createElement('div');
    dialog.id = 'info';
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    dialog.setAttribute('aria-labelledby', 'infoTitle');
    dialog.hidden = true;
    dialog.innerHTML = '<div class="info-card"><button type="button" class="info-close" data-i18n="common.close" '
      + 'data-i18n-aria-label="common.close">Close</button><div class="info-body"></div></div>';
    if (window.CVI18n) window.CVI18n.apply(dialog);
    card = dialog.querySelector('.info-card');
    body = dialog.querySelector('.info-body');
    closeButton = dialog.querySelector('.info-close');
    closeButton.addEventListener('click', close);
    dialog.addEventListener('click', (event) => {
      if (event.target === dialog && !state.firstRun) close();
    });
    document.addEventListener('keydown', onKey, true);
    window.addEventListener('cv-languagechange', relanguage);
    document.body.appendChild(dialog);
  }

  // Fills the body from the builder in the current language, with the packs' export buttons.
  function fill() {
    body.innerHTML = state.builder();
    const layers = CV && CV.layers;
    body.querySelectorAll('[data-info-export]').forEach((slot) => {
      const id = slot.getAttribute('data-info-export');
      if (layers && typeof layers.exportButton === 'function') slot.replaceWith(layers.exportButton(id));
      else slot.remove();
    });
    const ok = body.querySelector('#infoOk');
    if (ok) {
      ok.addEventListener('click', () => {
        confirm();
        close();
      });
    }
  }

  function open(builder, firstRun = false) {
    if (!dialog) makeDialog();
    state.builder = builder;
    fill();
    state.firstRun = firstRun;
    closeButton.hidden = firstRun;
    dialog.classList.toggle('info-first', firstRun);
    if (dialog.hidden) state.returnTo = document.activeElement;
    dialog.hidden = false;
    card.scrollTop = 0;
    const target = body.querySelector('#infoOk') || closeButton;
    target.focus();
    followMonumentData();
  }

  function close() {
    if (!dialog || dialog.hidden) return;
    dialog.hidden = true;
    state.firstRun = false;
    dialog.classList.remove('info-first');
    const back = state.returnTo;
    state.returnTo = null;
    if (back && typeof back.focus === 'function' && back.isConnected) back.focus();
  }

  // Rebuilds the sheet on show in place: same builder, same scroll, the focus kept on "I understand".
  function refill() {
    if (!dialog || dialog.hidden || !state.builder) return;
    const scroll = card.scrollTop;
    const focusedOk = document.activeElement && document.activeElement.id === 'infoOk';
    if (window.CVI18n) window.CVI18n.apply(dialog);
    fill();
    card.scrollTop = scroll;
    if (focusedOk && body.querySelector('#infoOk')) body.querySelector('#infoOk').focus();
  }
  const relanguage = refill;

  // The monument data may still be loading when the sheet opens (the first start): what the
  // rules say about it follows once the data is known.
  let watching = false;
  function followMonumentData() {
    const safety = later('CVSafety');
    if (watching || !safety || typeof safety.dataState !== 'function' || safety.dataState() !== 'loading') return;
    watching = true;
    const timer = setInterval(() => {
      if (safety.dataState() === 'loading') return;
      clearInterval(timer);
      watching = false;
      refill();
    }, 200);
  }

  // ---- keys -------------------------------------------------------------------------------

  function focusable() {
    return Array.from(dialog.querySelectorAll('a[href], button')).filter((el) => !el.disabled && !el.hidden && !el.closest('[hidden]'));
  }

  function onKey(event) {
    if (!dialog || dialog.hidden) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      if (!state.firstRun) close();
      return;
    }
    if (event.key !== 'Tab') return;
    const stops = focusable();
    if (!stops.length) {
      event.preventDefault();
      return;
    }
    const at = stops.indexOf(document.activeElement);
    if (event.shiftKey && at <= 0) {
      event.preventDefault();
      stops[stops.length - 1].focus();
    } else if (!event.shiftKey && (at < 0 || at === stops.length - 1)) {
      event.preventDefault();
      stops[0].focus();
    }
  }

  // ---- the record and the footer links ----------------------------------------------------

  function showRules() {
    open(rulesBuilder);
  }

  async function showData() {
    readFiles = (await readSearchFiles()).filter(Boolean);
    open(dataBuilder);
  }

  function addFooterLinks() {
    const nav = document.querySelector('#sheet .foot-links');
    if (!nav || document.getElementById('lnkRules')) return;
    const link = (id, key, action) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.id = id;
      b.className = 'foot-link';
      b.setAttribute('data-i18n', key);
      b.textContent = window.CVUtil.t(key);
      b.addEventListener('click', action);
      return b;
    };
    nav.prepend(link('lnkRules', 'foot.rules', showRules), link('lnkData', 'foot.data', showData));
  }

  if (CV) Object.assign(CV, { showRules, showData });
  addFooterLinks();

  // Until confirmed, the rules open by themselves; not for a page driven by browser automation.
  const automated = !!(window.navigator && window.navigator.webdriver);
  if (!confirmed() && !automated) open(rulesBuilder, true);
})();
