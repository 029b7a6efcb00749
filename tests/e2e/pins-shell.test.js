// The dropped pin and the finds exports in the real window (WebKitGTK under Xvfb): a real
// right click drops the pin, its height comes from the fake terrain tiles, "Open in Google
// Maps" goes to the system, and the exports land in the Downloads folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { parse as parseCsv } from 'csv-parse/sync';
import { DOMParser } from '@xmldom/xmldom';
import { corvaneBin, freshUser, openForInput, until, run, hasDisplay } from './harness/index.js';
import { mapServers } from './harness/map-helpers.js';

const SCRIPT = `
  const wait = async (ok, ms = 60000) => { for (const end = Date.now() + ms; Date.now() < end && !ok();) await new Promise((r) => setTimeout(r, 50)); return ok(); };
  await wait(() => window.CV && CV.map && CV.map.isStyleLoaded() && CV.map.loaded());
  if (!CV.pins || !window.CVPinExport) return { skipped: true };
  await new Promise((r) => { CV.map.once('moveend', r); CV.map.jumpTo({ center: [-1.8, 51.4], zoom: 14, pitch: 0, bearing: 0 }); });
  console.log('cv-pin-ready');
  const sheet = () => document.getElementById('pinSheet');
  await wait(() => sheet() && !sheet().hidden);
  await wait(() => !document.getElementById('pinHeight').hidden, 20000);
  const out = {
    ll: document.getElementById('pinLL').textContent, grid: document.getElementById('pinGrid').textContent,
    height: document.getElementById('pinHeight').textContent, google: document.getElementById('pinGoogle').href,
    pinOpen: document.body.classList.contains('pin-open'), popups: document.querySelectorAll('.maplibregl-popup').length,
  };
  document.getElementById('pinGoogle').click();
  // One navigation at a time, as a user's clicks would come.
  await new Promise((r) => setTimeout(r, 500));

  // Exports of a small stand-in finds log with one photo thumbnail.
  const canvas = Object.assign(document.createElement('canvas'), { width: 48, height: 24 });
  canvas.getContext('2d').fillStyle = '#8a4f2a';
  canvas.getContext('2d').fillRect(0, 0, 48, 24);
  const thumb = await new Promise((r) => canvas.toBlob(r, 'image/jpeg', 0.7));
  const records = [
    { id: 'f1', type: 'find', title: 'Coin & <ring>', t: '2026-06-01T13:05:00.000Z', lon: -1.854321, lat: 51.428765, acc: 4, src: 'gps',
      grid: 'SU 10295 69964', depth: 12, perm: '', notes: 'a, b\\nc', photos: ['f1-1'], created: '2026-06-01T13:06:00.000Z', updated: '2026-06-01T13:06:00.000Z', v: 1 },
    { id: 'f2', type: 'site', title: '=cmd', t: '2026-05-01T09:00:00.000Z', lon: -0.1, lat: 51.5, acc: null, src: 'pin',
      grid: 'TQ 30000 80000', depth: null, perm: 'Yes', notes: '', photos: [], created: '2026-05-01T09:00:00.000Z', updated: '2026-05-01T09:00:00.000Z', v: 1 },
  ];
  const source = { records, readFile: async (key) => (key === 'thumbs/f1-1' ? thumb : null) };
  out.files = [];
  for (const kind of ['csv', 'gpx', 'kml', 'pdf']) {
    out.files.push(await CVPinExport.run(kind, { source }));
    await new Promise((r) => setTimeout(r, 500));
  }
  return out;`;

