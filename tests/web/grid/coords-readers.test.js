// The coordinate readers of the search: decimal degrees, degrees-minutes-seconds,
// OS grid references and easting/northing pairs, the other grids, their items and
// second lines, and the order in which the search tries them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadCoords } from './coords-helpers.js';

const page = loadCoords();
const { CVSearch, CVI18n } = page;
const plain = (value) => JSON.parse(JSON.stringify(value));

test('decimal pairs read as latitude, longitude, or longitude, latitude when only that fits', () => {
  const cases = [
    // text, lat, lon, zoom, first line of sub
    ['51.5, -0.12', 51.5, -0.12, 14, 'Latitude, longitude'],
    ['51.5;-0.12', 51.5, -0.12, 14, 'Latitude, longitude'],
    ['51.5 −0.12', 51.5, -0.12, 14, 'Latitude, longitude'],
    ['+51.5  ,  -0.12', 51.5, -0.12, 14, 'Latitude, longitude'],
    ['51,5 -0,12', 51.5, -0.12, 14, 'Latitude, longitude'],
    ['51,5;-0,12', 51.5, -0.12, 14, 'Latitude, longitude'],
    ['51, 5', 51, 5, 10, 'Latitude, longitude'],
    ['51.5000 -0.1', 51.5, -0.1, 16, 'Latitude, longitude'],
    ['51.123 0', 51.123, 0, 15, 'Latitude, longitude'],
    ['-120.5, 51.5', 51.5, -120.5, 12, 'Read as longitude, latitude'],
    ['170 -45', -45, 170, 10, 'Read as longitude, latitude'],
    ['.5 .25', 0.5, 0.25, 14, 'Latitude, longitude']
  ];
  for (const [text, lat, lon, zoom, sub] of cases) {
    const item = CVSearch.parseCoords(text);
    assert.ok(item, text);
    assert.deepEqual([item.type, item.lat, item.lon, item.zoom], ['coords', lat, lon, zoom], text);
    assert.equal(item.sub.split(' · ')[0], sub, text);
  }
  assert.equal(CVSearch.parseCoords(`51.5,${' '.repeat(300)}-0.12`), null, 'no position is that long');
  for (const text of ['100, 100', '91 181', '51.5', '51.5, -0.12, 3', '51.5.1 0', 'abc', '']) {
    assert.equal(CVSearch.parseCoords(text), null, text);
  }
});

test('the coordinate item rounds, shortens and adds the OS grid line on the grid only', () => {
  const item = CVSearch.parseCoords('51.5, -0.12');
  assert.deepEqual(plain(item), {
    type: 'coords', title: '51.5, -0.12', value: '51.5, -0.12', short: '51.5000, -0.1200',
    sub: 'Latitude, longitude · OS grid TQ 30591 79571',
    description: [{ key: 'search.latLon' }, { key: 'search.osGrid', params: { ref: 'TQ 30591 79571' } }],
    lon: -0.12, lat: 51.5, zoom: 14, kind: 'coords'
  });
  // Half-way values round upwards, on the number as written.
  assert.equal(CVSearch.parseCoords('51.123455, -0.123455').title, '51.12346, -0.12345');
  assert.equal(CVSearch.parseCoords('-0.000001 0.000004').title, '0, 0');
  assert.equal(CVSearch.parseCoords('-0.000001 0.000004').short, '0.0000, 0.0000');
  // West of Ireland and out in the North Sea: no grid line.
  for (const text of ['53.3, -10.5', '56, 4.5']) {
    const far = CVSearch.parseCoords(text);
    assert.equal(far.sub, 'Latitude, longitude', text);
    assert.equal(far.description.length, 1, text);
  }
});

test('degrees, minutes and seconds in their many spellings', () => {
  const london = ['51°30′N 0°10′W', 'N51 30 W0 10', "0°10'W 51°30'N", '51 30 N, 0 10 W', "51º30'N / 0º10'W",
    '51 deg 30 N 0 deg 10 W', '51DEG 30N 0DEG 10W', "51°30’N 0°10‘W", 'n 51 30 w 0 10', '51 30N 0 10W', '51 30 0 N 0 10 0 W'];
  for (const text of london) {
    const item = CVSearch.parseCoords(text);
    assert.ok(item, text);
    assert.deepEqual([item.lat.toFixed(5), item.lon.toFixed(5)], ['51.50000', '-0.16667'], text);
    assert.equal(item.title, '51.5, -0.16667', text);
  }
  assert.equal(CVSearch.parseCoords('51°30′N 0°10′W').zoom, 14);
  const cases = [
    // text, lat, lon, zoom (from the precision)
    ['51°30\'15"N 0°10\'30"W', 51.504167, -0.175, 16],
    ["51°30''N 0°10'W", 51.5, -0.166667, 14],
    ['51°30.5′N 0°10.25′W', 51.508333, -0.170833, 15],
    ['51.5°N 0.12°W', 51.5, -0.12, 12],
    ['51.5 S 0.12 E', -51.5, 0.12, 12],
    ['-51 S, 3 E', 51, 3, 10],
    ['-51°, -3°', -51, -3, 10],
    ['51° 30° N 3 E', null],
    ['51N 3E 4E', null],
    ['51 30 60 N, 0 W', null],
    ['51 -30 N, 0 W', null],
    ['51N 52N', null],
    ['3E 4W', null],
    ['91N 0E', null],
    ['N 0E', null],
    ['51N 0W x', null],
    ['51.N 0W', null],
    ['51 30 15 10 N 0 W', null]
  ];
  for (const [text, lat, lon, zoom] of cases) {
    const item = CVSearch.parseCoords(text);
    if (lat === null) { assert.equal(item, null, text); continue; }
    assert.ok(item, text);
    assert.deepEqual([item.lat.toFixed(6), item.lon.toFixed(6), item.zoom], [lat.toFixed(6), lon.toFixed(6), zoom], text);
    assert.equal(item.description[0].key, 'search.latLon', text);
  }
});

