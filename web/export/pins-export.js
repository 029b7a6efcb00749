// Exporting the finds log: runs one export at a time per kind with its button showing
// progress, in the language of the moment, and saves the file as a download. Publishes
// CVPinExport: `text` (GPX or KML of given records) and `run` (an export from a button).
(() => {
  'use strict';
  const { t } = window.CVUtil;
  const { record, parts } = window.CVUtil.module('CVPinExport');

  const KINDS = {
    csv: { type: 'text/csv', label: 'finds.csv' },
    gpx: { type: 'application/gpx+xml', label: 'finds.gpx' },
    kml: { type: 'application/vnd.google-earth.kml+xml', label: 'finds.kml' },
    pdf: { type: 'application/pdf', label: 'finds.pdf' },
  };
  const RELEASE_MS = 60000;
  const running = new Set();

  // ---- where the records and photos come from ------------------------------------------

  // The finds log's own database (object stores "finds" and "files").
  function openFinds() {
    return new Promise((resolve) => {
      if (!window.indexedDB) { resolve(null); return; }
      let request;
      try { request = indexedDB.open('cv-finds'); } catch (e) { resolve(null); return; }
      request.onsuccess = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains('finds') || !db.objectStoreNames.contains('files')) { db.close(); resolve(null); return; }
        resolve(db);
      };
      // Opening must never create the database: that is the finds log's to do.
      request.onupgradeneeded = () => { request.transaction.abort(); };
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
  }

  function read(db, store, method, key) {
    return new Promise((resolve, reject) => {
      const tx = db.transaction(store, 'readonly');
      const req = key === undefined ? tx.objectStore(store)[method]() : tx.objectStore(store)[method](key);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error || new Error('storage error'));
    });
  }

  /**
   * The records to export and a reader of their photo files. The finds log's loaded list
   * says which records there are; their full fields and photos come from its database
   * when it has them (a memory-only log gives what its list holds).
   */
  async function defaultSource() {
    const finds = window.CV && window.CV.finds;
    const listed = finds ? (typeof finds.list === 'function' ? finds.list() : finds.list) : null;
    const db = await openFinds();
    const stored = new Map();
    if (db) {
      try { (await read(db, 'finds', 'getAll')).forEach((r) => { if (r && typeof r.id === 'string') stored.set(r.id, r); }); } catch (e) { /* the list alone */ }
    }
    const records = Array.isArray(listed) ? listed.map((r) => stored.get(r && r.id) || r) : [...stored.values()];
    const readFile = async (key) => {
      if (!db) return null;
      try { return (await read(db, 'files', 'get', key)) || null; } catch (e) { return null; }
    };
    return { records, readFile, done: () => { if (db) db.close(); } };
  }

  // ---- saving --------------------------------------------------------------------------

  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.hidden = true;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), RELEASE_MS);
  }

  function toast(message) {
    const f = window.CV && window.CV.toast;
    if (typeof f === 'function') f(message);
  }

  /**
   * Runs one export. `button` (optional) shows its progress; `source` (optional) gives
   * { records, readFile }, else the finds log's own. Answers the file name, or null.
   */
  async function run(kind, { button = null, source = null } = {}) {
    const what = KINDS[kind];
    if (!what || running.has(kind)) return null;
    const label = (key, params) => { if (button) button.textContent = t(key, params); };
    running.add(kind);
    if (button) button.disabled = true;
    let from = null;
    try {
      from = source || await defaultSource();
      const records = parts.oldestFirst(from.records || []);
      if (!records.length) {
        if (kind === 'gpx' || kind === 'kml') toast(() => t('finds.saveFirst'));
        return null;
      }
      const tr = window.CVI18n.snapshot();
      label(kind === 'pdf' ? 'finds.makingPdf' : 'finds.exporting');
      let body;
      if (kind === 'csv') body = await parts.csv(records);
      else if (kind === 'pdf') {
        body = await parts.pdf(records, {
          tr, readFile: from.readFile || (async () => null),
          progress: (n, count) => label('finds.pdfProgress', { n, count }),
        });
      } else body = await parts.textInTurns(kind, records);
      const name = `${parts.fileStem()}.${kind}`;
      download(body instanceof Blob ? body : new Blob([body], { type: what.type }), name);
      return name;
    } catch (e) {
      console.warn('finds: export failed', e);
      toast(() => t('finds.exportFailed'));
      return null;
    } finally {
      if (from && from.done) from.done();
      running.delete(kind);
      if (button) {
        button.disabled = false;
        button.textContent = t(what.label);
      }
    }
  }

  /** Makes a button run an export of `kind` when pressed. */
  function attach(button, kind) {
    if (!button || !KINDS[kind] || button.dataset.cvExport) return;
    button.dataset.cvExport = kind;
    button.addEventListener('click', () => { run(kind, { button }); });
  }

  // The finds dialog's export buttons (marked by their label keys) run the exports; PDF and
  // CSV wait for a saved record. Looked for whenever the finds log changes or the page is ready.
  function attachDialog() {
    const dialog = document.getElementById('finds');
    if (!dialog) return;
    const finds = window.CV && window.CV.finds;
    const saved = !!(finds && (typeof finds.hasSaved === 'function' ? finds.hasSaved() : finds.hasSaved));
    Object.keys(KINDS).forEach((kind) => {
      const button = dialog.querySelector(`button[data-i18n="${KINDS[kind].label}"]`);
      if (!button) return;
      attach(button, kind);
      if ((kind === 'pdf' || kind === 'csv') && !running.has(kind)) button.disabled = !saved;
    });
  }
  window.addEventListener('cv-finds-change', attachDialog);
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', attachDialog);
  else setTimeout(attachDialog, 0);

  Object.assign(record, { run, attach, kinds: Object.keys(KINDS) });
})();
