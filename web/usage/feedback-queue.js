// The feedback queue: reports wait on the device until the service accepts them, so a
// message written offline is never lost. Each report keeps its own random id, sent as the
// Idempotency-Key header: a report whose answer never came (the program was closed or
// killed mid-request) is sent again with the same key, and the service keeps it once.
// Failures back off from 30 s doubling to an hour, or longer when the service asks; a
// refused report (400, 413, 415) stays on the device and is never sent again.
(() => {
  'use strict';

  const { parts } = CVUtil.module('CVFeedback');

  const QUEUE = 'cv.feedbackQueue';
  const MAX_QUEUED = 20;
  const REFUSED = [400, 413, 415];
  const FIRST_DELAY_MS = 30000;
  const MAX_DELAY_MS = 3600000;

  const config = window.CORVANE || {};
  const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

  /** The queued entries; throws when storage cannot be read. Damaged content reads as empty. */
  function readQueueStrict() {
    const text = window.localStorage.getItem(QUEUE);
    let list;
    try { list = JSON.parse(text || '[]'); } catch (e) { return []; }
    return Array.isArray(list) ? list.filter((e) => isObject(e) && typeof e.id === 'string' && isObject(e.payload)) : [];
  }
  function readQueue() {
    try { return readQueueStrict(); } catch (e) { return []; }
  }
  function writeQueue(list) {
    window.localStorage.setItem(QUEUE, JSON.stringify(list));
  }

  function uuid() {
    if (window.crypto && typeof window.crypto.randomUUID === 'function') return window.crypto.randomUUID();
    const b = window.crypto.getRandomValues(new Uint8Array(16));
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    const hex = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
    return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
  }

  /**
   * Queues a payload: "queued" with the entry's id, "madeRoom" when the oldest refused report
   * (one that will never be sent) gave way for it, or "full" when 20 deliverable reports wait.
   * Throws when storage fails.
   */
  function enqueue(payload) {
    const list = readQueueStrict();
    let made = false;
    if (list.length >= MAX_QUEUED) {
      const refused = list.findIndex((e) => e.rejected === true);
      if (refused < 0) return { outcome: 'full' };
      list.splice(refused, 1);
      made = true;
    }
    const id = uuid();
    list.push({ id, payload, nextAttempt: 0 });
    writeQueue(list);
    return { outcome: made ? 'madeRoom' : 'queued', id };
  }

  function delayFor(attempts, retryAfterMs) {
    const backoff = Math.min(MAX_DELAY_MS, FIRST_DELAY_MS * 2 ** Math.min(attempts - 1, 7));
    return Math.max(Number(retryAfterMs) || 0, backoff);
  }

  const count = (name) => {
    const beacon = CVUtil.later('CVBeacon');
    if (beacon) beacon.count(name);
  };

  const canSend = () => {
    const api = CVUtil.later('CVApi');
    return navigator.onLine !== false && config.production === true && !!api && api.on();
  };

  async function sendQueue() {
    if (!canSend()) return;
    const api = CVUtil.later('CVApi');
    for (const entry of readQueue()) {
      if (entry.rejected === true || Number(entry.nextAttempt) > Date.now()) continue;
      let answer;
      try {
        answer = await api.postFeedback(entry.payload, { key: entry.id });
      } catch (e) {
        answer = null; // no answer: the network, the time-out
      }
      // Entries added or changed meanwhile survive: the queue is read again.
      const list = readQueue();
      const at = list.findIndex((e) => e.id === entry.id);
      if (at < 0) continue;
      if (answer && answer.ok) {
        list.splice(at, 1);
        writeQueue(list);
        count('fb_sent');
        continue;
      }
      const attempts = (Number(list[at].attempts) || 0) + 1;
      const status = answer ? answer.status : 0;
      list[at] = Object.assign({}, list[at], {
        attempts,
        rejected: REFUSED.indexOf(status) >= 0,
        nextAttempt: Date.now() + delayFor(attempts, answer ? answer.retryAfterMs : 0),
      });
      writeQueue(list);
      return;
    }
  }

  let flushing = null;
  /** Sends what is due in the queue; a call while a flush runs joins it. */
  function flush() {
    if (!flushing) {
      flushing = sendQueue().catch((e) => { console.warn('feedback queue:', e); }).finally(() => { flushing = null; });
    }
    return flushing;
  }

  /** The queued entry with this id, or null. */
  const entryById = (id) => readQueue().find((e) => e.id === id) || null;

  Object.assign(parts, { readQueue, enqueue, flush, entryById, delayFor, MAX_QUEUED });
})();
