// Feedback (CVFeedback): the footer link and its dialog, the rare prompt, the measure of calm
// map use the prompt waits for, and the queue's delivery. Reports need the service API: a
// build that names none shows neither the link nor the prompt and sends nothing.
//
// The prompt may appear only within a minute of a moment worth asking in (the start, the
// page coming back into view, a saved find), only on a still, untouched, unobstructed map,
// and only under the rules of CVFeedbackRules.
(() => {
  'use strict';

  const { record, parts } = CVUtil.module('CVFeedback');
  const rules = window.CVFeedbackRules;

  const STATE = 'cv.feedback';
  const WINDOW_MS = 60000;
  const CALM_MS = 2500;
  const ERROR_QUIET_MS = 60000;
  const TICK_MS = 10000;
  const MAX_TICK_MS = 15000;
  const EVALUATE_MS = 500;
  // The panels, sheets and notices the prompt must not cover (the US notice among them).
  const BUSY_IDS = ['info', 'finds', 'shareSheet', 'printSheet', 'smAlert', 'offProg', 'offPick', 'feedback', 'srch-pop',
    'usNotice'];

  const config = window.CORVANE || {};
  const version = typeof config.version === 'string' && config.version ? config.version : '0';
  const api = CVUtil.later('CVApi');
  const enabled = !!api && api.on();

  const count = (name) => {
    const beacon = CVUtil.later('CVBeacon');
    if (beacon) beacon.count(name);
  };

  // -- the prompt state: kept in memory when storage fails, and then the prompt stays away

  let state = {};
  let writable = true;
  try {
    const parsed = JSON.parse(window.localStorage.getItem(STATE) || '{}');
    state = parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch (e) {
    state = {};
  }
  function storeState(next) {
    state = next;
    try {
      window.localStorage.setItem(STATE, JSON.stringify(state));
      writable = true;
    } catch (e) {
      writable = false;
    }
    return writable;
  }

  // -- what is going on in the page

  function shown(node) {
    if (!node || node.hidden || node.closest('[hidden]')) return false;
    if (node.tagName === 'DIALOG' && !node.open) return false;
    return typeof node.checkVisibility === 'function' ? node.checkVisibility() : true;
  }

  function busy() {
    if (BUSY_IDS.some((id) => shown(document.getElementById(id)))) return true;
    if (Array.prototype.some.call(document.querySelectorAll('.maplibregl-popup'), shown)) return true;
    const sheet = document.getElementById('sheet');
    return !!sheet && !sheet.classList.contains('min');
  }

  let calmSince = Date.now();
  let errorAt = -Infinity;
  let moving = false;
  let mapReady = false;

  function context() {
    const now = Date.now();
    let onboarding = true;
    try { onboarding = window.localStorage.getItem('cv.rules') !== '2'; } catch (e) { /* unknown: still onboarding */ }
    return {
      now,
      version,
      online: navigator.onLine !== false,
      visible: document.visibilityState !== 'hidden',
      calm: now - calmSince >= CALM_MS,
      mapReady,
      moving,
      navigating: !!document.querySelector('.maplibregl-ctrl-geolocate-active'),
      onboarding,
      error: now - errorAt < ERROR_QUIET_MS || !!document.querySelector('#toast.show'),
      busy: busy(),
    };
  }

  // -- the prompt window: open for a minute after a moment worth asking in

  let windowUntil = 0;
  const openWindow = () => { windowUntil = Date.now() + WINDOW_MS; };
  const closeWindow = () => { windowUntil = 0; };

  function findSaved() {
    if (state.findSaved !== true) storeState(Object.assign({}, state, { findSaved: true }));
  }

  function evaluate() {
    if (state.findSaved !== true) {
      const finds = window.CV && window.CV.finds;
      if (finds && typeof finds.hasSaved === 'function') {
        const answer = finds.hasSaved();
        if (answer === true) findSaved();
        else if (answer && typeof answer.then === 'function') answer.then((yes) => { if (yes === true) findSaved(); }, () => {});
      }
    }
    const ctx = context();
    if (parts.promptShowing() && (!ctx.online || !ctx.visible || !ctx.calm || ctx.moving || ctx.navigating ||
        ctx.onboarding || ctx.error || ctx.busy)) {
      parts.hidePrompt();
    }
    if (!writable || Date.now() >= windowUntil || parts.promptShowing() || !rules.eligible(state, ctx)) return;
    if (!storeState(rules.shown(state, ctx.now))) return;
    closeWindow();
    parts.showPrompt();
    count('fb_prompt_shown');
  }

  // Changes of the page arrive in bursts (a moving map restyles its canvas): one look a burst.
  let pending = false;
  function evaluateSoon() {
    if (pending) return;
    pending = true;
    Promise.resolve().then(() => { pending = false; evaluate(); });
  }

  // -- use measurement

  let lastTick = Date.now();
  function tick() {
    const now = Date.now();
    const elapsed = Math.min(Math.max(now - lastTick, 0), MAX_TICK_MS);
    lastTick = now;
    if (document.visibilityState === 'hidden') return;
    const next = Object.assign({}, state, { lastActive: now });
    if (mapReady && !busy() && !parts.promptShowing()) next.mapMs = (Number(state.mapMs) || 0) + elapsed;
    storeState(next);
    parts.flush();
  }

  function quieten() {
    closeWindow();
    parts.hidePrompt();
  }

  function failure() {
    errorAt = Date.now();
    quieten();
  }

  function attachMap() {
    const map = window.CV && window.CV.map;
    if (!map || typeof map.on !== 'function') return;
    if (typeof map.loaded === 'function' && map.loaded()) mapReady = true;
    map.once('load', () => { mapReady = true; });
    map.on('movestart', () => {
      moving = true;
      calmSince = Date.now();
      parts.hidePrompt();
    });
    map.on('moveend', () => {
      moving = false;
      calmSince = Date.now();
    });
    map.on('error', (event) => {
      const e = event && event.error;
      if (!(e && (e.name === 'AbortError' || /abort/i.test(String(e.message || ''))))) failure();
    });
  }

  function touched(event) {
    const target = event.target;
    const inside = (root) => root && target instanceof Node && root.contains(target);
    if (inside(parts.promptRoot()) || inside(parts.dialogRoot())) return;
    calmSince = Date.now();
    parts.hidePrompt();
  }

  function addFooterLink() {
    const footer = document.querySelector('#sheet .foot-links') || document.querySelector('#sheet .foot');
    if (!footer || document.getElementById('lnkFeedback')) return;
    const link = document.createElement('button');
    link.id = 'lnkFeedback';
    link.type = 'button';
    link.className = 'fb-link';
    link.setAttribute('data-i18n', 'desktop.feedback');
    link.textContent = CVUtil.t('desktop.feedback');
    link.addEventListener('click', open);
    footer.prepend(link);
  }

  // -- the record

  /** Opens the feedback dialog. */
  function open() {
    if (!enabled) return false;
    parts.hidePrompt();
    closeWindow();
    storeState(rules.feedbackOpened(state));
    return parts.openDialog();
  }

  function notNow() {
    storeState(rules.respond(state, 'later', version));
    parts.hidePrompt();
    count('fb_dismissed');
  }

  function answered() {
    storeState(rules.respond(state, 'sent', version));
  }

  Object.assign(parts, { notNow, answered });
  Object.assign(record, {
    open,
    close: () => { parts.closeDialog(); },
    flush: () => (enabled ? parts.flush() : Promise.resolve()),
  });

  function start() {
    storeState(rules.startSession(state, Date.now()));
    parts.build();
    addFooterLink();
    attachMap();

    ['pointerdown', 'keydown', 'wheel', 'touchstart'].forEach((type) => {
      document.addEventListener(type, touched, { capture: true, passive: true });
    });
    window.addEventListener('error', (event) => { if (event && event.message) failure(); });
    window.addEventListener('unhandledrejection', (event) => {
      const reason = event && event.reason;
      if (!(reason && reason.name === 'AbortError')) failure();
    });
    window.addEventListener('offline', quieten);
    window.addEventListener('online', () => { parts.flush(); });
    window.addEventListener('cv:find-saved', () => {
      findSaved();
      openWindow();
    });
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') {
        tick();
        quieten();
        return;
      }
      storeState(rules.startSession(state, Date.now()));
      lastTick = Date.now();
      openWindow();
      parts.flush();
    });

    new MutationObserver(evaluateSoon).observe(document.documentElement, {
      subtree: true, attributes: true, attributeFilter: ['hidden', 'class'],
    });
    setInterval(evaluate, EVALUATE_MS);
    setInterval(tick, TICK_MS);

    // The version is known from the configuration at start.
    openWindow();
    parts.flush();
  }

  if (enabled) start();
})();