test('OS grid references become square items, easting/northing pairs point items', () => {
  for (const text of ['SU 123 456', 'su123456', 'SU1 23456', ' SU 12 34 56 ']) {
    const item = CVSearch.parseGrid(text);
    assert.deepEqual([item.type, item.title, item.value, item.short, item.e, item.n, item.size, item.zoom],
      ['grid', 'SU 123 456', 'SU 123 456', 'SU 123 456', 412350, 145650, 100, 16], text);
    assert.equal(item.sub, 'OS grid reference · 100 m square');
    assert.deepEqual(plain(item.description), [{ key: 'search.gridRef', squareKey: 'search.square100m' }]);
    assert.ok(item.lat > 51.2 && item.lat < 51.22 && item.lon > -1.83 && item.lon < -1.82, text);
  }
  const sizes = [['TQ38', 10000, 10, '10 km square'], ['TQ 3 8', 10000, 10, '10 km square'], ['TQ3080', 1000, 14, '1 km square'],
    ['TQ 3000 8000', 10, 16.5, '10 m square'], ['TQ 30000 80000', 1, 17, '1 m']];
  for (const [text, size, zoom, square] of sizes) {
    const item = CVSearch.parseGrid(text);
    assert.deepEqual([item.size, item.zoom, item.sub], [size, zoom, `OS grid reference · ${square}`], text);
  }
  const pair = CVSearch.parseGrid(' 530000, 180000 ');
  assert.deepEqual(
    [pair.type, pair.title, pair.value, pair.short, pair.sub, pair.e, pair.n, pair.size, pair.zoom],
    ['grid', '530000 E, 180000 N', '530000, 180000', 'TQ 3000 8000', 'OS easting and northing · TQ 30000 80000', 530000, 180000, 1, 17]);
  assert.equal(CVSearch.parseGrid('530000.6 180000.4').title, '530001 E, 180000 N');
  assert.equal(CVSearch.parseGrid(' 530000 ,\t 180000 ').value, '530000 ,\t 180000', 'the value keeps the typed spacing');
  assert.equal(CVSearch.parseGrid('326500 1008000').short, 'HY 2650 0800');
  for (const text of ['SU 1234 567', 'SI 123 456', 'XX 123 456', 'SU', '150 170', '700000 100000', '100000 1300000',
    '12 345678', '1234567 100000', '530000; 180000', 'SU 123 456 N']) {
    assert.equal(CVSearch.parseGrid(text), null, text);
  }
});

test('UTM, MGRS and Irish Grid items carry their labels and zooms', () => {
  const utm = CVSearch.parseGridSystems('30U 500000 5700000');
  assert.deepEqual([utm.type, utm.zoom, utm.title], ['coords', 17, '51.45118, -3']);
  assert.match(utm.sub, /^UTM 30U 500000 5700000 · OS grid ST/);
  assert.match(CVSearch.parseGridSystems('31 N 500000 1000000').sub, /^UTM 31N 500000 1000000$/);
  assert.match(CVSearch.parseGridSystems('33 south 500000.4 6000000.6').sub, /^UTM 33S 500000 6000001$/);
  const mgrs = [['30UXC1234', 14, 'MGRS · 1 km square'], ['30UXC', 15, 'MGRS · 100 km square'],
    ['30UXC12', 10, 'MGRS · 10 km square'], ['30UXC123456', 16, 'MGRS · 100 m square'], ['30UXC1234567890', 17, 'MGRS · 1 m square']];
  for (const [text, zoom, label] of mgrs) {
    const item = CVSearch.parseGridSystems(text);
    assert.equal(item.zoom, zoom, text);
    assert.equal(item.sub.split(' · OS grid')[0], label, text);
  }
  const irish = CVSearch.parseGridSystems(' o 123 456 ');
  assert.deepEqual([irish.type, irish.title, irish.value, irish.short, irish.zoom, irish.sub],
    ['grid', 'O 123 456', 'O 123 456', 'O 123 456', 16, 'Irish grid reference · 100 m square']);
  assert.equal(irish.description, undefined);
  assert.equal(irish.e, undefined);
  for (const text of ['30UXC123', 'E 12 34', 'O 12 345', '61 N 500000 1000000']) {
    assert.equal(CVSearch.parseGridSystems(text), null, text);
  }
});

