// The engagement record (CVEngagement): the days the program was used, the first session,
// the last failure, and the one notice shown on the desktop, "Explore responsibly in the US",
// the first time the map comes to rest over the contiguous United States (where there is no
// protected-site layer). A notice that cannot show because another dialog is open waits for
// it to close; one that is due survives a restart until it is acknowledged.
(() => {
  'use strict';

  const STORE = 'cv.engagement';
  const NOTICE_ID = 'usNotice';
  const policy = window.CVEngagementPolicy;
  const t = (key) => (window.CVI18n ? window.CVI18n.t(key) : key);
  const later = (name) => (window.CVUtil ? window.CVUtil.later(name) : window[name] || null);

  const session = policy.sessionId(Date.now());

  function readRecord() {
    try {
      const parsed = JSON.parse(window.localStorage.getItem(STORE) || '{}');
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
    } catch (e) {
      return {};
    }
  }
  // A record that cannot be written lives on in memory for this page.
  let record = readRecord();
  function save() {
    try { window.localStorage.setItem(STORE, JSON.stringify(record)); } catch (e) { /* kept in memory */ }
  }

  function visit() {
    record = policy.visit(record, Date.now(), session);
    save();
  }

  /** Remembers a failure (its time only). */
  function error() {
    record.lastError = Date.now();
    save();
  }

  /** The first relief reveal; one the user brought about counts as a visit. */
  function reveal(own) {
    record.firstReveal = true;
    if (own) visit(); else save();
  }

  /** A success (a reveal, a saved find, a saved area reopened) counts as a visit. */
  function success() {
    visit();
  }

  // -- the notice

  let open = null; // { element, returnTo }

  function visibleModal() {
    return Array.prototype.some.call(document.querySelectorAll('[aria-modal="true"]'), (el) => {
      if (el.hidden || el.closest('[hidden]')) return false;
      if (el.tagName === 'DIALOG' && !el.open) return false;
      return typeof el.checkVisibility === 'function' ? el.checkVisibility() : true;
    });
  }

  function translate() {
    if (!open) return;
    open.element.querySelector('h2').textContent = t('engagement.usTitle');
    open.element.querySelector('p').textContent = t('engagement.usText');
    open.element.querySelector('button').textContent = t('engagement.understood');
  }

  function acknowledge() {
    if (!open) return;
    const { element, returnTo } = open;
    open = null;
    document.removeEventListener('keydown', onKey, true);
    record.usNotice = true;
    record.usPending = false;
    save();
    element.remove();
    if (returnTo && typeof returnTo.focus === 'function' && document.contains(returnTo)) returnTo.focus();
  }

  // Keys are taken at the document while the notice is open: it covers the whole window.
  function onKey(event) {
    if (!open) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      acknowledge();
    } else if (event.key === 'Tab') {
      // Focus stays among the notice's buttons.
      const buttons = Array.from(open.element.querySelectorAll('button'));
      const at = buttons.indexOf(document.activeElement);
      const next = event.shiftKey ? (at <= 0 ? buttons.length - 1 : at - 1) : (at + 1) % buttons.length;
      event.preventDefault();
      buttons[next].focus();
    }
  }

  function show() {
    if (open || visibleModal() || !document.body) return false;
    const element = document.createElement('div');
    element.id = NOTICE_ID;
    element.className = 'cv-notice';
    element.setAttribute('role', 'dialog');
    element.setAttribute('aria-modal', 'true');
    element.setAttribute('aria-labelledby', 'usNoticeTitle');
    const card = document.createElement('div');
    card.className = 'cv-notice-card';
    const title = document.createElement('h2');
    title.id = 'usNoticeTitle';
    const text = document.createElement('p');
    const button = document.createElement('button');
    button.type = 'button';
    button.addEventListener('click', acknowledge);
    card.append(title, text, button);
    element.append(card);
    document.addEventListener('keydown', onKey, true);
    open = { element, returnTo: document.activeElement };
    translate();
    document.body.append(element);
    button.focus();
    return true;
  }

  const due = () => record.usPending === true && record.usNotice !== true;

  /** Called with the map centre when the map comes to rest: true when it showed the notice now. */
  function usAt(lng, lat) {
    if (record.usNotice === true) return false;
    const inside = later('inUSLower48');
    if (typeof inside !== 'function' || !inside(lng, lat)) return false;
    record.usPending = true;
    save();
    return show();
  }

  /** Closes an open notice as Escape would; true when one was open. */
  function back() {
    if (!open) return false;
    acknowledge();
    return true;
  }

  // A notice refused while another dialog was open shows once the page around it changes.
  function watch() {
    const observer = new MutationObserver(() => { if (!open && due()) show(); });
    observer.observe(document.documentElement, { childList: true, subtree: true, attributes: true, attributeFilter: ['hidden'] });
  }

  window.addEventListener('cv-languagechange', translate);
  window.addEventListener('error', (event) => { if (event && event.message) error(); });
  window.addEventListener('unhandledrejection', (event) => {
    const reason = event && event.reason;
    if (!(reason && reason.name === 'AbortError')) error();
  });
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') visit(); });
  visit();
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch, { once: true });
  else watch();

  window.CVEngagement = Object.freeze({ usAt, reveal, success, error, back });
})();
