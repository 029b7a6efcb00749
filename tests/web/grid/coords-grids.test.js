// UTM, MGRS and the Irish Grid against outside references (proj4, mgrs) on seeded
// random points, and the readers' acceptance rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import proj4 from 'proj4';
import mgrs from 'mgrs';
import { loadCoords, prng, between } from './coords-helpers.js';

const { CVCoords } = loadCoords();

const utmProjections = new Map();
function utmProjection(zone, south) {
  const key = `${zone}${south ? 'S' : 'N'}`;
  if (!utmProjections.has(key)) {
    utmProjections.set(key, proj4('EPSG:4326', `+proj=utm +zone=${zone} ${south ? '+south ' : ''}+datum=WGS84 +units=m +no_defs`));
  }
  return utmProjections.get(key);
}

test('latLonToUtm and utmToLatLon agree with proj4 to the millimetre', () => {
  const random = prng(32630);
  for (let i = 0; i < 3000; i++) {
    const lat = between(random, -80, 84), lon = between(random, -180, 180);
    const utm = CVCoords.latLonToUtm(lat, lon);
    const [e, n] = utmProjection(utm.zone, lat < 0).forward([lon, lat]);
    assert.equal(utm.north, lat >= 0);
    assert.ok(Math.abs(utm.easting - e) < 0.001 && Math.abs(utm.northing - n) < 0.001,
      `${lat},${lon}: ${utm.easting},${utm.northing} vs ${e},${n}`);
    const back = CVCoords.utmToLatLon(utm.zone, utm.north, utm.easting, utm.northing);
    assert.ok(Math.abs(back.lat - lat) < 1e-8 && Math.abs(back.lon - lon) < 1e-8, `${lat},${lon} came back ${back.lat},${back.lon}`);
  }
});

test('parseMGRS finds the square mgrs names, at every precision', () => {
  const random = prng(4326);
  for (let i = 0; i < 3000; i++) {
    const lat = between(random, -79.9, 83.9), lon = between(random, -180, 180);
    const digits = 1 + (i % 5);
    const ref = mgrs.forward([lon, lat], digits);
    const g = CVCoords.parseMGRS(ref);
    assert.ok(g, `${ref} for ${lat},${lon}`);
    assert.equal(g.size, 10 ** (5 - digits));
    // The typed point lies in the square whose centre the reader returns...
    const utm = CVCoords.latLonToUtm(lat, lon, g.zone);
    const half = g.size / 2 + 1e-6;
    assert.ok(Math.abs(utm.easting - g.easting) <= half && Math.abs(utm.northing - g.northing) <= half,
      `${ref}: ${lat},${lon} is outside the square at ${g.easting},${g.northing}`);
    // ...and that centre is where mgrs puts it. mgrs averages the corners' latitudes and
    // longitudes, which drifts from the true centre by up to half a percent of a large square.
    const [clon, clat] = mgrs.toPoint(ref);
    const theirs = CVCoords.latLonToUtm(clat, clon, g.zone);
    const tolerance = Math.max(0.05, g.size / 200);
    assert.ok(Math.abs(theirs.easting - g.easting) < tolerance && Math.abs(theirs.northing - g.northing) < tolerance,
      `${ref}: ${g.easting},${g.northing} vs ${theirs.easting},${theirs.northing}`);
  }
});

test('the Irish Grid agrees with proj4 using the same datum shift', () => {
  proj4.defs('irish-helmert', '+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000 ' +
    '+a=6377340.189 +b=6356034.447938534 +towgs84=482.53,-130.596,564.557,-1.042,-0.214,-0.631,8.15 +units=m +no_defs');
  const toWgs = proj4('irish-helmert', 'EPSG:4326');
  const letters = 'VWXYZQRSTULMNOPFGHJKABCDE';
  const random = prng(29903);
  for (let i = 0; i < 2000; i++) {
    const e = Math.floor(between(random, 0, 400000)), n = Math.floor(between(random, 0, 500000));
    const letter = letters[Math.floor(n / 100000) * 5 + Math.floor(e / 100000)];
    if (!'ABCDFGHJLMNOQRSTVWX'.includes(letter)) continue;
    const text = `${letter} ${String(e % 100000).padStart(5, '0')} ${String(n % 100000).padStart(5, '0')}`;
    const g = CVCoords.parseIrishGrid(text);
    assert.ok(g, text);
    assert.deepEqual([g.e, g.n, g.size, g.letter], [e + 0.5, n + 0.5, 1, letter]);
    const [lon, lat] = toWgs.forward([g.e, g.n]);
    assert.ok(Math.abs(lat - g.lat) < 2e-7 && Math.abs(lon - g.lon) < 3e-7, `${text}: ${g.lat},${g.lon} vs ${lat},${lon}`);
  }
});

