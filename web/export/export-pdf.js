// The finds log as an A4 PDF: a cover, then one page (or more) a record with its details
// and photo thumbnails, a footer on every page. Here the texts and photos are made ready;
// pdf-worker.js lays the pages out with jsPDF, loaded on first use, off the page's thread.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVPinExport');

  const WRITER_URL = 'vendor/jspdf.umd.min.js';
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

  // The steps' times, for the benchmark and for diagnosis; answers the step's end.
  function timed(name, start) {
    const end = performance.now();
    try { performance.measure(name, { start, end }); } catch (e) { /* no user timing here */ }
    return end;
  }

  // ---- laying out: in a worker, so a long log never holds the page ----------------------

  const LAYOUT_URL = 'export/pdf-worker.js';
  let layoutLoading = null;
  function loadLayout() {
    if (window.CVPdfLayout) return Promise.resolve(window.CVPdfLayout);
    if (!layoutLoading) {
      layoutLoading = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = LAYOUT_URL;
        script.onload = () => (window.CVPdfLayout ? resolve(window.CVPdfLayout) : reject(new Error('PDF library missing')));
        script.onerror = () => { script.remove(); reject(new Error('PDF library missing')); };
        document.head.appendChild(script);
      }).catch((e) => { layoutLoading = null; throw e; });
    }
    return layoutLoading;
  }

  const BATCH = 50;

  // The worker lays out each batch of records while the page makes the next ready; it
  // answers the finished file as a Blob. A failure there stops the page's part too.
  function inWorker(head, progress) {
    const worker = new Worker(LAYOUT_URL);
    let failure = null;
    let settle = null;
    const answer = new Promise((resolve, reject) => { settle = { resolve, reject }; });
    answer.catch(() => {});
    const end = (error, blob) => {
      worker.terminate();
      if (error) { failure = error; settle.reject(error); } else settle.resolve(blob);
    };
    worker.onmessage = (e) => {
      if (e.data.progress) progress(...e.data.progress);
      else if (e.data.done) end(null, e.data.done);
      else end(new Error(e.data.failed || 'PDF failed'));
    };
    worker.onerror = (e) => { e.preventDefault(); end(new Error('PDF library missing')); };
    worker.postMessage({ start: head, writerUrl: new URL(WRITER_URL, window.location.href).href });
    return {
      add(records, transfer) {
        if (failure) throw failure;
        worker.postMessage({ records }, transfer);
      },
      finish() {
        if (failure) return Promise.reject(failure);
        worker.postMessage({ end: true });
        return answer;
      },
      abort: () => worker.terminate(),
    };
  }

  // Where the page has no workers (or a test page), the same layout runs here.
  function onPage(head, progress) {
    const records = [];
    return {
      add: (batch) => { records.push(...batch); },
      abort: () => {},
      async finish() {
        const [JsPDF, layout] = await Promise.all([loadWriter(), loadLayout()]);
        return new Blob([layout.layout({ ...head, records }, JsPDF, progress)], { type: 'application/pdf' });
      },
    };
  }

  /**
   * The PDF of the records as a Blob. `tr` is a translator snapshot (t, number, date, time),
   * `readFile(key)` a stored file or null, `progress(n, count)` is told before each record.
   */
  async function pdf(records, { tr, readFile = async () => null, progress = () => {}, now = new Date(), worker = typeof Worker === 'function' }) {
    const started = performance.now();
    const list = parts.oldestFirst(records);
    const L = parts.latin;
    // One formatter each for the whole log: making one a record costs more than the record.
    const formatter = (options, fallback) => {
      try {
        const f = new Intl.DateTimeFormat(tr.lang || undefined, options);
        return (v) => { const d = new Date(v); return Number.isNaN(d.getTime()) ? String(v) : f.format(d); };
      } catch (e) { return (v) => fallback(v, options); }
    };
    const longDate = formatter({ day: 'numeric', month: 'long', year: 'numeric' }, tr.date);
    const clock = formatter({ hour: '2-digit', minute: '2-digit' }, tr.time);
    let range = null;
    if (list.length) {
      const from = longDate(list[0].t), to = longDate(list[list.length - 1].t);
      range = from === to ? from : tr.t('pdf.range', { from, to });
    }
    const data = {
      lang: tr.lang || 'en-GB',
      title: L(tr.t('pdf.title')),
      range: range && L(range),
      count: L(tr.t('finds.countFinds', { count: list.length })),
      generated: L(tr.t('pdf.generated', { date: `${longDate(now)}, ${clock(now)}` })),
      cover: L(tr.t('pdf.cover')),
      footer: L(tr.t('pdf.footer')),
      page: L(tr.t('pdf.page')),
      total: list.length,
    };
    const out = worker ? inWorker(data, progress) : onPage(data, progress);
    let batch = [], transfer = [];
    let slice = Date.now();
    try {
      for (let n = 0; n < list.length; n++) {
        const r = list[n];
        if (Date.now() - slice > SLICE_MS) { await parts.breathe(); slice = Date.now(); }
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
        ].map(([label, value]) => [L(tr.t(label)), L(String(value).replace(/\r\n?/g, '\n'))]);
        const photos = (await photosOf(r, readFile)).map((p) => ({ bytes: p.bytes.buffer, width: p.width, height: p.height }));
        photos.forEach((p) => transfer.push(p.bytes));
        batch.push({
          findOf: L(tr.t('pdf.findOf', { n: n + 1, count: list.length })),
          title: L(r.title || ''),
          continued: L(tr.t('pdf.continued', { title: r.title || '' })),
          rows,
          photos,
        });
        if (batch.length === BATCH) { out.add(batch, transfer); batch = []; transfer = []; }
      }
      if (batch.length) out.add(batch, transfer);
    } catch (e) {
      out.abort();
      throw e;
    }
    const prepared = timed('cv-export-pdf-prepare', started);
    const blob = await out.finish();
    timed('cv-export-pdf-layout', prepared);
    return blob;
  }

  Object.assign(parts, { pdf, jpegSize, loadWriter });
})();
