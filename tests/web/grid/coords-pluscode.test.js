// Plus codes: the codec against the open-location-code package on seeded random
// points, the validity rules, and the reader that completes short codes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { loadCoords, prng, between } from './coords-helpers.js';

const { OpenLocationCode } = createRequire(import.meta.url)('open-location-code');
const reference = new OpenLocationCode();
const page = loadCoords();
const { olc, findPlusCode } = page.CVCoords;
const CVSearch = page.CVSearch;
// Records made in the page's window carry its prototypes: compare them as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));

// Our encoder rounds to the code's finest step (4e-8° of latitude, 1.22e-7° of longitude)
// before cutting, the reference floors: they may differ only within that step of a cell edge,
// which at 15 characters is every cell.
const STEP = 1.3e-7;
function nearEdge(area, lat, lon) {
  const eps = STEP;
  return Math.abs(lat - area.latLo) < eps || Math.abs(lat - area.latHi) < eps ||
    Math.abs(lon - area.lonLo) < eps || Math.abs(lon - area.lonHi) < eps;
}

test('encode and decode agree with open-location-code at every length', () => {
  const random = prng(8);
  const lengths = [2, 4, 6, 8, 10, 11, 12, 13, 14, 15];
  let edges = 0;
  for (let i = 0; i < 4000; i++) {
    const lat = between(random, -89.99, 89.99), lon = between(random, -180, 180);
    const length = lengths[i % lengths.length];
    const ours = olc.encode(lat, lon, length);
    const area = olc.decode(ours);
    assert.ok(area, ours);
    assert.ok(lat >= area.latLo - STEP && lat <= area.latHi + STEP && lon >= area.lonLo - STEP && lon <= area.lonHi + STEP,
      `${lat},${lon} is outside ${ours}`);
    const theirs = reference.encode(lat, lon, length);
    if (ours !== theirs) {
      assert.ok(nearEdge(area, lat, lon), `${lat},${lon},${length}: ${ours} vs ${theirs}`);
      if (length <= 11) edges++;
      continue;
    }
    const d = reference.decode(theirs);
    const same = (a, b) => Math.abs(a - b) < 1e-9;
    assert.ok(same(area.latLo, d.latitudeLo) && same(area.lonLo, d.longitudeLo) &&
      same(area.latHi, d.latitudeHi) && same(area.lonHi, d.longitudeHi), ours);
    assert.equal(area.length, d.codeLength, ours);
  }
  assert.ok(edges < 10, `${edges} edge disagreements`);
});

test('recoverNearest completes short codes as open-location-code does', () => {
  const random = prng(11);
  let agreed = 0;
  for (let i = 0; i < 3000; i++) {
    const lat = between(random, -70, 70), lon = between(random, -179, 179);
    const full = olc.encode(lat, lon, 10 + (i % 3));
    const drop = [2, 4, 6][i % 3];
    const short = full.slice(drop);
    const cell = 20 ** (2 - drop / 2);
    const refLat = lat + between(random, -0.4, 0.4) * cell;
    const refLon = lon + between(random, -0.4, 0.4) * cell;
    assert.equal(olc.recoverNearest(short, refLat, refLon), full, `${short} near ${refLat},${refLon}`);
    // This release of the reference sometimes picks a farther cell; compare where it found the nearest.
    const theirs = olc.decode(reference.recoverNearest(short, refLat, refLon));
    if (Math.abs(theirs.lat - refLat) <= cell / 2 && Math.abs(theirs.lon - refLon) <= cell / 2) {
      assert.equal(reference.recoverNearest(short, refLat, refLon), full, `${short} near ${refLat},${refLon}`);
      agreed++;
    }
  }
  assert.ok(agreed > 2500, `the reference found the nearest cell ${agreed} times`);
  assert.equal(olc.recoverNearest('9C3W9QCJ+2V', 0, 0), '9C3W9QCJ+2V', 'a full code comes back unchanged');
  assert.equal(olc.recoverNearest('9C3W9QCJ', 51, 0), null);
});

