// The finds log's exports read back by independent readers: CSV by a CSV parser, GPX and
// KML by an XML parser, the PDF by PDF.js; and the export run with its button and download.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { parse as parseCsv } from 'csv-parse/sync';
import { DOMParser } from '@xmldom/xmldom';
import { readFileSync } from 'node:fs';
import { loadPage, runScript } from '../page-env.js';

const require = createRequire(import.meta.url);
// The writer's classic-script build, run in the page as the page loads it.
const WRITER = readFileSync(require.resolve('jspdf/dist/jspdf.umd.min.js'), 'utf8');
const LANGS = ['i18n/en-GB.js', 'i18n/cy.js', 'i18n/fr.js', 'i18n/de.js', 'i18n/nl.js', 'i18n/es.js'];
const SCRIPTS = [...LANGS, 'export/strings-export.js', 'pins/strings-pins.js', 'i18n/i18n.js', 'export/export-text.js',
  'export/export-csv.js', 'export/export-xml.js', 'export/export-pdf.js', 'export/pins-export.js'];

const opened = [];
after(() => Promise.all(opened.map((w) => w.happyDOM.close())));

function page(seed) {
  const window = loadPage(SCRIPTS, {
    before(w) {
      runScript(w, { source: WRITER });
      // The test window's own Blob cannot take the writer's bytes (another realm's buffer); Node's can.
      w.Blob = globalThis.Blob;
      const toasts = [];
      w.CV = { toasts, toast: (m) => toasts.push(typeof m === 'function' ? m() : m) };
      if (seed) seed(w);
    },
  });
  opened.push(window);
  return { window, X: window.CVPinExport, parts: window.CVUtil.module('CVPinExport').parts };
}

// A stand-in finds log, records as the finds log keeps them (newest first, as its list shows).
const RECORDS = [
  { id: 'f2', type: 'find', title: '=SUM(A1:A9) & <b>"coin"</b>', t: '2026-06-01T13:05:00.000Z', lon: -1.854321, lat: 51.428765,
    acc: 4, src: 'gps', grid: 'SU 10295 69964', depth: 12, perm: 'Yes, Mr O\'Brien', notes: 'Line one, with a comma\nLine "two" 🪙',
    photos: ['f2-1'], created: '2026-06-01T13:10:00.000Z', updated: '2026-06-01T13:10:00.000Z', v: 1 },
  { id: 'f1', type: 'site', title: 'Łódź ŵ \u0007bell ∑', t: '2026-05-30T09:00:00.000Z', lon: -0.5, lat: 49.25, acc: null, src: 'map',
    grid: '', depth: null, perm: '', notes: '', photos: [], created: '2026-05-30T09:01:00.000Z', updated: '2026-05-30T09:01:00.000Z', v: 1 },
];

test('CSV: spreadsheets get every field intact, formulas defused, local times with their offset', async (t) => {
  const { parts } = page();
  const zone = process.env.TZ;
  t.after(() => { process.env.TZ = zone; });
  process.env.TZ = 'UTC';
  const text = await parts.csv(RECORDS);
  assert.equal(text.charCodeAt(0), 0xfeff);
  assert.ok(text.endsWith('\r\n'));
  const rows = parseCsv(text.slice(1), { columns: true, relax_quotes: false });
  assert.equal(rows.length, 2);
  const [site, find] = rows;
  assert.equal(find.title, "'=SUM(A1:A9) & <b>\"coin\"</b>");
  assert.equal(find.notes, 'Line one, with a comma\nLine "two" 🪙');
  assert.equal(find.permission, 'Yes, Mr O\'Brien');
  assert.deepEqual([find.lat, find.lon, find.accuracy_m, find.source, find.depth_cm, find.type], ['51.428765', '-1.854321', '4', 'gps', '12', 'find']);
  assert.deepEqual([site.lon, site.source, site.depth_cm, site.grid_ref, site.type], ['-0.5', 'map_centre', '', '', 'site']);
  assert.equal(Object.keys(find).join(','), 'id,date,title,lat,lon,grid_ref,accuracy_m,source,depth_cm,permission,notes,type');
  // In UTC the offset reads +00:00.
  assert.equal(find.date, '2026-06-01T13:05:00+00:00');
  for (const [start, out] of [['+1', "'+1"], ['-x', "'-x"], ['@a', "'@a"], ['\tz', "'\tz"], ['a=b', 'a=b']]) {
    const one = parseCsv((await parts.csv([{ ...RECORDS[1], title: start }])).slice(1), { columns: true })[0];
    assert.equal(one.title, out);
  }
});

