// The search box: the form's combo box with suggestions while typing, recent
// searches when empty, online results merged under a debounce, short map links
// looked up online, and a pick that flies the map to the result and pins it.
(() => {
  'use strict';
  const { record: S, parts: P } = window.CVUtil.module('CVSearch');
  const { t, byId } = window.CVUtil;
  const form = byId('search');
  const input = byId('q');
  if (!S || !P || !P.pin || !P.view || typeof S.suggest !== 'function' || !form || !input) return;

  const KEY_DELAY = 40;
  const ONLINE_TIMEOUT = 6000;
  const LOOKUP_TIMEOUT = 12000;
  const ENTER_WAIT = 7000;
  const RECENTS_SHOWN = 6;
  const ONLINE_KEY = 'cv.searchOnline';
  const BLOCKS_ONLINE = new Set(['coords', 'grid', 'postcode', 'link', 'resolve', 'notice']);
  const CV = () => window.CV || {};
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const GRID_TYPING = /^[A-Za-z]{2}\s*\d[\d\s]*$/;

  // ---------------------------------------------------------------- the panel (search-ui-view.js)

  const { keepFocus, clearBtn, pasteBtn, pop, head, list, msg, foot, credit, label, el } = P.view;
  const option = (item, index, query, recent, from) => P.view.option(item, index, query, recent, from, pick);

  // ---------------------------------------------------------------- state

  let shown = [];
  let selection = -1;
  let searchGen = 0;
  let dismissGen = 0;
  let incomingGen = 0;
  let shownQuery = '';
  let lastLocal = null;
  let onlinePending = false;
  let latency = 300;
  let recentsShown = false;
  let lastRender = null;
  let keyTimer = null;
  let onlineJob = null;
  let lookupJob = null;

  const text = () => input.value.trim();
  const isOpen = () => !pop.hidden;

  function storedOnline() {
    try { return localStorage.getItem(ONLINE_KEY) !== '0'; } catch (e) { return true; }
  }
  function hasApi() { return !!(window.CORVANE && window.CORVANE.api); }
  function onlineAllowed() { return storedOnline() && hasApi() && navigator.onLine !== false; }
  // Status lines are kept as keys, so that a language change translates them again.
  function offlineStatus() {
    if (!hasApi()) return 'search2.noApi';
    if (navigator.onLine === false) return 'search2.offlineLink';
    return 'search2.onlineOff';
  }

  function centre() {
    try {
      const c = CV().map.getCenter();
      return [c.lng, c.lat];
    } catch (e) { return null; }
  }
  function findsList() {
    const finds = CV().finds;
    try { return finds && typeof finds.list === 'function' ? finds.list() || [] : []; } catch (e) { return []; }
  }

  // ---------------------------------------------------------------- cancelling

  function cancelOnline() {
    const job = onlineJob;
    onlineJob = null;
    if (!job) return;
    clearTimeout(job.timer);
    if (job.controller) job.controller.abort();
    job.release();
  }
  function cancelLookup() {
    const job = lookupJob;
    lookupJob = null;
    if (job) job.controller.abort();
  }
  function cancelWork() {
    clearTimeout(keyTimer);
    keyTimer = null;
    cancelOnline();
    cancelLookup();
  }

  // ---------------------------------------------------------------- opening and closing

  function setOpen(open) {
    pop.hidden = !open;
    input.setAttribute('aria-expanded', open && shown.length ? 'true' : 'false');
    if (!open) select(-1);
  }

  function emptyPanel() {
    shown = [];
    shownQuery = '';
    recentsShown = false;
    head.replaceChildren();
    list.replaceChildren();
    msg.textContent = '';
    foot.textContent = '';
    credit.textContent = '';
    lastRender = null;
  }

  // A close: the panel shuts and answers pending from before it are dropped.
  function close() {
    dismissGen++;
    cancelWork();
    onlinePending = false;
    setOpen(false);
  }

  /** Closes the suggestions for good: full-map mode, a press on the map. */
  function dismiss() {
    searchGen++;
    incomingGen++;
    close();
    emptyPanel();
    setOpen(false);
    input.blur();
  }

  // ---------------------------------------------------------------- rendering

  function renderHead(result, query, recent) {
    head.replaceChildren();
    if (recent) {
      const title = el('span', '', 'srch-head-title');
      title.textContent = t('search2.recent');
      const clear = el('button', '', 'srch-head-btn');
      clear.type = 'button';
      clear.textContent = t('search2.clearRecent');
      clear.addEventListener('mousedown', keepFocus);
      clear.addEventListener('click', () => {
        P.clearRecents();
        searchGen++;
        emptyPanel();
        setOpen(false);
        input.focus();
      });
      head.append(title, clear);
      return true;
    }
    const dym = result && typeof result.didYouMean === 'string' ? result.didYouMean : '';
    if (!dym || P.norm(dym) === P.norm(query)) return false;
    const b = el('button', '', 'srch-head-btn');
    b.type = 'button';
    b.textContent = dym;
    b.addEventListener('mousedown', keepFocus);
    b.addEventListener('click', () => {
      input.value = dym;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      input.focus();
    });
    head.append(t('search2.didYouMean'), b, '?');
    return true;
  }

  function select(index) {
    const options = list.children;
    if (selection >= 0 && options[selection]) options[selection].setAttribute('aria-selected', 'false');
    selection = index >= 0 && index < shown.length ? index : -1;
    if (selection >= 0 && options[selection]) {
      options[selection].setAttribute('aria-selected', 'true');
      input.setAttribute('aria-activedescendant', options[selection].id);
      if (options[selection].scrollIntoView) options[selection].scrollIntoView({ block: 'nearest' });
    } else {
      input.removeAttribute('aria-activedescendant');
    }
  }

  /** Shows a result: its items, the head, the credit line and the status message. */
  function render(result, query, opts = {}) {
    result = result || { items: [] };
    lastRender = { result, query, opts };
    const before = selection >= 0 ? shown[selection] : null;
    shown = Array.isArray(result.items) ? result.items.slice() : [];
    shownQuery = opts.recent ? '' : query;
    recentsShown = !!opts.recent;
    const hasHead = renderHead(result, query, opts.recent);
    const from = centre();
    list.replaceChildren(...shown.map((item, i) => option(item, i, query, opts.recent, from)));
    foot.textContent = shown.some((i) => i && i.type === 'online') ? t('search2.credit') : '';
    P.view.showCredit(() => shown);
    let message = '';
    if (opts.status) message = t(opts.status);
    else if (result.error && !shown.length) message = t('search.unavailable');
    else if (shown.length || onlinePending || (!opts.final && !/\p{L}{2}/u.test(query))) message = result.error ? t('search2.partial') : '';
    else if (result.notice) message = t(result.notice);
    // A grid reference part typed ("SU 12") reads as a place once its digits are complete.
    else if (!opts.final && GRID_TYPING.test(query)) message = '';
    else if (!opts.recent) message = t('search.none', { q: query });
    msg.textContent = message;
    selection = -1;
    const again = before ? shown.findIndex((i) => i && i.title === before.title && i.lat === before.lat && i.lon === before.lon) : -1;
    const open = shown.length > 0 || !!message || hasHead;
    setOpen(open);
    select(again);
  }

  function showRecents() {
    const recents = P.readRecents().slice(0, RECENTS_SHOWN);
    lastLocal = null;
    if (!recents.length) {
      emptyPanel();
      setOpen(false);
      return;
    }
    render({ items: recents }, '', { recent: true });
  }

  // ---------------------------------------------------------------- online search

  function onlineQuery(result, query) {
    if (!onlineAllowed()) return null;
    const items = result.items || [];
    const link = result.link;
    if (link) return link.type === 'query' && typeof link.q === 'string' && P.compact(link.q).length >= 3 ? link.q : null;
    if (P.compact(query).length < 3 || !/\p{L}/u.test(query)) return null;
    const blocked = items.some((i) => i && BLOCKS_ONLINE.has(i.type));
    const unitOrAddress = items.some((i) => i && (i.centreOf || i.fromAddress));
    return blocked && !unitOrAddress ? null : query;
  }

  function linkPosition(result) {
    const near = result && result.link && result.link.near;
    return near && Number.isFinite(near.lat) && Number.isFinite(near.lon) ? [near.lon, near.lat] : null;
  }

  function scheduleOnline(query, final, result) {
    cancelOnline();
    const gen = searchGen, dgen = dismissGen;
    const job = { waiters: [] };
    job.release = () => { job.waiters.splice(0).forEach((resolve) => resolve()); };
    onlineJob = job;
    const stale = () => onlineJob !== job || searchGen !== gen || dismissGen !== dgen;
    const delay = final ? 0 : Math.max(180, Math.min(450, 120 + 0.5 * latency));
    job.timer = setTimeout(async () => {
      if (!onlineAllowed() || stale()) {
        if (onlineJob === job) { onlinePending = false; onlineJob = null; }
        job.release();
        return;
      }
      const controller = job.controller = new AbortController();
      const timeout = setTimeout(() => controller.abort(), ONLINE_TIMEOUT);
      const started = performance.now();
      const local = lastLocal;
      try {
        const found = await S.online(query, linkPosition(result) || centre(), { signal: controller.signal });
        latency = 0.6 * latency + 0.4 * (performance.now() - started);
        if (stale() || !local) return;
        onlinePending = false;
        onlineJob = null;
        render(Object.assign({}, local, { items: P.merge(local.items, found) }), shownQuery || text(), { final });
      } catch (e) {
        if (stale() || !local) return;
        onlinePending = false;
        onlineJob = null;
        render(local, shownQuery || text(), { final });
      } finally {
        clearTimeout(timeout);
        job.release();
      }
    }, delay);
  }

  /** Resolves when the pending online search has finished (or at once without one). */
  function onlineSettled() {
    return new Promise((resolve) => {
      if (onlineJob) onlineJob.waiters.push(resolve);
      else resolve();
    });
  }

  // ---------------------------------------------------------------- link look-up

  async function lookup(item, autoPick) {
    cancelLookup();
    const local = lastLocal || { items: [item] };
    const rest = Object.assign({}, local, { items: (local.items || []).filter((i) => i !== item) });
    const query = shownQuery || text();
    if (!onlineAllowed()) {
      onlinePending = false;
      render(rest, query, { final: true, status: offlineStatus() });
      return;
    }
    const dgen = dismissGen, igen = incomingGen;
    const job = { controller: new AbortController(), timedOut: false };
    lookupJob = job;
    onlinePending = true;
    const stale = () => lookupJob !== job || dismissGen !== dgen || incomingGen !== igen;
    const timeout = setTimeout(() => { job.timedOut = true; job.controller.abort(); }, LOOKUP_TIMEOUT);
    try {
      const answer = await S.resolve(item, { center: centre(), signal: job.controller.signal });
      if (stale()) return;
      lookupJob = null;
      onlinePending = false;
      const found = answer && Array.isArray(answer.items) ? answer.items : [];
      if (!found.length) {
        render(rest, query, { final: true, status: 'search2.readFailed' });
        return;
      }
      lastLocal = { items: found, error: false, didYouMean: '' };
      render(lastLocal, query, { final: true });
      if (autoPick) pick(found[0]);
    } catch (e) {
      if (stale()) return;
      lookupJob = null;
      onlinePending = false;
      render(rest, query, { final: true, status: P.view.lookupStatus(e, job.timedOut) });
    } finally {
      clearTimeout(timeout);
    }
  }

  // ---------------------------------------------------------------- local search

  /**
   * Searches the box's text; resolves to the result it rendered, or null when the
   * answer came too late. `autoPick` makes a link look-up it starts pick its first item.
   */
  async function localSearch(query, final, autoPick) {
    const gen = ++searchGen;
    const dgen = dismissGen;
    let result;
    try {
      result = await S.suggest(query, centre(), { recent: P.readRecents(), finds: findsList(), final: !!final });
    } catch (e) {
      result = null;
    }
    if (!result || !Array.isArray(result.items)) result = { items: [], error: true, didYouMean: '' };
    if (gen !== searchGen || text() !== query || dgen !== dismissGen) return null;
    lastLocal = result;
    const first = result.items[0];
    if (first && first.type === 'resolve') {
      if (onlineAllowed()) {
        onlinePending = true;
        render(result, query, { final, status: 'search2.resolving' });
        lookup(first, autoPick);
      } else {
        lookup(first, false);
      }
      return result;
    }
    const online = onlineQuery(result, query);
    onlinePending = !!lookupJob || !!online;
    render(result, query, { final, status: onlinePending && !result.items.length ? 'search2.searching' : '' });
    if (online) scheduleOnline(online, final, result);
    return result;
  }

  // ---------------------------------------------------------------- editing

  function showClearButton() { clearBtn.hidden = input.value === ''; }

  function edit(immediate) {
    cancelWork();
    showClearButton();
    incomingGen++;
    const query = text();
    if (query) {
      if (recentsShown) { emptyPanel(); setOpen(false); }
      if (immediate) localSearch(query, false);
      else keyTimer = setTimeout(() => { keyTimer = null; localSearch(text(), false); }, KEY_DELAY);
      return;
    }
    searchGen++;
    onlinePending = false;
    P.pin.removePin();
    showRecents();
  }

  input.addEventListener('input', (e) => edit(e.inputType === 'insertFromPaste'));
  input.addEventListener('paste', (e) => {
    // Long pasted text is cut where the box stops reading.
    const pasted = e.clipboardData && e.clipboardData.getData('text');
    if (typeof pasted !== 'string' || pasted.length <= P.MAX_TEXT) return;
    e.preventDefault();
    const start = input.selectionStart || 0, end = input.selectionEnd || 0;
    input.value = (input.value.slice(0, start) + pasted + input.value.slice(end)).slice(0, P.MAX_TEXT);
    edit(true);
  });

  clearBtn.addEventListener('click', () => {
    input.value = '';
    clearBtn.hidden = true;
    P.pin.removePin();
    input.focus();
    edit(true);
  });

  pasteBtn.addEventListener('click', async () => {
    let pasted;
    try { pasted = await navigator.clipboard.readText(); } catch (e) { pasted = ''; }
    input.focus();
    pasted = typeof pasted === 'string' ? pasted.trim() : '';
    if (!pasted) {
      const toast = CV().toast;
      if (typeof toast === 'function') toast(() => t('search2.nothingToPaste'));
      return;
    }
    input.value = pasted.slice(0, P.MAX_TEXT);
    edit(true);
  });

  // ---------------------------------------------------------------- picking

  function pick(item) {
    if (!item) return;
    if (item.type === 'notice') {
      if (item.url) window.open(item.url, '_blank', 'noopener');
      return;
    }
    if (item.type === 'resolve') {
      if (onlineAllowed()) lookup(item, true);
      else render(lastLocal || { items: [] }, shownQuery || text(), { final: true, status: offlineStatus() });
      return;
    }
    const cv = CV();
    if (item.type === 'find' && cv.finds && typeof cv.finds.show === 'function') {
      try { cv.finds.show(item.id); } catch (e) { /* the find list shows its own failure */ }
    }
    input.value = String(item.value || item.title || '');
    showClearButton();
    close();
    input.blur();
    const map = cv.map;
    if (map) try {
      const zoom = Number.isFinite(item.zoom) ? item.zoom : map.getZoom();
      map.flyTo({ center: [item.lon, item.lat], zoom, essential: true });
      P.pin.placePin(item);
      // The keys then move and zoom the map the user came to see.
      const canvas = map.getCanvas && map.getCanvas();
      if (canvas && typeof canvas.focus === 'function') canvas.focus({ preventScroll: true });
    } catch (e) {
      console.warn('search: could not move the map', e);
    }
    P.saveRecent(item);
    try { if (typeof cv.placePicked === 'function') cv.placePicked(item.short); } catch (e) { /* counted elsewhere */ }
  }

  // ---------------------------------------------------------------- keyboard and Enter

  input.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      if (!shown.length) return;
      e.preventDefault();
      if (!isOpen()) setOpen(true);
      const n = shown.length;
      if (e.key === 'ArrowDown') select(selection < 0 || selection >= n - 1 ? 0 : selection + 1);
      else select(selection <= 0 ? n - 1 : selection - 1);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      if (isOpen()) {
        close();
      } else {
        cancelWork();
        input.value = '';
        clearBtn.hidden = true;
      }
    }
  });

  const usable = (item) => !!item && item.type !== 'resolve' && item.type !== 'notice';

  async function enter() {
    clearTimeout(keyTimer);
    keyTimer = null;
    const query = text();
    if (!query) return;
    if (selection >= 0 && shown[selection]) { pick(shown[selection]); return; }
    if (!recentsShown && shownQuery === query && usable(shown[0])) { pick(shown[0]); return; }
    const dgen = dismissGen;
    const result = await localSearch(query, true, true);
    if (!result || text() !== query || dgen !== dismissGen) return;
    const first = result.items[0];
    if (first && first.type === 'resolve') return; // the look-up picks its first place
    if (first && first.type !== 'notice') { pick(first); return; }
    const deadline = performance.now() + ENTER_WAIT;
    while (onlinePending && performance.now() < deadline) {
      await Promise.race([onlineSettled(), sleep(deadline - performance.now())]);
      await sleep(50);
    }
    if (dgen !== dismissGen || text() !== query) return;
    if (!recentsShown && shownQuery === query && usable(shown[0])) pick(shown[0]);
  }

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    enter();
  });

  // ---------------------------------------------------------------- focus and blur

  input.addEventListener('focus', () => {
    if (typeof S.warm === 'function') { try { S.warm(); } catch (e) { /* warmed on use */ } }
    const query = text();
    if (query && isOpen() && shownQuery === query) return; // the list already answers it
    if (query) localSearch(query, false);
    else showRecents();
  });

  let blurTimer = null;
  function closeUnlessInside() {
    clearTimeout(blurTimer);
    blurTimer = setTimeout(() => {
      if (!form.contains(document.activeElement) && (isOpen() || onlinePending || keyTimer)) close();
    }, 150);
  }
  input.addEventListener('blur', closeUnlessInside);
  form.addEventListener('focusout', closeUnlessInside);

  function watchMap() {
    const map = CV().map;
    if (!map || typeof map.on !== 'function') return;
    const press = () => { if (isOpen() || document.activeElement === input) dismiss(); };
    ['mousedown', 'touchstart', 'dragstart'].forEach((name) => map.on(name, press));
  }
  watchMap();

  // ---------------------------------------------------------------- incoming text

  function styleLoaded() {
    try { return !CV().map || CV().map.isStyleLoaded() !== false; } catch (e) { return true; }
  }

  async function incoming(value) {
    const query = P.incomingText(value);
    if (!query) return;
    input.value = query;
    showClearButton();
    const igen = ++incomingGen;
    for (let i = 0; i < 50 && !styleLoaded(); i++) await sleep(200);
    if (igen !== incomingGen || text() !== query) return;
    const result = await localSearch(query, true, true);
    if (!result || igen !== incomingGen || text() !== query) return;
    const items = result.items;
    const first = items[0];
    if (first && first.type === 'resolve') return; // the look-up picks its first place
    const single = items.length === 1 && ['grid', 'postcode', 'place', 'heritage', 'find'].includes(first.type);
    if (first && (first.type === 'link' || first.type === 'coords' || single)) { pick(first); return; }
    input.focus();
    if (!isOpen() && (shown.length || msg.textContent)) setOpen(true);
  }

  // ---------------------------------------------------------------- online switch

  const onlineBox = byId('searchOnline');
  if (onlineBox) {
    onlineBox.checked = storedOnline();
    onlineBox.addEventListener('change', () => {
      try { localStorage.setItem(ONLINE_KEY, onlineBox.checked ? '1' : '0'); } catch (e) { /* kept for this page only */ }
      if (onlineBox.checked) return;
      cancelOnline();
      cancelLookup();
      onlinePending = false;
      if (isOpen() && shownQuery && lastLocal) render(lastLocal, shownQuery, {});
    });
  }

  // ---------------------------------------------------------------- language change

  window.addEventListener('cv-languagechange', () => {
    label();
    if (isOpen() && lastRender) {
      const { result, query, opts } = lastRender;
      render(result, query, opts);
    }
  });

  // ---------------------------------------------------------------- published members

  const cv = window.CV = window.CV || {};
  cv.search = Object.assign(cv.search || {}, {
    incoming,
    dismiss,
    spotLink: P.pin.spotLink,
    shareSpot: P.pin.shareSpot
  });
  S.dismiss = dismiss;

  try {
    const start = P.startupText(window.location);
    if (start) incoming(start);
  } catch (e) { /* an address the page can't read searches nothing */ }
})();