test('validity, full and short codes follow the code rules', () => {
  const cases = [
    // code, valid, full, short
    ['9C3W9QCJ+2V', true, true, false],
    ['9c3w9qcj+2v', true, true, false],
    ['9C3W9QCJ+2VX', true, true, false],
    ['9C3W9QCJ+', true, true, false],
    ['9C3W0000+', true, true, false],
    ['9C000000+', true, true, false],
    ['9QCJ+2V', true, false, true],
    ['CJ+2V', true, false, true],
    ['+2V', true, false, true],
    ['9C3W9QCJ+2', false, false, false],
    ['9C3W9QCJ2V', false, false, false],
    ['9C3W9QC+J2V', false, false, false],
    ['9C3W9QCJ++2V', false, false, false],
    ['9C3W9QCJA+2V', false, false, false],
    ['9C3W9QCJ+2A', false, false, false],
    ['9C3W000+', false, false, false],
    ['9C30W000+', false, false, false],
    ['9C3W0000+2V', false, false, false],
    ['00000000+', false, false, false],
    ['9C00+', false, false, false],
    ['X23W9QCJ+2V', true, false, false],
    ['2X3W9QCJ+2V', true, false, false],
    ['2V3W9QCJ+2V', true, true, false],
    ['2XW9QCJ+2V', false, false, false],
    ['', false, false, false]
  ];
  for (const [code, valid, full, short] of cases) {
    assert.deepEqual([olc.isValid(code), olc.isFull(code), olc.isShort(code)], [valid, full, short], code);
  }
  assert.equal(olc.decode('9QCJ+2V'), null, 'short codes do not decode');
  const random = prng(3);
  const alphabet = '23456789CFGHJMPQRVWXAB+';
  for (let i = 0; i < 3000; i++) {
    let code = '';
    const len = 2 + Math.floor(random() * 12);
    for (let j = 0; j < len; j++) code += alphabet[Math.floor(random() * alphabet.length)];
    assert.equal(olc.isValid(code), reference.isValid(code), code);
    assert.equal(olc.isFull(code), reference.isFull(code), code);
  }
});

test('findPlusCode reads a code with an optional locality', () => {
  assert.deepEqual({ ...findPlusCode('  9c3w9qcj+2v ') }, { code: '9C3W9QCJ+2V', full: true, locality: '' });
  assert.deepEqual({ ...findPlusCode('9QCJ+2V, Reading ') }, { code: '9QCJ+2V', full: false, locality: 'Reading' });
  assert.deepEqual({ ...findPlusCode('9QCJ+2V  Newbury, Berkshire') }, { code: '9QCJ+2V', full: false, locality: 'Newbury, Berkshire' });
  for (const text of ['9QCJ+2', 'Reading 9QCJ+2V', '9QCJ2V', '9C3W9QCJ+2VXXXXXXX', 'Q+2V', '9QCJ+2VA']) {
    assert.equal(findPlusCode(text), null, text);
  }
});

function withPlaceSearch(fn) {
  CVSearch.placeSearch = fn;
  return () => { delete CVSearch.placeSearch; };
}

test('a full code becomes one item with zoom and precision by its length', async () => {
  const cases = [
    ['9C3W9QCJ+2V', 17, '51.37006, -1.21781'],
    ['9C3W9QCJ+2VX', 18, '51.37011, -1.21777'],
    ['9C3W9QCJ+', 14, '51.37125, -1.21875'],
    ['9C3W0000+', 10, '51.5, -1.5']
  ];
  for (const [code, zoom, title] of cases) {
    const { items, error } = await CVSearch.parsePlusCode(code);
    assert.equal(error, false);
    assert.equal(items.length, 1);
    const [item] = items;
    assert.deepEqual([item.type, item.title, item.value, item.short, item.zoom], ['coords', code, code, code, zoom], code);
    assert.match(item.sub, /^Plus Code · OS grid [A-Z]{2} \d{5} \d{5}$/, code);
    const centre = `${Math.round(item.lat * 1e5) / 1e5}, ${Math.round(item.lon * 1e5) / 1e5}`;
    assert.equal(centre, title, code);
  }
  assert.equal(await CVSearch.parsePlusCode('Reading'), null, 'not a plus code');
});