test('a find at 14:05 local time one hour ahead of UTC reads 14:05:00+01:00', (t) => {
  const { parts } = page();
  const zone = process.env.TZ;
  t.after(() => { process.env.TZ = zone; });
  process.env.TZ = 'Europe/London';
  assert.equal(parts.localStamp('2026-06-01T13:05:00.000Z'), '2026-06-01T14:05:00+01:00');
  process.env.TZ = 'America/New_York';
  assert.equal(parts.localStamp('2026-01-10T13:05:00.000Z'), '2026-01-10T08:05:00-05:00');
  process.env.TZ = 'UTC';
  assert.equal(parts.localStamp('2026-06-01T13:05:00.000Z'), '2026-06-01T13:05:00+00:00');
});

function xmlOf(text) {
  const errors = [];
  const doc = new DOMParser({ onError: (level, msg) => { if (level !== 'warning') errors.push(msg); } }).parseFromString(text, 'text/xml');
  assert.deepEqual(errors, []);
  return doc;
}

test('GPX 1.1 and KML 2.2 parse as XML with the same points, positions and names', async () => {
  const { X, parts } = page();
  for (const kind of ['gpx', 'kml']) assert.equal(await parts.textInTurns(kind, RECORDS), X.text(kind, RECORDS));
  const gpx = xmlOf(X.text('gpx', RECORDS));
  const root = gpx.documentElement;
  assert.deepEqual([root.nodeName, root.namespaceURI, root.getAttribute('version'), root.getAttribute('creator')],
    ['gpx', 'http://www.topografix.com/GPX/1/1', '1.1', 'Corvane Maps']);
  const wpts = Array.from(root.getElementsByTagName('wpt'));
  assert.deepEqual(wpts.map((w) => [Number(w.getAttribute('lat')).toFixed(6), Number(w.getAttribute('lon')).toFixed(6)]),
    [['49.250000', '-0.500000'], ['51.428765', '-1.854321']]);
  const names = wpts.map((w) => w.getElementsByTagName('name')[0].textContent);
  assert.deepEqual(names, ['Łódź ŵ bell ∑', '=SUM(A1:A9) & <b>"coin"</b>']);
  assert.deepEqual(Array.from(wpts[1].childNodes, (n) => n.nodeName), ['time', 'name', 'desc', 'type']);
  assert.equal(wpts[0].getElementsByTagName('desc')[0].textContent, '2026-05-30T09:00:00.000Z\nType: site');
  assert.equal(wpts[1].getElementsByTagName('desc')[0].textContent,
    'Line one, with a comma\nLine "two" 🪙\nSU 10295 69964\n2026-06-01T13:05:00.000Z\nType: find');
  assert.ok(X.text('gpx', RECORDS).includes('&amp; &lt;b&gt;&quot;coin&quot;&lt;/b&gt;'));

  const kml = xmlOf(X.text('kml', RECORDS));
  assert.equal(kml.documentElement.namespaceURI, 'http://www.opengis.net/kml/2.2');
  const marks = Array.from(kml.getElementsByTagName('Placemark'));
  assert.deepEqual(marks.map((m) => m.getElementsByTagName('coordinates')[0].textContent), ['-0.5,49.25', '-1.854321,51.428765']);
  assert.deepEqual(marks.map((m) => m.getElementsByTagName('name')[0].textContent), names);
  assert.deepEqual(marks.map((m) => m.getElementsByTagName('value')[0].textContent), ['site', 'find']);
  assert.ok(X.text('gpx', RECORDS).startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<gpx '));
});

test('the Latin text of the PDF', () => {
  const { parts } = page();
  assert.equal(parts.latin('Łódź ŵ café\tx ∑ – “q” 🪙'), 'Lódz w café x ? – “q” ?');
});

// A tiny real JPEG (8 × 4 px) made once, for the photo thumbnails.
const JPEG = Buffer.from('/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAAEAAgBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==', 'base64');

async function pdfText(blob) {
  const pdfjs = await import('pdfjs-dist/legacy/build/pdf.mjs');
  const doc = await pdfjs.getDocument({ data: new Uint8Array(await blob.arrayBuffer()), useSystemFonts: false }).promise;
  const pages = [];
  for (let i = 1; i <= doc.numPages; i++) {
    const content = await (await doc.getPage(i)).getTextContent();
    pages.push(content.items.map((item) => item.str).join(' '));
  }
  const images = (await (await doc.getPage(5)).getOperatorList()).fnArray.filter((op) => op === pdfjs.OPS.paintImageXObject).length;
  return { pages, images, info: (await doc.getMetadata()).info };
}

test('PDF: a cover, a page a record with its text and photo, long notes continued, footers', async () => {
  const { parts, window } = page();
  const long = { ...RECORDS[1], id: 'f0', t: '2026-05-01T09:00:00.000Z', title: 'Long one', notes: Array.from({ length: 60 }, (_, i) => `Line ${i + 1}`).join('\n') };
  const files = { 'thumbs/f2-1': new window.Blob([JPEG], { type: 'image/jpeg' }) };
  const seen = [];
  runScript(window, 'export/pdf-worker.js');
  const blob = await parts.pdf([...RECORDS, long], {
    worker: false, tr: window.CVI18n.snapshot(), readFile: async (k) => files[k] || null, progress: (n, c) => seen.push(`${n}/${c}`),
  });
  assert.deepEqual(seen, ['1/3', '2/3', '3/3']);
  const { pages, images, info } = await pdfText(blob);
  assert.equal(info.Title, 'Finds log');
  assert.equal(info.Creator, 'Corvane Maps');
  assert.match(pages[0], /Finds log/);
  assert.match(pages[0], /1 May 2026 to 1 June 2026/);
  assert.match(pages[0], /3 finds/);
  assert.match(pages[1], /Find 1 of 3/);
  assert.match(pages[1], /Long one/);
  assert.match(pages[2], /Long one \(continued\)/);
  assert.match(pages[3], /Lódz w \?bell \?/);
  assert.match(pages[3], /Outside Great Britain/);
  assert.match(pages[4], /=SUM\(A1:A9\) & <b>"coin"<\/b>/);
  assert.match(pages[4], /GPS ±4 m/);
  assert.match(pages[4], /SU 10295 69964/);
  assert.equal(pages.length, 5);
  pages.forEach((p, i) => assert.match(p, new RegExp(`Page ${i + 1} of 5`)));
  assert.equal(images, 1, 'the photo thumbnail is on the find\'s page');
});

test('running an export: the button shows progress, the file downloads, failures say so', async () => {
  const { X, window } = page();
  const clicked = [];
  window.HTMLAnchorElement.prototype.click = function () { clicked.push(this.download); };
  const button = window.document.createElement('button');
  button.textContent = 'Export CSV';
  const source = { records: RECORDS, readFile: async () => null };
  const name = await X.run('csv', { button, source });
  assert.match(name, /^corvane-finds-\d{4}-\d{2}-\d{2}\.csv$/);
  assert.deepEqual(clicked, [name]);
  assert.equal(button.disabled, false);
  assert.equal(button.textContent, 'Export CSV');
  // GPX with nothing saved asks for a find first.
  assert.equal(await X.run('gpx', { source: { records: [] } }), null);
  assert.equal(window.CV.toasts.at(-1), 'Save a find or site first.');
  // A failing writer: the toast, and the button back to its label.
  const broken = { get records() { throw new Error('storage'); } };
  assert.equal(await X.run('kml', { button, source: broken }), null);
  assert.equal(window.CV.toasts.at(-1), 'The export didn\'t work. Please try again.');
  assert.equal(button.textContent, 'KML');
});

test('the finds dialog\'s export buttons run the exports from the finds log\'s own list', async () => {
  const clicked = [];
  const { window } = page((w) => {
    w.CV.finds = { hasSaved: false, list: [] };
    w.document.body.innerHTML = '<div id="finds" role="dialog"><button data-i18n="finds.gpx">GPX</button><button data-i18n="finds.csv">Export CSV</button></div>';
  });
  window.HTMLAnchorElement.prototype.click = function () { clicked.push(this.download); };
  const [gpx, csv] = window.document.querySelectorAll('#finds button');
  window.dispatchEvent(new window.Event('cv-finds-change'));
  assert.equal(csv.disabled, true);
  gpx.click();
  for (let i = 0; i < 20 && window.CV.toasts.length === 0; i++) await new Promise((r) => setTimeout(r, 10));
  assert.equal(window.CV.toasts.at(-1), 'Save a find or site first.');
  window.CV.finds = { hasSaved: () => true, list: () => RECORDS };
  window.dispatchEvent(new window.Event('cv-finds-change'));
  assert.equal(csv.disabled, false);
  gpx.click();
  for (let i = 0; i < 50 && clicked.length === 0; i++) await new Promise((r) => setTimeout(r, 10));
  assert.match(clicked[0], /\.gpx$/);
});
