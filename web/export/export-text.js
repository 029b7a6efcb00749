// export/: the finds log as files (CSV, GPX, KML, PDF). Here what every format shares:
// the records in file order, the file names, local times with their UTC offset, the
// description line of GPX and KML, and the Latin-only text the PDF's standard fonts can draw.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVPinExport');

  const pad = (n, w = 2) => String(Math.abs(Math.trunc(n))).padStart(w, '0');

  /** Loaded records, oldest first (the list shows newest first: by `t`, then `created`). */
  function oldestFirst(records) {
    const list = Array.from(records || []).filter((r) => r && typeof r.id === 'string' &&
      Number.isFinite(r.lon) && Number.isFinite(r.lat) && typeof r.t === 'string');
    const text = (v) => (typeof v === 'string' ? v : '');
    list.sort((a, b) => (a.t < b.t ? 1 : a.t > b.t ? -1 : text(a.created) < text(b.created) ? 1 : text(a.created) > text(b.created) ? -1 : 0));
    return list.reverse();
  }

  /** "corvane-finds-YYYY-MM-DD" for the local date of `now`. */
  function fileStem(now = new Date()) {
    return `corvane-finds-${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  }

  /** Local date and time with the zone's offset: 2026-06-01T14:05:00+01:00. */
  function localStamp(iso) {
    const d = new Date(iso);
    if (Number.isNaN(d.getTime())) return String(iso);
    const offset = -d.getTimezoneOffset();
    const sign = offset >= 0 ? '+' : '-';
    return `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}` +
      `${sign}${pad(Math.floor(Math.abs(offset) / 60))}:${pad(Math.abs(offset) % 60)}`;
  }

  const typeOf = (r) => (r.type === 'site' ? 'site' : 'find');

  /** Notes, grid reference, time and type, the empty ones left out, one a line. */
  function description(r) {
    return [r.notes, r.grid, r.t, `Type: ${typeOf(r)}`].filter((v) => typeof v === 'string' && v !== '').join('\n');
  }

  // Latin sanitiser: what the PDF's standard fonts (WinAnsi) can draw, the rest made Latin or "?".
  const CP1252_EXTRAS = new Set('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ');
  const LATIN_FORMS = { ł: 'l', Ł: 'L', đ: 'd', Đ: 'D', ı: 'i', ħ: 'h', Ħ: 'H', ŧ: 't', Ŧ: 'T' };
  const drawable = (c) => {
    const code = c.codePointAt(0);
    return c === '\n' || (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff) || CP1252_EXTRAS.has(c);
  };
  function latin(text) {
    let out = '';
    for (const c of String(text === undefined || text === null ? '' : text)) {
      if (c === '\t') out += ' ';
      else if (drawable(c)) out += c;
      else if (LATIN_FORMS[c]) out += LATIN_FORMS[c];
      else {
        const bare = c.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
        out += bare && [...bare].every(drawable) ? bare : '?';
      }
    }
    return out;
  }

  // Gives the page a turn between slices, so a long export never holds the map still.
  const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));
  const SLICE_MS = 30;

  /** Calls `each` for every item, a slice of about 30 ms at a time. */
  async function inTurns(items, each) {
    let slice = Date.now();
    for (let i = 0; i < items.length; i++) {
      each(items[i], i);
      if (Date.now() - slice > SLICE_MS) { await breathe(); slice = Date.now(); }
    }
  }

  Object.assign(parts, { oldestFirst, fileStem, localStamp, typeOf, description, latin, breathe, inTurns });
})();