test('parseUTM reads zones, bands and hemisphere words', () => {
  const near = (a, b, tol = 1e-6) => Math.abs(a - b) < tol;
  const u = CVCoords.parseUTM('30U 500000 5700000');
  assert.deepEqual([u.zone, u.band, u.north, u.easting, u.northing], [30, 'U', true, 500000, 5700000]);
  assert.ok(near(u.lon, -3) && u.lat > 51.4 && u.lat < 51.5);
  // Band N where the point lies near 9° N: read as the northern hemisphere.
  const h = CVCoords.parseUTM('31 N 500000 1000000');
  assert.deepEqual([h.band, h.north], ['', true]);
  assert.ok(h.lat > 9 && h.lat < 9.1);
  const same = [
    'UTM 30U 500000 5700000', 'utm zone 30U 500000mE 5700000mN', '30 U, 500000; 5700000',
    '30U500000 5700000', '30 NORTH 500000 5700000', '30 500000.0 5700000.00'
  ];
  for (const text of same) {
    const r = CVCoords.parseUTM(text);
    assert.ok(r && near(r.lat, u.lat) && near(r.lon, u.lon), text);
  }
  const south = CVCoords.parseUTM('33 SOUTH 500000 6000000');
  assert.equal(south.north, false);
  assert.ok(south.lat < -35 && south.lat > -37);
  assert.equal(CVCoords.parseUTM('56H 334000 6252000').north, false);
  // Band S far from its latitudes is read as the southern hemisphere.
  const s = CVCoords.parseUTM('56S 334000 6252000');
  assert.deepEqual([s.band, s.north], ['', false]);
  const rejected = [
    '61 N 500000 1000000', '0N 500000 1000000', '30U 50000 5700000', '30U 950000 5700000',
    '30U 500000 10000001', '30U 500000 1000000', '30I 500000 5700000', '30U 500000E 5700000N',
    '30X 500000 9900000', 'UTM', ''
  ];
  for (const text of rejected) assert.equal(CVCoords.parseUTM(text), null, text);
});

test('parseMGRS accepts only real letters, even digit counts and the band’s latitudes', () => {
  const g = CVCoords.parseMGRS('30UXC1234');
  assert.deepEqual([g.zone, g.band, g.size, g.easting, g.northing], [30, 'U', 1000, 612500, 5734500]);
  assert.deepEqual({ ...CVCoords.parseMGRS('30u xc 12 34') }, { ...g });
  assert.equal(CVCoords.parseMGRS('30UXC').size, 100000);
  assert.equal(CVCoords.parseMGRS('30UXC1234567890').size, 1);
  const south = CVCoords.parseMGRS('33HUB1234567890');
  assert.ok(south && south.lat < -24 && south.lat > -40, 'southern band');
  for (const text of ['30UXC123', '30UAC1234', '31UXC1234', '30UXW1234', '61UXC1234', '30OXC1234', '30UXC12345678901', '30UXC12a4', 'XC1234']) {
    assert.equal(CVCoords.parseMGRS(text), null, text);
  }
  // A real square name with the wrong band letter lies far outside that band.
  assert.equal(CVCoords.parseMGRS('30NXC1234'), null);
});

test('parseIrishGrid reads spaced and run-together references of accepted letters', () => {
  const spaced = CVCoords.parseIrishGrid('O 123 456');
  assert.deepEqual([spaced.e, spaced.n, spaced.size, spaced.letter], [312350, 245650, 100, 'O']);
  assert.deepEqual({ ...CVCoords.parseIrishGrid('o123456') }, { ...spaced });
  assert.ok(spaced.lat > 53.4 && spaced.lat < 53.5 && spaced.lon > -6.4 && spaced.lon < -6.2, 'north Dublin');
  assert.equal(CVCoords.parseIrishGrid('N 5 5').size, 10000);
  for (const text of ['E 12 34', 'O 12 345', 'O1234567', 'I 123 456', 'O 123456 123456', 'OO 123 456', 'O']) {
    assert.equal(CVCoords.parseIrishGrid(text), null, text);
  }
});
