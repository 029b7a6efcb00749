// Property tests: every position reader, fed random and mutated text, returns null or
// an item with a finite, in-range position; it never throws and never hangs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadCoords, prng } from './coords-helpers.js';

const page = loadCoords();
const { CVSearch, CVCoords, OSGrid } = page;
page.console.warn = () => {};

const SEEDS = [
  '51.5, -0.12', '51,5 -0,12', '51°30′N 0°10′W', 'N51 30 W0 10', "0°10'W 51°30'N", '51 30 15.5 N, 0 10 W',
  'SU 123 456', 'su123456', 'TG 51409 13177', '530000, 180000', '30U 500000 5700000', 'UTM zone 31 N 500000mE 1000000mN',
  '30UXC1234', '33HUB1234567890', 'O 123 456', 'O123456', '9C3W9QCJ+2V', 'FX8Q+3V Reading', '9C3W0000+', '51 deg 30 N'
];
const PIECES = [
  '0', '1', '5', '9', '59', '60', '90', '91', '180', '181', '999999', '1300000', '10000000', '1e308', '-', '+', '.', ',', ';', '/',
  ' ', '  ', '\t', '\n', '\u00a0', '°', "'", '"', '′', '″', 'º', '’', '−', 'N', 'S', 'E', 'W', 'DEG', 'UTM', 'ZONE', 'NORTH',
  'SOUTH', 'M', 'I', 'O', 'X', 'Z', 'SU', 'HP', 'JZ', '+', '0000', 'CFGH', 'é', '\u0301', '中', '😀', '\u202e', '\ud800', '٣', '１'
];

function randomText(random) {
  const parts = [];
  const n = 1 + Math.floor(random() * 12);
  for (let i = 0; i < n; i++) parts.push(PIECES[Math.floor(random() * PIECES.length)]);
  return parts.join('');
}

function mutate(random, text) {
  let s = text;
  const steps = 1 + Math.floor(random() * 4);
  for (let i = 0; i < steps; i++) {
    const at = Math.floor(random() * (s.length + 1));
    const piece = PIECES[Math.floor(random() * PIECES.length)];
    const kind = Math.floor(random() * 4);
    if (kind === 0) s = s.slice(0, at) + piece + s.slice(at);
    else if (kind === 1) s = s.slice(0, at) + s.slice(at + 1 + Math.floor(random() * 3));
    else if (kind === 2) s = s.slice(0, at) + piece + s.slice(at + 1);
    else s = s + s.slice(at);
  }
  return s;
}

function* inputs(seed, count) {
  const random = prng(seed);
  for (let i = 0; i < count; i++) {
    yield i % 3 === 0 ? randomText(random) : mutate(random, SEEDS[Math.floor(random() * SEEDS.length)]);
  }
  // Long runs that would trip a backtracking pattern.
  for (const unit of ['1 ', '1', '0', 'N ', '51 30 ', 'S', ', ', '+', '9C', '1.1', '°', ' ']) {
    yield unit.repeat(5000);
    yield unit.repeat(5000) + 'x';
  }
  // Seeds stretched with blank runs and digit runs, under and over any sensible length.
  for (const text of SEEDS) {
    for (const n of [180, 5000]) {
      const at = text.indexOf(' ') + 1 || 2;
      yield text.slice(0, at) + ' '.repeat(n) + text.slice(at) + 'x';
      yield text.slice(0, at) + '1'.repeat(n) + ' x';
      yield text.slice(0, at) + '1 '.repeat(n / 2) + 'x';
    }
  }
  yield 'SU' + '1'.repeat(100000);
  yield '9'.repeat(400) + ', ' + '9'.repeat(400);
}

function assertPosition(item, text, reader) {
  if (item === null) return;
  const where = `${reader}(${JSON.stringify(text.slice(0, 80))})`;
  assert.equal(typeof item, 'object', where);
  assert.ok(Number.isFinite(item.lat) && Math.abs(item.lat) <= 90, `${where} lat ${item.lat}`);
  assert.ok(Number.isFinite(item.lon) && Math.abs(item.lon) <= 180, `${where} lon ${item.lon}`);
  if ('zoom' in item) assert.ok(Number.isFinite(item.zoom), `${where} zoom ${item.zoom}`);
  if ('title' in item) assert.equal(typeof item.title, 'string', where);
}

test('the synchronous readers never throw and never give a bad position', { timeout: 120000 }, () => {
  let read = 0;
  for (const text of inputs(1, 6000)) {
    for (const [name, reader] of [
      ['parseCoords', CVSearch.parseCoords], ['parseGrid', CVSearch.parseGrid], ['parseGridSystems', CVSearch.parseGridSystems],
      ['parseUTM', CVCoords.parseUTM], ['parseMGRS', CVCoords.parseMGRS], ['parseIrishGrid', CVCoords.parseIrishGrid]
    ]) {
      const result = reader(text);
      assertPosition(result, text, name);
      if (result) read++;
    }
    const ref = OSGrid.parse(text);
    if (ref) {
      assert.ok(ref.e > 0 && ref.e < 700000 && ref.n > 0 && ref.n < 1300000, `OSGrid.parse(${text})`);
      read++;
    }
    const code = CVCoords.findPlusCode(text);
    if (code) assert.ok(CVCoords.olc.isValid(code.code), text);
  }
  assert.ok(read > 300, `only ${read} inputs were readable: the mutations are too wild to test much`);
});

test('the plus-code reader and the reader chain settle for any text', { timeout: 120000 }, async () => {
  const random = prng(2);
  CVSearch.placeSearch = async (text) => (random() < 0.5 ? [{ name: text, lat: random() * 180 - 90, lon: random() * 360 - 180 }] : []);
  try {
    for (const text of inputs(3, 1500)) {
      const centre = random() < 0.8 ? [random() * 360 - 180, random() * 180 - 90] : null;
      const plus = await CVSearch.parsePlusCode(text, centre);
      if (plus) plus.items.filter((i) => i.type !== 'notice').forEach((i) => assertPosition(i, text, 'parsePlusCode'));
      const all = await CVSearch.readPositions(text, centre);
      all.items.filter((i) => i.type !== 'notice').forEach((i) => assertPosition(i, text, 'readPositions'));
    }
  } finally {
    delete CVSearch.placeSearch;
  }
});

test('the numeric conversions stay finite or say no for any number', () => {
  const random = prng(4);
  const odd = [NaN, Infinity, -Infinity, 0, -0, 1e308, -1e308, 90, -90, 180, -180, 1e-320];
  const pick = () => (random() < 0.3 ? odd[Math.floor(random() * odd.length)] : (random() - 0.5) * 10 ** Math.floor(random() * 9));
  for (let i = 0; i < 5000; i++) {
    const a = pick(), b = pick();
    const en = OSGrid.fromLonLat(a, b);
    if (en) assert.ok(en.e >= 0 && en.e < 700000 && en.n >= 0 && en.n < 1300000);
    assert.equal(typeof OSGrid.format(a, b, Math.floor(random() * 14)), 'string');
    const code = CVCoords.olc.encode(a, b, Math.floor(random() * 20));
    if (code) {
      const area = CVCoords.olc.decode(code);
      assert.ok(area && Number.isFinite(area.lat) && Number.isFinite(area.lon), `${a},${b} gave ${code}`);
    }
  }
});
