// The search module on the fixture index the test build makes with the index builder
// (tests/data/fixtures/search; its README tells the story of each row): matching and
// ranking steps, the fixture's places, postcodes, finds and addresses, both-ways decimal
// pairs, links handed to the search, and what a missing, failing or damaged index file does.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { loadSearch, titles, config, noFixture } from './search-helpers.js';

const LONDON = [-0.12, 51.5];
// Answers come from the page's realm: compare them as plain data.
const same = (actual, expected, message) => assert.deepEqual(JSON.parse(JSON.stringify(actual ?? null)), expected, message);
const quiet = (window) => { window.console.warn = () => {}; return window; };

describe('matching steps', () => {
  const { CVSearch } = loadSearch();

  test('normalisation folds letters, drops apostrophes and marks, and collapses separators', () => {
    const rows = [
      ['Ærøskøbing', 'aeroskobing'], ['St. Albans’', 'st albans'], ['Llŷn', 'llyn'], ['Straße', 'strasse'],
      ['Łódź', 'lodz'], ['  --  ', ''], ['Ben Nevis (Beinn Nibheis)', 'ben nevis beinn nibheis'], ['ＡＢＣ１', 'abc1'],
      ["O'Neill", 'oneill'], ['İstanbul', 'istanbul']
    ];
    for (const [text, want] of rows) assert.equal(CVSearch.norm(text), want, text);
  });

  test('fuzzy distances: whole and prefix, swaps cost one, long texts give up', () => {
    const rows = [
      ['wolvarhamptom', 'wolverhampton', 2, { whole: 2 }],
      ['wolvrehampton', 'wolverhampton', 2, { whole: 1 }],
      ['wolverh', 'wolverhampton', 1, { prefix: 0, whole: 2 }],
      ['wolvrh', 'wolverhampton', 1, { prefix: 1 }],
      ['abcd', 'wxyz', 1, { prefix: 2, whole: 2 }],
      ['a'.repeat(61), 'a'.repeat(61), 2, { prefix: 3, whole: 3 }]
    ];
    for (const [q, t, L, want] of rows) {
      const got = CVSearch.fuzzy(q, t, L);
      for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${q} ~ ${t}: ${k}`);
    }
  });

  test('shard choice follows split shards and needs two characters', () => {
    const shards = { ab: [3, 100], st: [9, 900, true], sta: [5, 500], stb: [4, 400, true] };
    const rows = [['abbey', 'ab'], ['stalbans', 'sta'], ['st', 'st'], ['stx', null], ['stb', 'stb'], ['stbz', null], ['a', null], ['zz', null]];
    for (const [q, want] of rows) assert.equal(CVSearch.shardKey(q, shards), want, q);
  });

  test('match levels and short names', () => {
    const rows = [
      ['River Thames', 'thames', 3], ['River Thames', 'river thames', 3], ['Thames Ditton', 'thames', 2],
      ['Thames Ditton', 'ditton', 1], ['Stoke on Trent', 'stoke trent', 1], ['Stokesay', 'trent', 0], ['Newport', 'new port', 3]
    ];
    for (const [name, q, level] of rows) assert.equal(CVSearch.match(name, q), level, `${name} / ${q}`);
    assert.equal(CVSearch.shortName('Old Sarum'), 'Old Sarum');
    assert.equal(CVSearch.shortName('Llanfairpwllgwyngyll and the Menai Strait'), 'Llanfairpwllgwyngyll and…');
    assert.equal(CVSearch.shortName('Abcdefghijklmnopqrstuvwxyz, Kent'), 'Abcdefghijklmnopqrstuvwxyz…');
    assert.ok(Math.abs(CVSearch.km([-0.1278, 51.5074], [2.3522, 48.8566]) - 343.5) < 1);
  });
});

describe('names on the fixture index', { skip: noFixture }, () => {
  const { CVSearch } = noFixture ? {} : loadSearch();
  const suggest = (text, centre = LONDON, options = {}) => CVSearch.suggest(text, centre, options);

  test('short queries, saint and st, alternative names', async () => {
    same(titles(await suggest('a')), []);
    const st = await suggest('st albans'), saint = await suggest('saint albans');
    same(titles(st), ['St Albans']);
    same(titles(saint), ['St Albans']);
    const [swansea] = (await suggest('Swansea')).items;
    same([swansea.title, swansea.value, swansea.short, swansea.kind, swansea.sub],
      ['Swansea (Abertawe)', 'Swansea', 'Swansea', 'city', 'City · Swansea']);
    assert.equal((await suggest('Abertawe')).items[0].title, 'Abertawe');
  });

  test('specific names, stripped words and merging of one feature', async () => {
    const thames = await suggest('thames');
    assert.equal(thames.items.filter((i) => i.title === 'River Thames').length, 1, 'two records 30 km apart are one river');
    assert.ok(titles(thames).includes('Thames Ditton'));
    // The hill is "Pleasant" once "Mount" goes; the village of that name never loses its first word.
    same((await suggest('pleasant')).items.map((i) => [i.title, i.kind]), [['Mount Pleasant', 'hill'], ['Mount Pleasant', 'village']]);
    same(titles(await suggest('mhor')), ['Beinn Mhor']);
    same(titles(await suggest('newton')), ['Newton', 'Newton'], 'two villages 2 km apart stay apart');
  });

  test('a later part of a name is found from its first word', async () => {
    for (const text of ['Yr Wyddfa', 'wyddfa', 'Snowdon']) {
      same((await suggest(text, [-4, 53])).items.map((i) => [i.title, i.kind])[0], ['Snowdon - Yr Wyddfa', 'hill'], text);
    }
  });

  test('places and heritage names of one site share a slot', async () => {
    const sarum = (await suggest('old sarum')).items;
    same(sarum.map((i) => [i.type, i.kind]), [['place', 'settlement']], 'a settlement keeps its place record');
    const law = (await suggest('traprain law')).items;
    same(law.map((i) => [i.type, i.kind, i.sub]), [['heritage', 'hillfort', 'Hillfort · East Lothian']], 'a hill gives way to the hillfort');
  });

  test('typing errors: fuzzy results and did-you-mean', async () => {
    const wrong = await suggest('litlehamptn');
    same(titles(wrong), ['Littlehampton']);
    assert.equal(wrong.items[0].fuzzy, true);
    assert.equal(wrong.didYouMean, 'Littlehampton');
    const short = await suggest('elx');
    same([titles(short), short.didYouMean], [[], ''], 'three letters get no fuzzy pass');
    same(titles(await suggest('litlehamptn', LONDON, { fuzzy: false })), []);
  });

  test('qualifiers: countries, counties and US states', async () => {
    const wales = (await suggest('Newport, Wales')).items;
    same(wales.map((i) => [i.title, i.areaLabel]), [['Newport (Casnewydd)', 'Newport']]);
    const wight = (await suggest('Newport Isle of Wight')).items;
    same(wight.map((i) => i.areaLabel), ['Isle of Wight']);
    const oregon = (await suggest('Portland OR')).items;
    assert.equal(oregon[0].areaLabel, 'Oregon, USA');
    const address = await suggest('Springfield, IL 62701');
    assert.equal(address.items[0].title, 'Springfield');
    assert.ok(address.items[0].sub.endsWith(' · town from the address'), address.items[0].sub);
  });

  test('finds by title, nearest first, at most three', async () => {
    const finds = [
      { id: 'a', title: 'Roman coin', t: Date.UTC(2025, 2, 6), lon: -1.8, lat: 51.1 },
      { id: 'b', title: 'Roman brooch', t: Date.UTC(2025, 2, 7), lon: -0.13, lat: 51.5 },
      { id: 'c', title: 'Coin, Roman', t: Date.UTC(2025, 2, 8), lon: -0.12, lat: 51.5 },
      { id: 'd', title: 'Buckle', t: Date.UTC(2025, 2, 9), lon: -0.12, lat: 51.5 },
      { id: 'e', title: 'Roman nail', t: 0, lon: NaN, lat: 51.5 }
    ];
    const answer = await suggest('roman', LONDON, { finds });
    const found = answer.items.filter((i) => i.type === 'find');
    same(found.map((i) => i.id), ['b', 'a', 'c']);
    assert.equal(found[0].sub, 'Your find · 7 Mar 2025');
    assert.equal(found[0].zoom, 17);
  });

  test('a recent pick lifts its place', async () => {
    const plain = await suggest('portland', null);
    assert.equal(plain.items[0].areaLabel, 'Oregon, USA');
    const recent = [{ title: 'Portland', lat: 43.6615, lon: -70.2553 }];
    const lifted = await suggest('portland', null, { recent });
    assert.equal(lifted.items[0].areaLabel, 'Maine, USA');
    assert.equal(recent.length, 1, 'the caller\'s list is left alone');
  });
});

describe('postcodes and addresses', { skip: noFixture }, () => {
  const { CVSearch } = noFixture ? {} : loadSearch();
  const suggest = (text) => CVSearch.suggest(text, LONDON, {});

  test('units, sectors and districts', async () => {
    const unit = (await suggest('SO17 1BJ')).items;
    same(unit.map((i) => [i.title, i.value, i.zoom]), [['Near SO17 1', 'SO17 1BJ', 15], ['SO17', 'SO17', 13]]);
    assert.equal(unit[0].sub, "SO17 1BJ isn't stored offline: centre of its sector · Portswood, Southampton");
    assert.equal(unit[0].short, 'Portswood');
    same(titles(await suggest('so171bj')), ['Near SO17 1', 'SO17']);
    same(titles(await suggest('SO17 1')), ['SO17 1', 'SO17']);
    same(titles(await suggest('SO171')), ['SO17 1']);
    same(titles(await suggest('B1')), ['B1', 'B10', 'B11', 'B12', 'B13', 'B14', 'B15', 'B16']);
    same(titles(await suggest('SO1')), ['SO14', 'SO15', 'SO16', 'SO17', 'SO18', 'SO19']);
    const none = await suggest('ZZ1');
    same([titles(none), none.error], [[], false]);
    const lost = await suggest('ZE1 0AA');
    same([titles(lost), lost.error], [[], true], 'a listed area whose file is gone');
    const district = (await suggest('SO14 9ZZ')).items[0];
    same([district.title, district.zoom], ['Near SO14', 13]);
  });

  test('a postcode inside an address answers it', async () => {
    const answer = await suggest('10 Downing Street, London SW1A 2AA');
    assert.equal(answer.items.length, 1);
    assert.equal(answer.items[0].value, 'SW1A 2AA');
    assert.equal(answer.items[0].short, 'Westminster');
    assert.ok(answer.items[0].sub.endsWith(' · from the address'));
  });

  test('parsePostcode forms', () => {
    const rows = [
      ['SO17 1BJ', { form: 'unit', area: 'SO', outward: 'SO17', sector: 'SO17 1', unit: 'SO17 1BJ' }],
      ['ec1a-1bb', { form: 'unit', area: 'EC', outward: 'EC1A', sector: 'EC1A 1', unit: 'EC1A 1BB' }],
      ['SO17 1', { form: 'sector', area: 'SO', outward: 'SO17', sector: 'SO17 1' }],
      ['b1', { form: 'outward', area: 'B', outward: 'B1' }],
      ['Swansea', null], ['51.5', null], ['', null]
    ];
    for (const [text, want] of rows) same(CVSearch.parsePostcode(text) && { ...CVSearch.parsePostcode(text) }, want, text);
  });
});

describe('plus codes with a town name', { skip: noFixture }, () => {
  test('a short code is completed near the town the index knows, else a notice', async () => {
    const { window, CVSearch } = loadSearch();
    const full = window.CVCoords.olc.encode(51.7527, -0.336);
    const near = (await CVSearch.suggest(full.slice(4) + ' St Albans', null)).items;
    same(near.map((i) => [i.type, i.title, i.sub.split(' · ')[0]]), [['coords', full, 'Plus Code near St Albans']]);
    assert.ok(Math.abs(near[0].lat - 51.7527) < 0.001 && Math.abs(near[0].lon + 0.336) < 0.001);
    const [notice] = (await CVSearch.suggest(full.slice(4) + ' Nowhereville', null)).items;
    same([notice.type, notice.title], ['notice', full.slice(4)]);
  });
});

describe('decimal pairs that read both ways', () => {
  const { CVSearch } = loadSearch();
  const pairs = (answer) => answer.items.map((i) => [i.lat, i.lon, i.sub.split(' · ')[0]]);

  test('the reading nearer the map centre comes first', async () => {
    same(pairs(await CVSearch.suggest('-0.12 51.5', LONDON)),
      [[51.5, -0.12, 'Read as longitude, latitude'], [-0.12, 51.5, 'Latitude, longitude']]);
    same(pairs(await CVSearch.suggest('-0.12 51.5', null)),
      [[-0.12, 51.5, 'Latitude, longitude'], [51.5, -0.12, 'Read as longitude, latitude']]);
    same(pairs(await CVSearch.suggest('51.5, -0.12', [51.5, -0.12])),
      [[-0.12, 51.5, 'Read as longitude, latitude'], [51.5, -0.12, 'Latitude, longitude']]);
    same(pairs(await CVSearch.suggest('51,5 -0,12', LONDON)).map((p) => p[2]),
      ['Latitude, longitude', 'Read as longitude, latitude']);
  });

  test('pairs with one reading keep one item', async () => {
    same(pairs(await CVSearch.suggest('-0.12 151.5', LONDON)), [[-0.12, 151.5, 'Latitude, longitude']]);
    same(pairs(await CVSearch.suggest('151.5 -0.12', LONDON)), [[-0.12, 151.5, 'Read as longitude, latitude']]);
    same(pairs(await CVSearch.suggest('51.5 51.5', LONDON)).length, 1);
    same(pairs(await CVSearch.suggest('100, 100', LONDON)), []);
  });
});

describe('links handed to the search', { skip: noFixture }, () => {
  const { CVSearch } = noFixture ? {} : loadSearch();
  const G = `www.${config.links.google}.com`;

  test('a place link, a view link, a short link and a search link', async () => {
    const place = await CVSearch.suggest(`https://${G}/maps/place/Old+Sarum/@51.0932,-1.8043,16z/data=!3d51.0936!4d-1.8047`, LONDON);
    same(place.items.map((i) => [i.type, i.title, i.zoom, i.exact]), [['link', 'Old Sarum', 16, true]]);
    assert.equal(place.link.type, 'point');
    const viewed = (await CVSearch.suggest(`https://${G}/maps/@51.0932,-1.8043,15z`, LONDON)).items[0];
    assert.equal(viewed.sub, 'Google Maps link (map view) · 51.0932, -1.8043');
    assert.equal(viewed.zoom, 15);
    const short = (await CVSearch.suggest(`https://${config.links.googleMapsShort}/AbC12`, LONDON)).items;
    same(short.map((i) => [i.type, i.sub]), [['resolve', 'Google Maps short link · looked up online']]);
    const labelled = (await CVSearch.suggest(`Old Sarum https://${config.links.googleMapsShort}/AbC12`, LONDON)).items;
    same(labelled.map((i) => [i.type, i.title]), [['resolve', 'Old Sarum'], ['place', 'Old Sarum']]);
    const osm = (await CVSearch.suggest(`https://www.${config.links.osm}/way/23654612#map=16/51.43/-1.85`, LONDON)).items;
    same(osm.map((i) => [i.type, i.sub]), [
      ['resolve', 'OpenStreetMap way 23654612 · looked up online'],
      ['link', 'OpenStreetMap link (map view) · 51.43, -1.85']
    ]);
  });

  test('a search link keeps results near its view, else offers the view', async () => {
    const near = await CVSearch.suggest(`https://${G}/maps/search/thames/@51.49,-0.61,12z`, LONDON);
    same(near.items.map((i) => [i.title, i.sub]), [['River Thames', 'River · Windsor and Maidenhead · from Google Maps link']]);
    const nothing = await CVSearch.suggest(`https://${G}/maps/search/zzyzx+qqq/@51.75,-1.25,12z`, LONDON);
    same(nothing.items.map((i) => [i.type, i.title, i.exact]), [['link', 'zzyzx qqq', false]]);
  });

  test('notices for what3words and links without a position', async () => {
    const words = (await CVSearch.suggest('///filled.count.soap', LONDON)).items[0];
    same([words.type, words.title, words.url], ['notice', '///filled.count.soap', `https://${config.links.what3words}/filled.count.soap`]);
    const none = (await CVSearch.suggest('https://example.org/page', LONDON)).items[0];
    same([none.type, none.title, none.sub], ['notice', 'No location in this link',
      'example.org link without a position we can read. Open it in its own app, then share the place again.']);
    same(titles(await CVSearch.suggest('https://example.org/page', LONDON, { noLinks: true })), []);
  });

  test('source names', () => {
    const rows = [['google', 'Google Maps'], ['geo', 'Map'], ['', 'Map'], [config.links.plusCodes, 'Plus Codes'],
      ['www.example.org', 'example.org'], ['corvane', 'Corvane Maps'], ['geohack', 'Wikipedia']];
    for (const [source, name] of rows) assert.equal(CVSearch.sourceName(source), name);
  });
});

describe('second lines in another language', { skip: noFixture }, () => {
  test('describe follows a change of language', async () => {
    const { window, CVSearch } = loadSearch();
    const [albans] = (await CVSearch.suggest('st albans', LONDON)).items;
    const [pair] = (await CVSearch.suggest('-0.12 51.5', LONDON)).items;
    window.CVI18n.set('fr');
    assert.equal(CVSearch.describe(albans), 'Ville · Hertfordshire');
    assert.equal(CVSearch.describe(pair), 'Lu comme longitude, latitude · Quadrillage OS TQ 30591 79571');
  });
});

describe('missing, failing and damaged index files', { skip: noFixture }, () => {
  test('without the heritage root places are found and nothing is reported', async () => {
    // A 404, or the page itself, which is what the embedded file table gives for a file it lacks.
    for (const absent of [{ missing: ['heritage/index.json'] }, { page: ['heritage/index.json'] }]) {
      const { CVSearch, reads, window } = loadSearch(absent);
      quiet(window);
      const answer = await CVSearch.suggest('traprain law', LONDON);
      same([titles(answer), answer.error], [['Traprain Law'], false]);
      await CVSearch.suggest('old sarum', LONDON);
      assert.equal(reads.filter((p) => p === 'heritage/index.json').length, 1, 'an absent root is not asked again');
    }
    const { CVSearch, window } = loadSearch({ page: ['places/index.json', 'heritage/index.json'] });
    quiet(window);
    const none = await CVSearch.suggest('maiden castle', LONDON);
    same([titles(none), none.error], [[], true], 'a build without the place index says so');
  });

  test('an unreadable shard leaves its results out, sets the error, and is read again next time', async () => {
    const { CVSearch, reads, window } = loadSearch({ fail: ['places/n/sw.json'] });
    quiet(window);
    const answer = await CVSearch.suggest('swansea', LONDON);
    same([titles(answer), answer.error], [[], true]);
    await CVSearch.suggest('swansea', LONDON);
    assert.equal(reads.filter((p) => p === 'places/n/sw.json').length, 2);
    const other = await CVSearch.suggest('st albans', LONDON);
    same([titles(other), other.error], [['St Albans'], false]);
  });

  test('damaged files: a shard, an index and a postcode file', async () => {
    // The test build cuts the shard of Quarry Bank short.
    const cut = loadSearch();
    quiet(cut.window);
    const bank = await cut.CVSearch.suggest('quarry bank', LONDON);
    same([titles(bank), bank.error], [[], true]);
    for (const damaged of ['places/n/st.json', 'places/index.json']) {
      const { CVSearch, window } = loadSearch({ damaged: [damaged], missing: ['heritage/index.json'] });
      quiet(window);
      const answer = await CVSearch.suggest('st albans', LONDON);
      same([titles(answer), answer.error], [[], true], damaged);
    }
    const { CVSearch, window } = loadSearch({ damaged: ['places/pc/so.json'] });
    quiet(window);
    const answer = await CVSearch.suggest('SO17 1BJ', LONDON);
    same([titles(answer), answer.error], [[], true]);
  });

  test('suggestions in flight share one read of each file', async () => {
    const { CVSearch, reads } = loadSearch();
    CVSearch.warm();
    await Promise.all(['tha', 'tham', 'thame', 'thames'].map((t) => CVSearch.suggest(t, LONDON)));
    assert.equal(reads.filter((p) => p === 'places/n/tha.json').length, 1);
    assert.equal(reads.filter((p) => p === 'places/index.json').length, 1);
  });
});