test('a short code with a town waits for the place search and completes near the place', async () => {
  const asked = [];
  const done = withPlaceSearch((text, centre, options) => {
    asked.push([text, options]);
    return new Promise((resolve) => setTimeout(() => resolve([
      { name: 'Reading', title: 'Reading', lon: -0.9781, lat: 51.4543, fuzzy: false }
    ]), 10));
  });
  try {
    const { items, error } = await CVSearch.parsePlusCode('FX8Q+3V Reading', [-3, 55]);
    assert.deepEqual(plain(asked), [['Reading', { fuzzy: true }]]);
    assert.equal(error, false);
    assert.equal(items[0].title, '9C3WFX8Q+3V');
    assert.match(items[0].sub, /^Plus Code near Reading · OS grid SU/);
    // Completed within half a degree of the place, not of the map centre.
    assert.ok(Math.abs(items[0].lat - 51.4543) < 0.5 && Math.abs(items[0].lon - -0.9781) < 0.5);
  } finally { done(); }
});

test('only an exact result or a whole-name fuzzy result counts as the place', async () => {
  const results = [
    { name: 'Readings', lon: 10, lat: 10, fuzzy: true, whole: false },
    { name: 'Reeding', title: 'Reeding (Rîding)', lon: -0.9781, lat: 51.4543, fuzzy: true, whole: true }
  ];
  let done = withPlaceSearch(async () => results);
  try {
    const { items } = await CVSearch.parsePlusCode('FX8Q+3V Reding');
    assert.match(items[0].sub, /^Plus Code near Reeding/);
  } finally { done(); }
  done = withPlaceSearch(async () => results.slice(0, 1));
  try {
    const { items } = await CVSearch.parsePlusCode('FX8Q+3V Reding');
    assert.equal(items[0].type, 'notice');
  } finally { done(); }
});

test('a town the place search cannot give yields the notice; a failure also flags an error', async () => {
  const notice = {
    type: 'notice', title: 'FX8Q+3V', value: 'FX8Q+3V', short: 'FX8Q+3V', kind: 'coords',
    sub: 'Plus Code: “Atlantis” isn’t in the offline place list. Use the full code (it starts with 4 more characters), or a nearer town.'
  };
  // Before the place index exists.
  assert.deepEqual(plain(await CVSearch.parsePlusCode('FX8Q+3V Atlantis')), { items: [notice], error: false });
  let done = withPlaceSearch(async () => []);
  try {
    assert.deepEqual(plain(await CVSearch.parsePlusCode('FX8Q+3V, Atlantis')), { items: [notice], error: false });
  } finally { done(); }
  done = withPlaceSearch(async () => { throw new Error('search data unavailable'); });
  const warn = page.console.warn;
  page.console.warn = () => {};
  try {
    assert.deepEqual(plain(await CVSearch.parsePlusCode('FX8Q+3V Atlantis')), { items: [notice], error: true });
  } finally { done(); page.console.warn = warn; }
});

test('a short code alone completes against the map centre, and gives nothing without one', async () => {
  const { items } = await CVSearch.parsePlusCode('FX8Q+3V', [-0.9, 51.4]);
  assert.equal(items[0].title, '9C3WFX8Q+3V');
  assert.match(items[0].sub, /^Plus Code near the map centre/);
  assert.deepEqual(plain(await CVSearch.parsePlusCode('FX8Q+3V', null)), { items: [], error: false });
  assert.deepEqual(plain(await CVSearch.parsePlusCode('FX8Q+3V', [NaN, 51])), { items: [], error: false });
});
