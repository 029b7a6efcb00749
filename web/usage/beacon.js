// Usage counts (CVBeacon): anonymous daily counts of a fixed list of events, kept in the
// page's storage and reported to the service API one day at a time. A report holds the day,
// the version, the platform and the day's counts, and nothing else: no place, no text, no
// identifier. Switching counting off deletes every stored count at once.
//
// A report is settled before it leaves: the counts it carries are taken off the stored day
// first and handed back only when the service answers with a failure or cannot be reached.
// A program killed while a report is on its way therefore never sends those counts again;
// the price is that counts whose report dies with the program are not sent at all.
(() => {
  'use strict';

  const NAMES = Object.freeze(['open', 'open_day', 'new', 'return_d1', 'return_d7', 'search', 'share_ok',
    'share_cancel', 'share_fail', 'offline_save_ok', 'offline_save_fail', 'offline_mb', 'find_added',
    'alert_shown', 'gps_error', 'js_error', 'fb_prompt_shown', 'fb_sent', 'fb_dismissed', 'fb_review_requested']);
  const ALLOWED = new Set(NAMES);
  const CAP = 1000;
  const DAY_MS = 86400000;
  const FLUSH_DELAY_MS = 5000;

  const STORE = 'cv.counts';
  const OFF = 'cv.countsOff';
  const FIRST_DAY = 'cv.firstDay';
  const SEEN_DAY = 'cv.seenDay';
  const RETURNED = 'cv.returned';

  const config = window.CORVANE || {};
  const later = (name) => (window.CVUtil ? window.CVUtil.later(name) : window[name] || null);

  // -- storage: every access may throw (storage switched off, quota, private mode)

  const storage = () => window.localStorage;
  function read(key) {
    try { return storage().getItem(key); } catch (e) { return null; }
  }
  function write(key, value) {
    try { storage().setItem(key, value); return true; } catch (e) { return false; }
  }
  function remove(key) {
    try { storage().removeItem(key); } catch (e) { /* nothing stored to keep */ }
  }

  const isDayKey = (key) => /^\d{4}-\d{2}-\d{2}$/.test(key);
  const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

  // Only allowed names with whole counts from 1 to the cap survive a read, so nothing else
  // can ever reach a report, whatever the stored text holds.
  function cleanCounts(counts) {
    const out = {};
    if (!isObject(counts)) return out;
    Object.keys(counts).forEach((name) => {
      const n = counts[name];
      if (ALLOWED.has(name) && Number.isInteger(n) && n > 0) out[name] = Math.min(n, CAP);
    });
    return out;
  }

  /** The counter store as { day: { c } }; unreadable content reads as empty. */
  function readStore() {
    let parsed;
    try { parsed = JSON.parse(read(STORE) || '{}'); } catch (e) { return {}; }
    return isObject(parsed) ? parsed : {};
  }
  function writeStore(store) {
    return write(STORE, JSON.stringify(store));
  }

  // Days are written oldest first, so the store reads in the order they began.
  function sortedStore(store) {
    const out = {};
    Object.keys(store).filter(isDayKey).sort().forEach((day) => { out[day] = store[day]; });
    return out;
  }

  const pad = (n) => String(n).padStart(2, '0');
  function dayKey(date) {
    const d = date || new Date();
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  }

  // -- on and off

  // Set when counting is switched off, or when storage cannot be read: then counting stays
  // off for the page's lifetime rather than counting into a store it cannot trust.
  let offFlag = false;
  function off() {
    if (offFlag) return true;
    try {
      if (storage().getItem(OFF) === '1') return true;
    } catch (e) {
      offFlag = true;
      return true;
    }
    return false;
  }

  // Reports go out only from a production build that names a service API.
  const api = () => later('CVApi');
  function reporting() {
    const client = api();
    return config.production === true && !!client && client.on();
  }

  function tellEngagement() {
    const engagement = later('CVEngagement');
    if (engagement && typeof engagement.error === 'function') {
      try { engagement.error(); } catch (e) { /* its failure is its own */ }
    }
  }

  /** Adds `amount` (rounded) to today's count of an allowed event. */
  function count(name, amount) {
    if (/_fail$/.test(String(name)) || name === 'gps_error') tellEngagement();
    const value = amount === undefined ? 1 : Number(amount);
    if (off() || !ALLOWED.has(name) || !(value > 0)) return;
    // 0.3 megabytes round to nothing: no count is written.
    const add = Math.round(value);
    if (!add) return;
    const store = readStore();
    const today = dayKey();
    const day = isObject(store[today]) ? store[today] : (store[today] = { c: {} });
    const counts = day.c = cleanCounts(day.c);
    counts[name] = Math.min((counts[name] || 0) + add, CAP);
    writeStore(sortedStore(store));
  }

  /** Counts an uncaught error and tells the engagement record of a failure. */
  function error() {
    count('js_error');
    tellEngagement();
  }

  // -- reporting

  // Takes `sent` off a stored day (settling it); false when the store could not be written.
  function takeOff(day, sent) {
    const store = readStore();
    const entry = isObject(store[day]) ? store[day] : { c: {} };
    const counts = cleanCounts(entry.c);
    Object.keys(sent).forEach((name) => {
      const left = (counts[name] || 0) - sent[name];
      if (left > 0) counts[name] = left; else delete counts[name];
    });
    if (Object.keys(counts).length) store[day] = { c: counts }; else delete store[day];
    return writeStore(sortedStore(store));
  }

  // Hands a failed report's counts back to their day, beside any counted meanwhile.
  function handBack(day, sent) {
    if (off()) return;
    const store = readStore();
    const entry = isObject(store[day]) ? store[day] : { c: {} };
    const counts = cleanCounts(entry.c);
    Object.keys(sent).forEach((name) => { counts[name] = Math.min((counts[name] || 0) + sent[name], CAP); });
    store[day] = { c: counts };
    writeStore(sortedStore(store));
  }

  const version = () => (typeof config.version === 'string' && config.version ? config.version : '0');
  const platform = () => (config.platform === 'desktop' ? 'desktop' : 'web');

  async function report() {
    if (off() || !reporting()) return;
    const v = version();
    const p = platform();
    if (off()) return;
    for (const day of Object.keys(readStore()).filter(isDayKey).sort()) {
      if (off()) return;
      const store = readStore();
      if (!isObject(store[day])) continue;
      const c = cleanCounts(store[day].c);
      if (!Object.keys(c).length) {
        delete store[day];
        writeStore(sortedStore(store));
        continue;
      }
      // Settled first, so a report can never go out twice; unwritable storage sends nothing.
      if (!takeOff(day, c)) return;
      let status;
      try {
        status = await api().postCounts({ d: day, v, p, c });
      } catch (e) {
        // No answer: the rest wait for the next flush.
        handBack(day, c);
        return;
      }
      // A refused report (400) stays settled, so it is never sent again.
      if ((status >= 200 && status < 300) || status === 400) continue;
      handBack(day, c);
    }
  }

  let flushing = null;
  /** Sends the stored days now; a call while a flush runs joins it. */
  function flush() {
    if (!flushing) {
      flushing = report().catch((e) => { console.warn('usage counts:', e); }).finally(() => { flushing = null; });
    }
    return flushing;
  }

  // -- the switch

  const box = () => document.getElementById('countsOn');

  /** Switches counting on or off; off deletes every unsent count at once. */
  function setOn(on) {
    if (on) {
      offFlag = false;
      remove(OFF);
      // Storage that kept the key (or cannot be read) keeps counting off.
      if (off()) offFlag = true;
    } else {
      offFlag = true;
      write(OFF, '1');
      remove(STORE);
    }
    try { window.dispatchEvent(new Event(off() ? 'cv-counts-off' : 'cv-counts-on')); } catch (e) { /* listeners' own */ }
    const checkbox = box();
    if (checkbox) checkbox.checked = !off();
  }

  function bindSwitch() {
    const checkbox = box();
    if (checkbox) {
      checkbox.checked = !off();
      checkbox.addEventListener('change', () => { setOn(checkbox.checked); });
    }
    // Without a service to report to, the row says that nothing leaves the device.
    const sends = reporting();
    const note = document.getElementById('countsNote');
    const local = document.getElementById('countsLocal');
    if (note) note.hidden = !sends;
    if (local) local.hidden = sends;
  }

  // -- start of the page

  function start() {
    // An older layout kept an `e` member on each day.
    const store = readStore();
    let older = false;
    Object.keys(store).forEach((day) => {
      if (isObject(store[day]) && 'e' in store[day]) { delete store[day].e; older = true; }
    });
    if (older) writeStore(store);

    const today = dayKey();
    if (!read(FIRST_DAY)) {
      write(FIRST_DAY, today);
      count('new');
    }
    count('open');
    if (read(SEEN_DAY) !== today) {
      write(SEEN_DAY, today);
      count('open_day');
      const first = Date.parse(read(FIRST_DAY) || today);
      const days = Math.round((Date.parse(today) - first) / DAY_MS);
      const returned = read(RETURNED) || '';
      if (days === 1 && returned.indexOf('1') < 0) {
        count('return_d1');
        write(RETURNED, `${returned}1`);
      } else if (days >= 7 && days <= 13 && returned.indexOf('7') < 0) {
        count('return_d7');
        write(RETURNED, `${returned}7`);
      }
    }

    window.addEventListener('error', (event) => { if (event && event.message) error(); });
    window.addEventListener('unhandledrejection', (event) => {
      const reason = event && event.reason;
      if (!(reason && reason.name === 'AbortError')) error();
    });

    setTimeout(flush, FLUSH_DELAY_MS);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') flush();
    });

    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bindSwitch, { once: true });
    else bindSwitch();
  }

  window.CVBeacon = Object.freeze({ NAMES, count, error, flush, setOn, off });
  start();
})();