test('a right click in the real window drops the pin; its links and the exports leave the window as they should',
  { skip: (!existsSync(corvaneBin()) && 'no test build') || (!hasDisplay && 'no display') }, async (t) => {
    await mapServers(t);
    const user = freshUser(t);
    const { shell, skipped, windowId: id } = await openForInput(t, user, SCRIPT, 'cv-pin-ready');
    if (skipped) { t.skip('this build has no dropped pin'); return; }
    const geometry = (await run('xdotool', ['getwindowgeometry', '--shell', id])).stdout;
    const width = Number(/WIDTH=(\d+)/.exec(geometry)[1]), height = Number(/HEIGHT=(\d+)/.exec(geometry)[1]);
    // A real right click on the map, to the right of the panel.
    await run('xdotool', ['mousemove', '--window', id, String(Math.round(width * 0.7)), String(Math.round(height * 0.5)), 'click', '3']);
    const seen = await shell.result;

    const [lat, lon] = seen.ll.split(', ').map(Number);
    assert.ok(Math.abs(lat - 51.4) < 0.05 && Math.abs(lon + 1.8) < 0.1, seen.ll);
    assert.match(seen.grid, /^SU \d{5} \d{5}$/);
    assert.equal(seen.pinOpen, true);
    assert.equal(seen.popups, 0);
    // The fake terrain's ridge: 32868 + 80 sin(πx/512) at the pin's pixel of its zoom-15 tile, less 32768.
    const fx = ((lon + 180) / 360) * 2 ** 15;
    const px = Math.floor((fx - Math.floor(fx)) * 512);
    const metres = Math.floor(32768 + 100 + 80 * Math.sin((px / 512) * Math.PI)) - 32768;
    assert.equal(seen.height, `Height about ${metres} m · approximate, from the Mapterhorn terrain model`);
    assert.equal(seen.google, `https://www.google.com/maps/search/?api=1&query=${lat.toFixed(5)}%2C${lon.toFixed(5)}`);
    await until(() => user.opened().includes(seen.google), 'the Google Maps link handed to the system', 20000);

    await until(() => seen.files.every((name) => name && existsSync(join(user.downloads, name))),
      () => `the downloads ${JSON.stringify(seen.files)} (there: ${readdirSync(user.downloads)})`, 30000);
    const saved = (name) => readFileSync(join(user.downloads, name));
    const [csvName, gpxName, kmlName, pdfName] = seen.files;
    assert.match(csvName, /^corvane-finds-\d{4}-\d{2}-\d{2}\.csv$/);
    const rows = parseCsv(saved(csvName).toString('utf8').replace(/^\ufeff/, ''), { columns: true });
    assert.deepEqual(rows.map((r) => [r.id, r.title, r.notes]), [['f2', "'=cmd", ''], ['f1', 'Coin & <ring>', 'a, b\nc']]);
    const gpx = new DOMParser().parseFromString(saved(gpxName).toString('utf8'), 'text/xml');
    assert.deepEqual(Array.from(gpx.getElementsByTagName('name'), (n) => n.textContent), ['=cmd', 'Coin & <ring>']);
    const kml = new DOMParser().parseFromString(saved(kmlName).toString('utf8'), 'text/xml');
    assert.deepEqual(Array.from(kml.getElementsByTagName('coordinates'), (n) => n.textContent), ['-0.1,51.5', '-1.854321,51.428765']);
    const pdf = saved(pdfName);
    assert.equal(pdf.subarray(0, 5).toString(), '%PDF-');
    assert.ok(pdf.includes('/DCTDecode'), 'the photo thumbnail is in the PDF');
    assert.deepEqual(readdirSync(user.downloads).sort(), [...seen.files].sort());
    assert.deepEqual(shell.problems, []);
  });

const MEASURE = `
  const wait = async (ok, ms = 60000) => { for (const end = Date.now() + ms; Date.now() < end && !ok();) await new Promise((r) => setTimeout(r, 50)); return ok(); };
  await wait(() => window.CV && CV.map && CV.map.isStyleLoaded() && CV.map.loaded());
  if (!CV.pins || !CV.measure) return { skipped: true };
  await new Promise((r) => { CV.map.once('moveend', r); CV.map.jumpTo({ center: [-1.8, 51.4], zoom: 14, pitch: 0, bearing: 0 }); });
  CV.pins.drop(-1.8, 51.4);
  document.getElementById('pinMeasure').click();
  console.log('cv-measure-ready');
  await wait(() => CVMeasure.state().points.length >= 3);
  // The right click that follows must drop no pin.
  await new Promise((r) => setTimeout(r, 1500));
  return {
    points: CVMeasure.state().points.length, active: CV.measure.active(),
    pinHidden: document.getElementById('pinSheet').hidden, measureOpen: document.body.classList.contains('measure-open'),
    result: document.getElementById('measureResult').textContent, drawn: CV.map.getSource('measure').serialize().data.features.length,
  };`;

test('measuring from the pin in the real window: real clicks add points and a right click drops no pin',
  { skip: (!existsSync(corvaneBin()) && 'no test build') || (!hasDisplay && 'no display') }, async (t) => {
    await mapServers(t);
    const user = freshUser(t);
    const { shell, skipped, windowId: id } = await openForInput(t, user, MEASURE, 'cv-measure-ready');
    if (skipped) { t.skip('this build has no measuring tool'); return; }
    const geometry = (await run('xdotool', ['getwindowgeometry', '--shell', id])).stdout;
    const width = Number(/WIDTH=(\d+)/.exec(geometry)[1]), height = Number(/HEIGHT=(\d+)/.exec(geometry)[1]);
    for (const [fx, fy] of [[0.7, 0.3], [0.8, 0.5]]) {
      await run('xdotool', ['mousemove', '--window', id, String(Math.round(width * fx)), String(Math.round(height * fy)), 'click', '1']);
      await new Promise((r) => setTimeout(r, 700)); // apart, so no double click
    }
    await run('xdotool', ['mousemove', '--window', id, String(Math.round(width * 0.6)), String(Math.round(height * 0.6)), 'click', '3']);
    const seen = await shell.result;
    assert.equal(seen.points, 3);
    assert.equal(seen.active, true);
    assert.equal(seen.pinHidden, true);
    assert.equal(seen.measureOpen, true);
    assert.match(seen.result, /^Distance: [\d.,]+ (m|km)$/);
    assert.equal(seen.drawn, 4, 'a line and three points');
    assert.deepEqual(shell.problems, []);
  });