test('second lines follow a change of language', () => {
  const items = {
    coords: CVSearch.parseCoords('51.5, -0.12'),
    lonLat: CVSearch.parseCoords('-120.5, 51.5'),
    grid: CVSearch.parseGrid('SU 123 456'),
    pair: CVSearch.parseGrid('530000 180000'),
    mgrs: CVSearch.parseGridSystems('30UXC1234')
  };
  CVI18n.set('de');
  try {
    assert.equal(CVSearch.describe(items.coords), 'Breite, Länge · OS-Gitter TQ 30591 79571');
    assert.equal(CVSearch.describe(items.lonLat), 'Gelesen als Länge, Breite');
    assert.equal(CVSearch.describe(items.grid), 'OS-Gitterreferenz · 100-m-Quadrat');
    assert.equal(CVSearch.describe(items.pair), 'OS-Rechts- und Hochwert · TQ 30000 80000');
    assert.equal(CVSearch.describe(items.mgrs), 'MGRS · 1-km-Quadrat · OS-Gitter SP 43569 05898');
    assert.equal(CVSearch.parseGridSystems('O 123 456').sub, 'Irische Gitterreferenz · 100-m-Quadrat');
    CVI18n.set('cy');
    assert.equal(CVSearch.describe(items.grid), 'Cyfeirnod grid OS · sgwâr 100 m');
  } finally {
    CVI18n.set('en-GB');
  }
  assert.equal(CVSearch.describe(items.grid), 'OS grid reference · 100 m square');
  assert.equal(CVSearch.describe({ type: 'place', sub: 'Town · Berkshire' }), 'Town · Berkshire');
});

test('without OSGrid there is no grid reader and no grid line', () => {
  const bare = loadCoords({ scripts: ['grid/search-coords.js', 'search/search-readers.js'] });
  assert.equal(bare.CVSearch.parseGrid('SU 123 456'), null);
  assert.equal(bare.CVSearch.parseCoords('51.5, -0.12').sub, 'Latitude, longitude');
  assert.ok(bare.CVSearch.parseGridSystems('30UXC1234'), 'UTM and MGRS need no OS grid');
});

test('the search record is extended, not replaced', () => {
  const w = loadCoords({ before: (win) => { win.CVSearch = { suggest: 'kept' }; } });
  assert.equal(w.CVSearch.suggest, 'kept');
  assert.equal(typeof w.CVSearch.parseCoords, 'function');
});

test('readers are tried in order: coordinates, postcodes, OS grid, then other grids, then plus codes', async () => {
  const calls = [];
  const search = page.CVSearch;
  search.parsePostcode = (text) => (/^TQ\d/.test(text) || text === 'O 123 456' ? { area: 'tq', text } : null);
  search.lookupPostcode = async (parse) => {
    calls.push(parse.text);
    return parse.text === 'O 123 456' ? [] : [{ type: 'postcode', title: parse.text }];
  };
  try {
    let r = await search.readPositions('TQ38', null);
    assert.deepEqual(plain(r.items.map((i) => i.type)), ['postcode', 'grid']);
    assert.deepEqual([r.matched, r.error], [true, false]);
    r = await search.readPositions('51.5, -0.12', null);
    assert.deepEqual(plain(r.items.map((i) => i.type)), ['coords']);
    // A postcode parse that finds nothing still stops the other grids.
    r = await search.readPositions('O 123 456', null);
    assert.deepEqual(plain(r), { items: [], error: false, matched: true });
    r = await search.readPositions('30U 500000 5700000', null);
    assert.deepEqual(plain(r.items.map((i) => i.sub.slice(0, 3))), ['UTM']);
    r = await search.readPositions('FX8Q+3V', [-0.9, 51.4]);
    assert.deepEqual(plain(r.items.map((i) => i.title)), ['9C3WFX8Q+3V']);
    r = await search.readPositions('Reading', null);
    assert.deepEqual(plain(r), { items: [], error: false, matched: false });
    search.lookupPostcode = async () => { throw new Error('offline'); };
    const warn = page.console.warn;
    page.console.warn = () => {};
    try {
      r = await search.readPositions('TQ38', null);
    } finally { page.console.warn = warn; }
    assert.deepEqual(plain(r.items.map((i) => i.type)), ['grid']);
    assert.equal(r.error, true);
  } finally {
    delete search.parsePostcode;
    delete search.lookupPostcode;
  }
  assert.deepEqual(calls, ['TQ38', 'O 123 456']);
});
