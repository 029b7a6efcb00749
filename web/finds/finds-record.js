// The find record: its id, the checks a stored record must pass to be shown, the form's
// field rules, photo keys, list order and the location helpers. No DOM and no storage here.
(() => {
  'use strict';

  const { parts } = CVUtil.module('CVFinds');

  const MAX_PHOTOS = 4;
  const TITLE_MAX = 120;
  const PERM_MAX = 300;
  const FRESH_MS = 120000;

  const round6 = (n) => Math.round(n * 1e6) / 1e6;

  /** "f", the creation time in base 36 and three random base-36 characters. */
  function newId(now = Date.now()) {
    let tail = '';
    for (let i = 0; i < 3; i++) tail += Math.floor(Math.random() * 36).toString(36);
    return `f${now.toString(36)}${tail}`;
  }

  /** A stored record is shown only with a text id, finite coordinates and a text time. */
  function usable(r) {
    return !!r && typeof r === 'object' && typeof r.id === 'string' && typeof r.t === 'string' &&
      typeof r.lon === 'number' && Number.isFinite(r.lon) && typeof r.lat === 'number' && Number.isFinite(r.lat);
  }

  /** The photo keys a stored record names (valid or not), so that its files are never swept. */
  function photoKeysOf(r) {
    return r && Array.isArray(r.photos) ? r.photos.filter((k) => typeof k === 'string') : [];
  }

  /** A usable record with its optional fields made safe to show (texts as texts, a list of keys). */
  function shown(r) {
    const text = (v) => (typeof v === 'string' ? v : '');
    return {
      ...r,
      type: r.type === 'site' ? 'site' : 'find',
      title: text(r.title),
      grid: text(r.grid),
      perm: text(r.perm),
      notes: text(r.notes),
      src: ['gps', 'map', 'pin'].includes(r.src) ? r.src : 'map',
      acc: typeof r.acc === 'number' && Number.isFinite(r.acc) ? r.acc : null,
      depth: Number.isInteger(r.depth) ? r.depth : null,
      photos: photoKeysOf(r).slice(0, MAX_PHOTOS),
      created: text(r.created),
    };
  }

  /** List order: newest find time first (as text), ties by the newest first save. */
  function byNewest(a, b) {
    if (a.t !== b.t) return a.t < b.t ? 1 : -1;
    if (a.created !== b.created) return a.created < b.created ? 1 : -1;
    return 0;
  }

  const pad = (n) => String(n).padStart(2, '0');

  /** A time as the form's local "YYYY-MM-DDTHH:MM". */
  function localWhen(date) {
    return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
  }

  /** The form's local date and time as an ISO UTC text, or null when it is no real minute. */
  function parseWhen(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(String(text || '').trim());
    if (!m) return null;
    const [y, mo, d, h, mi] = m.slice(1).map(Number);
    const date = new Date(y, mo - 1, d, h, mi);
    if (Number.isNaN(date.getTime()) || date.getFullYear() !== y || date.getMonth() !== mo - 1 ||
        date.getDate() !== d || date.getHours() !== h || date.getMinutes() !== mi) return null;
    return date.toISOString();
  }

  /** The depth field: null when empty, a whole number 0–1000, or undefined when invalid. */
  function parseDepth(text) {
    const s = String(text ?? '').trim();
    if (s === '') return null;
    if (!/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(s)) return undefined;
    const n = Number(s);
    return Number.isInteger(n) && n >= 0 && n <= 1000 ? n : undefined;
  }

  /** Ten-figure OS grid reference, or "" outside Great Britain. */
  function gridOf(lon, lat) {
    const grid = window.OSGrid;
    if (!grid) return '';
    try {
      const en = grid.fromLonLat(lon, lat);
      return en ? grid.format(en.e, en.n, 10) || '' : '';
    } catch (e) {
      return '';
    }
  }

  /** Keys for new photos: the record id, "-" and the lowest numbers no old or kept photo uses. */
  function allocateKeys(id, usedKeys, count) {
    const used = new Set(usedKeys);
    const keys = [];
    for (let n = 1; keys.length < count; n++) {
      const key = `${id}-${n}`;
      if (!used.has(key)) { keys.push(key); used.add(key); }
    }
    return keys;
  }

  /** The record to store from a checked form. */
  function buildRecord({ id, type, fields, location, photos, existing, now = new Date() }) {
    const stamp = now.toISOString();
    return {
      id,
      type: type === 'site' ? 'site' : 'find',
      title: fields.title.trim().slice(0, TITLE_MAX),
      t: fields.t,
      lon: round6(location.lon),
      lat: round6(location.lat),
      acc: location.src === 'gps' && typeof location.acc === 'number' && Number.isFinite(location.acc)
        ? Math.round(location.acc) : null,
      src: location.src,
      grid: gridOf(location.lon, location.lat),
      depth: fields.depth,
      perm: fields.perm.trim().slice(0, PERM_MAX),
      notes: fields.notes.trim(),
      photos: photos.slice(0, MAX_PHOTOS),
      created: existing && typeof existing.created === 'string' && existing.created ? existing.created : stamp,
      updated: stamp,
      v: 1,
    };
  }

  /** The last fix of the locate control while it is fresh (2 minutes) and finite, else null. */
  function freshFix(fix, now = Date.now()) {
    if (!fix || !Number.isFinite(fix.lon) || !Number.isFinite(fix.lat)) return null;
    if (!Number.isFinite(fix.t) || now - fix.t > FRESH_MS || now < fix.t - FRESH_MS) return null;
    return fix;
  }

  /** The monument note's distance: whole tens of metres, at least 10. */
  const monumentDistance = (d) => Math.max(10, 10 * Math.round(d / 10));

  Object.assign(parts, {
    MAX_PHOTOS, TITLE_MAX, PERM_MAX, FRESH_MS,
    newId, usable, shown, photoKeysOf, byNewest, localWhen, parseWhen, parseDepth, gridOf, allocateKeys,
    buildRecord, freshFix, monumentDistance,
  });
})();
