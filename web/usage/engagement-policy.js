// Visit bookkeeping of the engagement record (CVEngagementPolicy), as pure functions: each
// takes a record and returns a new one or a decision, and touches nothing else.
(() => {
  'use strict';

  const MAX_DAYS = 4;
  const DAY_MS = 86400000;

  /** The local date of a time as year-month-day without leading zeros (2026-3-5). */
  function dayText(now) {
    const d = new Date(now);
    return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
  }

  /** A page session's identifier: the time, "-", and a random fraction. */
  function sessionId(now) {
    return `${now}-${Math.random()}`;
  }

  function recordedDays(record) {
    const days = record && Array.isArray(record.days) ? record.days.filter((d) => typeof d === 'string') : [];
    return days.filter((d, i) => days.indexOf(d) === i).slice(0, MAX_DAYS);
  }

  /** The record with today among its first four days and the first session set. */
  function visit(record, now, session) {
    const out = Object.assign({}, record);
    const days = recordedDays(record);
    const today = dayText(now);
    if (days.indexOf(today) < 0 && days.length < MAX_DAYS) days.push(today);
    out.days = days;
    if (!out.firstSession) out.firstSession = session;
    return out;
  }

  /**
   * Whether a store-review request may be made now: on the second or third recorded day,
   * outside the first session, not yet for this version, a day after the last error.
   */
  function eligible(record, now, version, session) {
    const at = recordedDays(record).indexOf(dayText(now));
    if (at !== 1 && at !== 2) return false;
    if (!record || record.firstSession === session) return false;
    if (Array.isArray(record.prompted) && record.prompted.indexOf(version) >= 0) return false;
    return !(typeof record.lastError === 'number' && now - record.lastError < DAY_MS);
  }

  window.CVEngagementPolicy = Object.freeze({ visit, eligible, dayText, sessionId });
})();
