// British National Grid: the projection against the Ordnance Survey's worked example,
// the Helmert shift against OS test points (within the shift's few-metre accuracy),
// and lettered references both ways.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import proj4 from 'proj4';
import { loadCoords, prng, between } from './coords-helpers.js';

const { OSGrid } = loadCoords({ scripts: ['grid/osgrid.js'] });
const dms = (d, m, s) => d + m / 60 + s / 3600;

test('the projection reproduces the OS worked example to the millimetre', () => {
  const { project, unproject, NATIONAL_GRID } = OSGrid.geodesy;
  // OSGB36 52°39′27.2531″N 1°43′4.5177″E is E 651409.903, N 313177.270.
  const lat = dms(52, 39, 27.2531), lon = dms(1, 43, 4.5177);
  const grid = project(lat, lon, NATIONAL_GRID);
  assert.ok(Math.abs(grid.e - 651409.903) < 0.001, `easting ${grid.e}`);
  assert.ok(Math.abs(grid.n - 313177.270) < 0.001, `northing ${grid.n}`);
  const back = unproject(651409.903, 313177.270, NATIONAL_GRID);
  assert.ok(Math.abs(back.lat - lat) < 1e-8 && Math.abs(back.lon - lon) < 1e-8, JSON.stringify(back));
});

test('WGS84 to grid agrees with OS test points within the Helmert shift’s accuracy', () => {
  // ETRS89 inputs and their OSTN15 national-grid answers, published by Ordnance Survey.
  const points = [
    { lat: 52.658007833, lon: 1.716073973, e: 651409.792, n: 313177.448 },
    { lat: 49.9222639373, lon: -6.29977752014, e: 91492.146, n: 11318.804 }
  ];
  for (const p of points) {
    const grid = OSGrid.fromLonLat(p.lon, p.lat);
    const off = Math.hypot(grid.e - p.e, grid.n - p.n);
    assert.ok(off < 5, `${p.lat},${p.lon} is ${off.toFixed(2)} m from the OS answer`);
    const [lon, lat] = OSGrid.toLonLat(p.e, p.n);
    assert.ok(Math.abs(lat - p.lat) < 5e-5 && Math.abs(lon - p.lon) < 8e-5, `${lat},${lon}`);
  }
});

test('conversions agree with proj4 using the same shift, and round-trip within centimetres', () => {
  proj4.defs('bng-helmert', '+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 ' +
    '+a=6377563.396 +b=6356256.909 +towgs84=446.448,-125.157,542.06,0.1502,0.247,0.8421,-20.4894 +units=m +no_defs');
  const toGrid = proj4('EPSG:4326', 'bng-helmert');
  const random = prng(27700);
  for (let i = 0; i < 2000; i++) {
    const lon = between(random, -7.5, 1.7), lat = between(random, 50, 60.8);
    const grid = OSGrid.fromLonLat(lon, lat);
    const [e, n] = toGrid.forward([lon, lat]);
    assert.ok(Math.hypot(grid.e - e, grid.n - n) < 0.05, `${lon},${lat}: ${grid.e},${grid.n} vs ${e},${n}`);
    const [lon2, lat2] = OSGrid.toLonLat(grid.e, grid.n);
    // The backward shift is the forward one with signs flipped, which is good to about a centimetre.
    assert.ok(Math.abs(lon2 - lon) < 3e-7 && Math.abs(lat2 - lat) < 2e-7, `${lon},${lat} came back as ${lon2},${lat2}`);
  }
});

test('fromLonLat gives null off the grid and for unreadable input', () => {
  for (const [lon, lat] of [[-11, 53], [4.5, 53], [-2, 45], [0, 62], [NaN, 51], [0, Infinity], ['x', 51]]) {
    assert.equal(OSGrid.fromLonLat(lon, lat), null, `${lon},${lat}`);
  }
  assert.ok(OSGrid.fromLonLat('-1.5', '52'), 'numeric text is read as numbers');
});

test('format truncates to the requested digits and is empty off the grid', () => {
  const cases = [
    [651409.903, 313177.270, 10, 'TG 51409 13177'],
    [651409.903, 313177.270, undefined, 'TG 51409 13177'],
    [651409.903, 313177.270, 8, 'TG 5140 1317'],
    [651409.903, 313177.270, 6, 'TG 514 131'],
    [651409.903, 313177.270, 1, 'TG 5 1'],
    [651409.903, 313177.270, 12, 'TG 51409 13177'],
    [412350, 145650, 6, 'SU 123 456'],
    [0, 0, 10, 'SV 00000 00000'],
    [699999.9, 1299999.9, 10, 'JM 99999 99999'],
    [336000, 1060000, 4, 'HY 36 60'],
    [700000, 100000, 10, ''],
    [100000, 1300000, 10, ''],
    [-1, 100000, 10, ''],
    [NaN, 100000, 10, '']
  ];
  for (const [e, n, digits, want] of cases) assert.equal(OSGrid.format(e, n, digits), want, `${e},${n},${digits}`);
});

test('parse reads lettered references as square centres and rejects the rest', () => {
  const good = [
    ['SU 123 456', { e: 412350, n: 145650, size: 100 }],
    ['su123456', { e: 412350, n: 145650, size: 100 }],
    ['SU1 23456', { e: 412350, n: 145650, size: 100 }],
    ['TG 51409 13177', { e: 651409.5, n: 313177.5, size: 1 }],
    ['NN 1665 7125', { e: 216655, n: 771255, size: 10 }],
    ['TQ38', { e: 535000, n: 185000, size: 10000 }],
    ['HP', { e: 450000, n: 1250000, size: 100000 }],
    ['SV 0 0', { e: 5000, n: 5000, size: 10000 }]
  ];
  for (const [text, want] of good) assert.deepEqual({ ...OSGrid.parse(text) }, want, text);
  const bad = ['SU 1234 567', 'SI 123 456', 'AB 123 456', 'JZ 12 34', 'SU 123456789012', 'SU12a4', 'S 123 456', '', null, 42];
  for (const text of bad) assert.equal(OSGrid.parse(text), null, String(text));
});

test('every 100 km square parses back to the letters it was formatted with', () => {
  for (let c = 0; c < 7; c++) {
    for (let r = 0; r < 13; r++) {
      const text = OSGrid.format(c * 100000 + 50000, r * 100000 + 50000, 2);
      const ref = OSGrid.parse(text);
      assert.ok(ref, text);
      assert.equal(Math.floor(ref.e / 100000), c, text);
      assert.equal(Math.floor(ref.n / 100000), r, text);
    }
  }
});
