// The finds log as CSV for spreadsheets: UTF-8 with a byte-order mark (so spreadsheets
// pick the right encoding), CRLF lines, and texts that could run as formulas defused.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVPinExport');

  const HEADER = ['id', 'date', 'title', 'lat', 'lon', 'grid_ref', 'accuracy_m', 'source', 'depth_cm', 'permission', 'notes', 'type'];
  const FORMULA_START = /^[=+\-@\t\r]/;
  const NEEDS_QUOTES = /[",\r\n]/;

  // A text that a spreadsheet would read as a formula gets an apostrophe in front.
  function cell(value) {
    if (value === undefined || value === null) return '';
    let text = typeof value === 'number' ? String(value) : String(value);
    if (typeof value === 'string' && FORMULA_START.test(text)) text = `'${text}`;
    return NEEDS_QUOTES.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
  }

  const number6 = (n) => Number(Number(n).toFixed(6));
  const source = (s) => (s === 'gps' || s === 'pin' ? s : 'map_centre');
  const orEmpty = (v) => (v === undefined || v === null ? '' : v);

  function row(r) {
    return [r.id, parts.localStamp(r.t), orEmpty(r.title), number6(r.lat), number6(r.lon), orEmpty(r.grid),
      Number.isFinite(r.acc) ? r.acc : '', source(r.src), Number.isFinite(r.depth) ? r.depth : '', orEmpty(r.perm),
      orEmpty(r.notes), parts.typeOf(r)].map(cell).join(',');
  }

  /** The CSV text (byte-order mark first) of the records, oldest first. */
  async function csv(records) {
    const lines = [HEADER.join(',')];
    await parts.inTurns(parts.oldestFirst(records), (r) => lines.push(row(r)));
    return `\ufeff${lines.join('\r\n')}\r\n`;
  }

  Object.assign(parts, { csv });
})();
