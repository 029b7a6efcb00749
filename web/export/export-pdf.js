// The finds log as an A4 PDF: a cover, then one page (or more) a record with its details
// and photo thumbnails, a footer on every page. Written with jsPDF, loaded on first use.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVPinExport');

  const WRITER_URL = 'vendor/jspdf.umd.min.js';
  const TOP = 20, BOTTOM = 279, LEFT = 16, VALUE_X = 62, TEXT_W = 178, VALUE_W = 132;
  const INK = 20;
  const SLICE_MS = 40;

  let loading = null;
  /** jsPDF's constructor; a failed load is tried again by the next export. */
  function loadWriter() {
    if (window.jspdf && window.jspdf.jsPDF) return Promise.resolve(window.jspdf.jsPDF);
    if (!loading) {
      loading = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = WRITER_URL;
        script.onload = () => (window.jspdf && window.jspdf.jsPDF ? resolve(window.jspdf.jsPDF) : reject(new Error('PDF library missing')));
        script.onerror = () => { script.remove(); reject(new Error('PDF library missing')); };
        document.head.appendChild(script);
      }).catch((e) => { loading = null; throw e; });
    }
    return loading;
  }

  // Width and height from a JPEG's frame header, without decoding it.
  function jpegSize(bytes) {
    if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
    let i = 2;
    while (i + 9 < bytes.length) {
      if (bytes[i] !== 0xff) { i++; continue; }
      const marker = bytes[i + 1];
      if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { i += 2; continue; }
      const length = (bytes[i + 2] << 8) | bytes[i + 3];
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
        const height = (bytes[i + 5] << 8) | bytes[i + 6], width = (bytes[i + 7] << 8) | bytes[i + 8];
        return width > 0 && height > 0 ? { width, height } : null;
      }
      i += 2 + length;
    }
    return null;
  }

  // A stored image made small enough for the page: at most 1200 px on the longer side, JPEG.
  async function rescaled(blob) {
    const bitmap = await createImageBitmap(blob);
    try {
      const k = Math.min(1, 1200 / Math.max(bitmap.width, bitmap.height));
      const w = Math.max(1, Math.round(bitmap.width * k)), h = Math.max(1, Math.round(bitmap.height * k));
      const canvas = Object.assign(document.createElement('canvas'), { width: w, height: h });
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, w, h);
      ctx.drawImage(bitmap, 0, 0, w, h);
      const out = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.72));
      if (!out) throw new Error('encode failed');
      return out;
    } finally {
      if (bitmap.close) bitmap.close();
    }
  }

  // The record's photos ready for the page: the stored thumbnail (already a small JPEG),
  // else the full image scaled down; a photo that cannot be read is left out.
  async function photosOf(r, readFile) {
    const out = [];
    for (const key of Array.isArray(r.photos) ? r.photos.slice(0, 4) : []) {
      try {
        let blob = await readFile(`thumbs/${key}`);
        let bytes = blob ? new Uint8Array(await blob.arrayBuffer()) : null;
        let size = bytes && jpegSize(bytes);
        if (!size) {
          blob = await readFile(`photos/${key}`);
          if (!blob) continue;
          bytes = new Uint8Array(await (await rescaled(blob)).arrayBuffer());
          size = jpegSize(bytes);
        }
        if (size) out.push({ bytes, ...size });
      } catch (e) { /* this photo is left out */ }
    }
    return out;
  }

  /**
   * The PDF of the records as a Blob. `tr` is a translator snapshot (t, number, date, time),
   * `readFile(key)` a stored file or null, `progress(n, count)` is told before each record.
   */
  async function pdf(records, { tr, readFile = async () => null, progress = () => {}, now = new Date() }) {
    const JsPDF = await loadWriter();
    const list = parts.oldestFirst(records);
    const L = parts.latin;
    const doc = new JsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4', compress: true });
    doc.setProperties({ title: L(tr.t('pdf.title')), creator: 'Corvane Maps' });
    const longDate = (v) => tr.date(v, { day: 'numeric', month: 'long', year: 'numeric' });
    const clock = (v) => tr.time(v, { hour: '2-digit', minute: '2-digit' });
    const text = (s, x, y, size, grey = INK, bold = false, options) => {
      doc.setFont('helvetica', bold ? 'bold' : 'normal');
      doc.setFontSize(size);
      doc.setTextColor(grey);
      doc.text(L(s), x, y, options);
    };
    const wrap = (s, size, width, bold = false) => {
      doc.setFont('helvetica', bold ? 'bold' : 'normal');
      doc.setFontSize(size);
      return doc.splitTextToSize(L(s), width);
    };

    // Cover.
    text(tr.t('pdf.title'), LEFT, 70, 32, INK, true);
    if (list.length) {
      const from = longDate(list[0].t), to = longDate(list[list.length - 1].t);
      text(from === to ? from : tr.t('pdf.range', { from, to }), LEFT, 86, 14);
    }
    text(tr.t('finds.countFinds', { count: list.length }), LEFT, 95, 14);
    text(tr.t('pdf.generated', { date: `${longDate(now)}, ${clock(now)}` }), LEFT, 104, 11, 90);
    doc.setFont('helvetica', 'bold');
    doc.setFontSize(16);
    doc.setTextColor(138, 79, 42);
    doc.text('Corvane Maps', LEFT, 245);
    wrap(tr.t('pdf.cover'), 10, TEXT_W).forEach((line, i) => text(line, LEFT, 253 + i * 4.6, 10, 90));

    let slice = Date.now();
    for (let n = 0; n < list.length; n++) {
      const r = list[n];
      progress(n + 1, list.length);
      if (Date.now() - slice > SLICE_MS) { await parts.breathe(); slice = Date.now(); }
      doc.addPage();
      let y = TOP;
      const room = (h) => {
        if (y + h <= BOTTOM) return;
        doc.addPage();
        y = TOP;
        text(tr.t('pdf.continued', { title: r.title || '' }), LEFT, y, 10, 110);
        y += 8;
      };
      room(9);
      text(tr.t('pdf.findOf', { n: n + 1, count: list.length }), LEFT, y, 10, 110);
      y += 9;
      wrap(r.title || '', 18, TEXT_W, true).forEach((line) => { room(7.5); text(line, LEFT, y, 18, INK, true); y += 7.5; });
      y += 3;
      const when = new Date(r.t);
      const acc = Number.isFinite(r.acc) ? tr.t('unit.m', { n: r.acc }) : null;
      const from = r.src === 'pin' ? tr.t('finds.srcPin') : r.src === 'gps' ? (acc ? tr.t('finds.srcGpsAcc', { acc }) : tr.t('finds.srcGps')) : tr.t('finds.srcMap');
      const rows = [
        ['pdf.type', tr.t(r.type === 'site' ? 'finds.typeSite' : 'finds.typeFind')],
        ['pdf.when', `${longDate(when)}, ${clock(when)}`],
        ['pdf.grid', r.grid || tr.t('pdf.outsideGb')],
        ['pdf.latLon', `${Number(r.lat).toFixed(5)}, ${Number(r.lon).toFixed(5)}`],
        ['pdf.from', from],
        ['pdf.depth', Number.isFinite(r.depth) ? tr.t('pdf.depthCm', { n: r.depth }) : tr.t('pdf.notRecorded')],
        ['pdf.perm', r.perm || tr.t('pdf.notRecorded')],
        ['pdf.notes', r.notes || tr.t('pdf.none')],
      ];
      for (const [label, value] of rows) {
        const lines = String(value).split(/\r?\n/).flatMap((part) => {
          const wrapped = wrap(part, 11, VALUE_W);
          return wrapped.length ? wrapped : [' '];
        });
        lines.forEach((line, i) => {
          room(6);
          if (i === 0) text(tr.t(label), LEFT, y, 9.5, 110);
          text(line === '' ? ' ' : line, VALUE_X, y, 11);
          y += 5.6;
        });
        y += 1.6;
      }
      const photos = await photosOf(r, readFile);
      if (photos.length) y += 3;
      for (let i = 0; i < photos.length; i += 2) {
        room(64);
        photos.slice(i, i + 2).forEach((p, j) => {
          const k = Math.min(86 / p.width, 64 / p.height);
          const w = p.width * k, h = p.height * k;
          doc.addImage(p.bytes, 'JPEG', (j ? 108 : LEFT) + (86 - w) / 2, y, w, h);
        });
        y += 69;
      }
    }

    const pages = doc.getNumberOfPages();
    for (let i = 1; i <= pages; i++) {
      doc.setPage(i);
      text(tr.t('pdf.footer'), LEFT, 288, 8.5, 120);
      text(tr.t('pdf.page', { n: i, count: pages }), 194, 288, 8.5, 120, false, { align: 'right' });
    }
    await parts.breathe();
    return new Blob([doc.output('arraybuffer')], { type: 'application/pdf' });
  }

  Object.assign(parts, { pdf, jpegSize, loadWriter });
})();
