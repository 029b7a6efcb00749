// The finds log PDF laid out with jsPDF, off the page's thread: the page sends the texts
// (translated and made Latin already) and the photo thumbnails; this lays out the A4 pages
// and answers the file's bytes. Also loadable as a page script where workers are missing.
(function (root) {
  'use strict';

  const TOP = 20, BOTTOM = 279, LEFT = 16, VALUE_X = 62, TEXT_W = 178, VALUE_W = 132;
  const INK = 20;

  // The texts arrive in Latin letters only, so the writer's Arabic shaping and right-to-left
  // reordering of every text would change nothing; they cost a tenth of a long log's time.
  function withoutScriptShaping(JsPDF) {
    const events = JsPDF.API && JsPDF.API.events;
    if (!Array.isArray(events)) return;
    for (let i = events.length - 1; i >= 0; i--) {
      const [topic, fn] = events[i];
      const shaping = (topic === 'preProcessText' && fn === JsPDF.API.processArabic)
        || (topic === 'postProcessText' && /doBidiReorder/.test(String(fn)));
      if (shaping) events.splice(i, 1);
    }
  }

  // The writer finds a page by its object number by walking every page, once per page as it
  // writes the file: with thousands of pages that walk is most of the writing. A table answers
  // the same, rebuilt whenever the page count has changed.
  function withPageTable(doc) {
    const internal = doc.internal;
    const walk = internal.getPageInfoByObjId;
    if (typeof walk !== 'function' || typeof internal.getPageInfo !== 'function') return;
    let table = new Map(), pages = -1;
    internal.getPageInfoByObjId = function (objId) {
      const count = doc.getNumberOfPages();
      if (count !== pages) {
        table = new Map();
        for (let i = 1; i <= count; i++) { const info = internal.getPageInfo(i); table.set(info.objId, info); }
        pages = count;
      }
      return table.get(objId) || walk.call(this, objId);
    };
  }

  /**
   * A PDF being written from prepared `data` (its texts; `total` records to come):
   * `add(records)` lays out the next records, `end()` answers the file's bytes (an
   * ArrayBuffer). `progress(n, count)` is told before each record.
   */
  function writer(data, JsPDF, progress) {
    let format = null;
    try { format = new Intl.NumberFormat(data.lang); } catch (e) { /* plain digits */ }
    const number = (n) => (format ? format.format(n) : String(n));
    const fill = (template, params) => template.replace(/\{(\w+)\}/g, (whole, name) => (name in params ? number(params[name]) : whole));
    withoutScriptShaping(JsPDF);
    // Page texts are left unpacked: packing them takes half the writing time of a long log
    // and would save a few per cent of a file that is mostly photos.
    const doc = new JsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4', compress: false });
    withPageTable(doc);
    doc.setProperties({ title: data.title, creator: 'Corvane Maps' });
    const text = (s, x, y, size, grey = INK, bold = false, options) => {
      doc.setFont('helvetica', bold ? 'bold' : 'normal');
      doc.setFontSize(size);
      doc.setTextColor(grey);
      doc.text(s, x, y, options);
    };
    const wrap = (s, size, width, bold = false) => {
      doc.setFont('helvetica', bold ? 'bold' : 'normal');
      doc.setFontSize(size);
      return doc.splitTextToSize(s, width);
    };

    // Cover.
    text(data.title, LEFT, 70, 32, INK, true);
    if (data.range) text(data.range, LEFT, 86, 14);
    text(data.count, LEFT, 95, 14);
    text(data.generated, LEFT, 104, 11, 90);
    doc.setFont('helvetica', 'bold');
    doc.setFontSize(16);
    doc.setTextColor(138, 79, 42);
    doc.text('Corvane Maps', LEFT, 245);
    wrap(data.cover, 10, TEXT_W).forEach((line, i) => text(line, LEFT, 253 + i * 4.6, 10, 90));

    const total = Number.isFinite(data.total) ? data.total : (data.records || []).length;
    let done = 0;
    const addOne = (r) => {
      const n = done++;
      progress(n + 1, total);
      doc.addPage();
      let y = TOP;
      const room = (h) => {
        if (y + h <= BOTTOM) return;
        doc.addPage();
        y = TOP;
        text(r.continued, LEFT, y, 10, 110);
        y += 8;
      };
      text(r.findOf, LEFT, y, 10, 110);
      y += 9;
      wrap(r.title, 18, TEXT_W, true).forEach((line) => { room(7.5); text(line, LEFT, y, 18, INK, true); y += 7.5; });
      y += 3;
      r.rows.forEach(([label, value]) => {
        const lines = value.split('\n').flatMap((part) => {
          const wrapped = wrap(part, 11, VALUE_W);
          return wrapped.length ? wrapped : [' '];
        });
        lines.forEach((line, i) => {
          room(6);
          if (i === 0) text(label, LEFT, y, 9.5, 110);
          text(line === '' ? ' ' : line, VALUE_X, y, 11);
          y += 5.6;
        });
        y += 1.6;
      });
      if (r.photos.length) y += 3;
      for (let i = 0; i < r.photos.length; i += 2) {
        room(64);
        r.photos.slice(i, i + 2).forEach((p, j) => {
          const k = Math.min(86 / p.width, 64 / p.height);
          const w = p.width * k, h = p.height * k;
          doc.addImage(new Uint8Array(p.bytes), 'JPEG', (j ? 108 : LEFT) + (86 - w) / 2, y, w, h);
        });
        y += 69;
      }
    };

    const end = () => {
      const pages = doc.getNumberOfPages();
      for (let i = 1; i <= pages; i++) {
        doc.setPage(i);
        text(data.footer, LEFT, 288, 8.5, 120);
        text(fill(data.page, { n: i, count: pages }), 194, 288, 8.5, 120, false, { align: 'right' });
      }
      return doc.output('arraybuffer');
    };
    return { add: (records) => records.forEach(addOne), end };
  }

  /** The PDF bytes (an ArrayBuffer) of prepared `data` with all its records. */
  function layout(data, JsPDF, progress) {
    const pdf = writer(data, JsPDF, progress);
    pdf.add(data.records || []);
    return pdf.end();
  }

  root.CVPdfLayout = Object.freeze({ layout, writer });

  // As a worker: load the writer next to the page's copy, then answer each request.
  if (typeof root.importScripts === 'function' && typeof root.document === 'undefined') {
    // Messages: { start: texts, writerUrl }, then { records } as they are made ready (laid
    // out while the page prepares the next), then { end: true }; the answer is the file.
    let pdf = null, failed = false;
    root.onmessage = (event) => {
      if (failed) return;
      try {
        const message = event.data;
        if (message.start) {
          if (!root.jspdf) root.importScripts(message.writerUrl);
          pdf = writer(message.start, root.jspdf.jsPDF, (n, count) => { if (n === 1 || n % 25 === 0 || n === count) root.postMessage({ progress: [n, count] }); });
        } else if (message.records) {
          pdf.add(message.records);
        } else if (message.end) {
          const bytes = pdf.end();
          pdf = null;
          // Made into a file here, so the page is handed the file without copying it.
          root.postMessage({ done: new Blob([bytes], { type: 'application/pdf' }) });
        }
      } catch (e) {
        failed = true;
        root.postMessage({ failed: String(e && e.message || e) });
      }
    };
  }
})(self);
