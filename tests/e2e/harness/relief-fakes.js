// Elevation services for the relief tests: England's 1 m model as a WCS that
// answers GeoTIFF blocks of a synthetic hillfort, and terrarium terrain tiles,
// both made on request from formulas (gdal_translate and cwebp do the encoding).
import { execFile, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { fakeServer } from './index.js';
import { png, reliefTile, tileOf } from './map-fixtures.js';

const run = promisify(execFile);

/** National Grid metres of a longitude and latitude, by GDAL's own transformation. */
export function nationalGrid(lng, lat) {
  const out = execFileSync('gdaltransform', ['-s_srs', 'EPSG:4326', '-t_srs', 'EPSG:27700', '-output_xy'],
    { input: `${lng} ${lat}\n`, encoding: 'utf8' });
  const [e, n] = out.trim().split(/\s+/).map(Number);
  return { e, n };
}

/** A hillfort: a bank and ditch ring 60 m across the bank, a barrow and a hollow way, on a gentle slope. */
export function hillfort(centre) {
  return (e, n) => {
    const x = e - centre.e, y = n - centre.n;
    const r = Math.hypot(x, y);
    let z = 150 + 0.02 * x - 0.01 * y;
    z += 2.0 * Math.exp(-((r - 60) ** 2) / (2 * 4 ** 2));
    z -= 1.6 * Math.exp(-((r - 71) ** 2) / (2 * 3 ** 2));
    z += 1.2 * Math.exp(-((x - 120) ** 2 + (y - 50) ** 2) / (2 * 6 ** 2));
    const road = x - 0.6 * y + 140;
    z -= 0.8 * Math.exp(-(road ** 2) / (2 * 2.5 ** 2));
    return z;
  };
}

const WCS_PATH = '/geoservices/datasets/13787b9a-26a4-4775-8523-806d13af58fc/wcs';

/**
 * The `ea` origin: GetCoverage answers GeoTIFF blocks of `model(e, n)`; `error`
 * (e, n) chooses blocks answered with an OGC exception document instead. Other
 * paths (the national hillshade tiles) get a flat grey tile.
 */
export async function fakeEaWcs(t, model, { error = () => false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'corvane-wcs-'));
  let serial = 0;
  const server = await fakeServer('ea', async (req, res, r) => {
    if (r.path !== WCS_PATH) {
      res.writeHead(200, { 'Content-Type': 'image/png' });
      res.end(reliefTile([120, 120, 120]));
      return;
    }
    const subsets = new URL(r.url).searchParams.getAll('subset');
    const range = (axis) => subsets.map((s) => s.match(new RegExp(`^${axis}\\((-?[\\d.]+),(-?[\\d.]+)\\)$`))).find(Boolean);
    const E = range('E'), N = range('N');
    if (r.query.request !== 'GetCoverage' || !E || !N) {
      res.writeHead(400, { 'Content-Type': 'text/plain' });
      res.end('bad request');
      return;
    }
    const [e0, e1, n0, n1] = [+E[1], +E[2], +N[1], +N[2]];
    if (error(e0, n0)) {
      res.writeHead(200, { 'Content-Type': 'application/xml' });
      res.end('<?xml version="1.0"?><ows:ExceptionReport xmlns:ows="http://www.opengis.net/ows/2.0" version="2.0.1">' +
        '<ows:Exception exceptionCode="NoApplicableCode"><ows:ExceptionText>Internal error</ows:ExceptionText></ows:Exception></ows:ExceptionReport>');
      return;
    }
    const cols = e1 - e0, rows = n1 - n0;
    const lines = [`ncols ${cols}`, `nrows ${rows}`, `xllcorner ${e0}`, `yllcorner ${n0}`, 'cellsize 1', 'NODATA_value -9999'];
    for (let j = 0; j < rows; j++) {
      const row = new Array(cols);
      for (let i = 0; i < cols; i++) row[i] = model(e0 + i + 0.5, n1 - j - 0.5).toFixed(3);
      lines.push(row.join(' '));
    }
    const base = join(dir, `b${serial++}`);
    writeFileSync(`${base}.asc`, lines.join('\n') + '\n');
    await run('gdal_translate', ['-q', '-of', 'GTiff', '-ot', 'Float32', '-a_srs', 'EPSG:27700', `${base}.asc`, `${base}.tif`]);
    res.writeHead(200, { 'Content-Type': 'image/tiff' });
    res.end(readFileSync(`${base}.tif`));
  });
  t.after(async () => { await server.close(); rmSync(dir, { recursive: true, force: true }); });
  return server;
}

/**
 * The `terrain` origin: 512-pixel terrarium WebP tiles of rolling ground;
 * `missing` (z, x, y) chooses tiles that answer 404 (sea, no model), `stall`
 * (z, x, y) tiles that are never answered (a hung server): the request stays
 * open until the client gives up or the server closes.
 */
export async function fakeTerrain(t, { missing = () => false, stall = () => false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'corvane-terrain-'));
  let serial = 0;
  const server = await fakeServer('terrain', async (req, res, r) => {
    const tile = tileOf(r.url);
    if (!tile || missing(tile.z, tile.x, tile.y)) return;
    if (stall(tile.z, tile.x, tile.y)) {
      await new Promise((resolve) => res.on('close', resolve));
      return;
    }
    const metres = (x, y) => {
      const gx = tile.x * 512 + x, gy = tile.y * 512 + y;
      return 200 + 30 * Math.sin(gx / 90) * Math.cos(gy / 70) + 4 * Math.sin(gx / 9);
    };
    const base = join(dir, `t${serial++}`);
    writeFileSync(`${base}.png`, png(512, (x, y) => {
      const v = Math.round((metres(x, y) + 32768) * 256);
      return [(v >> 16) & 255, (v >> 8) & 255, v & 255, 255];
    }));
    await run('cwebp', ['-quiet', '-lossless', '-exact', `${base}.png`, '-o', `${base}.webp`]);
    res.writeHead(200, { 'Content-Type': 'image/webp' });
    res.end(readFileSync(`${base}.webp`));
  });
  t.after(async () => { await server.close(); rmSync(dir, { recursive: true, force: true }); });
  return server;
}

/** Web Mercator tile of a longitude and latitude at zoom z. */
export function tileAt(lng, lat, z) {
  const n = 2 ** z;
  const x = Math.floor(((lng + 180) / 360) * n);
  const r = (lat * Math.PI) / 180;
  const y = Math.floor(((1 - Math.log(Math.tan(r) + 1 / Math.cos(r)) / Math.PI) / 2) * n);
  return { z, x, y };
}

/** Decodes a WebP to RGBA with dwebp: { width, height, data }. */
export function decodeWebp(bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'corvane-webp-'));
  try {
    writeFileSync(join(dir, 'in.webp'), bytes);
    execFileSync('dwebp', ['-quiet', '-pam', join(dir, 'in.webp'), '-o', join(dir, 'out.pam')]);
    const pam = readFileSync(join(dir, 'out.pam'));
    const end = pam.indexOf('ENDHDR\n') + 7;
    const header = pam.subarray(0, end).toString();
    return { width: +header.match(/WIDTH (\d+)/)[1], height: +header.match(/HEIGHT (\d+)/)[1], data: pam.subarray(end) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
