// The search box over a scripted CVSearch: what it shows while typing, what it drops
// when answers come late, the online merge, link look-ups, the keyboard, picking,
// recent searches, the result pin and incoming text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { searchPage, place, until, sleep, plain } from './search-ui-env.js';

test('bold part of a title: the query at the start of a word, mapped back through the title', () => {
  const { boldRange } = searchPage().parts();
  const astral = '\u{1D4D0}';
  const cases = [
    ['St Ives', 'ives', 'Ives'],
    ['Bryn-y-Castell', 'y cas', 'y-Cas'],
    ['Maidenhead', 'head', null],
    ['Zu\u0308rich', 'zu', 'Zu\u0308'],
    ["St Mary's Church", 'marys', "Mary's"],
    [`${astral} Hill`, 'hill', 'Hill'],
    ['Old Sarum', 'xyz', null]
  ];
  for (const [title, query, bold] of cases) {
    const range = boldRange(title, query);
    assert.equal(range ? title.slice(range[0], range[1]) : null, bold, `${title} / ${query}`);
  }
});

test('distances, icons and the online merge', () => {
  const { distanceText, iconFor, merge } = searchPage().parts();
  assert.deepEqual([0.1234, 0.999, 2.345, 12345.6, NaN].map(distanceText), ['120 m', '1000 m', '2.3 km', '12,346 km', '']);
  const icons = [
    [{ type: 'place', kind: 'village' }, 'town'], [{ type: 'place', kind: 'fort' }, 'hillfort'],
    [{ type: 'place', kind: 'ruins' }, 'heritage'], [{ type: 'place', kind: 'castle' }, 'castle'],
    [{ type: 'place', kind: 'hills' }, 'hill'], [{ type: 'place', kind: 'river' }, 'water'],
    [{ type: 'place', kind: 'wood' }, 'wood'], [{ type: 'place', kind: 'farm' }, 'place'],
    [{ type: 'heritage', kind: 'barrow' }, 'stones'], [{ type: 'heritage', kind: 'earthwork' }, 'hillfort'],
    [{ type: 'heritage', kind: 'villa' }, 'heritage'], [{ type: 'resolve' }, 'link'], [{ type: 'online' }, 'online']
  ];
  for (const [item, icon] of icons) assert.equal(iconFor(item, false), icon, JSON.stringify(item));
  assert.equal(iconFor({ type: 'online' }, true), 'recent');

  const local = [place('Avebury'), place('Avebury Trusloe', 51.43)];
  const online = [place('Avebury', 51.101, -1.8, { type: 'online' }), place('Avebury Manor', 51.42, -1.85, { type: 'online' })];
  // The same name within 2 km is dropped; strong local results lead.
  assert.deepEqual(plain(merge(local, online).map((i) => i.title)), ['Avebury', 'Avebury Trusloe', 'Avebury Manor']);
  // Fuzzy (weak) local results follow the online ones.
  const fuzzy = local.map((i) => Object.assign({}, i, { fuzzy: true }));
  assert.deepEqual(plain(merge(fuzzy, online).map((i) => i.title)), ['Avebury Manor', 'Avebury', 'Avebury Trusloe']);
  assert.equal(merge(local, [online[0]]), local);
  const many = Array.from({ length: 8 }, (_, i) => place(`P${i}`, 50 + i));
  assert.equal(merge(many, online).length, 8);
  assert.deepEqual(plain(merge(many, online).slice(6).map((i) => i.title)), ['Avebury', 'Avebury Manor']);
});

test('typing searches once the keys pause, and a late answer for older text is never shown', async () => {
  let slow;
  const page = searchPage({
    answers: {
      suggest: (text) => (text === 'ave'
        ? new Promise((resolve) => { slow = () => resolve({ items: [place('Avenue')] }); })
        : { items: [place('Avebury')] })
    },
    storage: { 'cv.searchOnline': '0' }
  });
  page.type('a'); page.type('av'); page.type('ave');
  await until(() => slow, 'the first search');
  assert.deepEqual(page.calls.suggest.map((c) => c.text), ['ave'], 'one search for three quick keys');
  page.type('aveb');
  await until(() => page.titles().length, 'the newer answer');
  slow();
  await sleep(30);
  assert.deepEqual(page.titles(), ['Avebury']);
  assert.equal(page.input.getAttribute('aria-expanded'), 'true');
});

test('heritage results show their sources’ credits under the list; other results show none', async () => {
  const page = searchPage({
    answers: {
      suggest: (text) => ({ items: text === 'maiden' ? [place('Maiden Castle', 50.69, -2.47, { type: 'heritage', kind: 'hillfort' })] : [place('Avebury')] }),
      credits: ['Hillfort atlas (CC BY-SA 4.0)', 'Cadw (Open Government Licence v3.0)']
    },
    storage: { 'cv.searchOnline': '0' }
  });
  const credit = () => page.doc.getElementById('srch-credit').textContent;
  page.type('maiden');
  await until(() => credit(), 'the credit line');
  assert.equal(credit(), 'Hillfort atlas (CC BY-SA 4.0) · Cadw (Open Government Licence v3.0)');
  page.type('avebury');
  await until(() => page.titles()[0] === 'Avebury', 'the place answer');
  assert.equal(credit(), '');
});

test('the status line', async () => {
  const cases = [
    // [typed, answer, message]
    ['51.5', { items: [] }, ''],
    ['zqxj', { items: [] }, 'No matches for “zqxj”'],
    ['zqxj', { items: [], error: true }, 'Search data unavailable'],
    ['avebury', { items: [place('Avebury')], error: true }, 'Some search data is unavailable offline'],
    // A grid reference still being typed is no failed search.
    ['SU 12', { items: [] }, ''],
    ['BT1 1AA', { items: [], notice: 'search2.noNorthernIreland' }, 'Northern Ireland postcodes aren’t stored in this copy']
  ];
  for (const [typed, answer, message] of cases) {
    const page = searchPage({ answers: { suggest: () => answer }, storage: { 'cv.searchOnline': '0' } });
    page.type(typed);
    await until(() => page.calls.suggest.length);
    await sleep(20);
    assert.equal(page.message(), message, typed);
  }
});

test('online search: which texts go online, the merge, and answers that come too late', async () => {
  const online = [place('Avebury Manor', 51.42, -1.85, { type: 'online' })];
  const cases = [
    // [typed, local items, goes online]
    ['SU 123 456', [{ type: 'grid', title: 'SU 123 456', lat: 51.2, lon: -1.8 }], false],
    ['SN1 1AA', [{ type: 'postcode', title: 'SN1 1AA', lat: 51.5, lon: -1.7 }], false],
    ['SN1 9ZZ', [{ type: 'postcode', title: 'Near SN1 9', centreOf: 'sector', lat: 51.5, lon: -1.7 }], true],
    ['ab', [], false],
    ['123 456', [], false],
    ['avebury', [place('Avebury')], true]
  ];
  for (const [typed, items, goes] of cases) {
    const page = searchPage({ answers: { suggest: () => ({ items }), online: () => online } });
    page.type(typed);
    await until(() => page.calls.suggest.length);
    await sleep(goes ? 350 : 250);
    assert.equal(page.calls.online.length, goes ? 1 : 0, typed);
    if (goes) {
      assert.deepEqual(page.titles(), [...items.map((i) => i.title), 'Avebury Manor'], typed);
      assert.match(page.doc.getElementById('srch-foot').textContent, /OpenStreetMap/);
    }
  }

  // An online answer that arrives after the user typed more is dropped.
  let release;
  const page = searchPage({
    answers: {
      suggest: (text) => ({ items: [place(text === 'aveb' ? 'Avebury' : 'Avenue')] }),
      online: (text) => (text === 'ave' ? new Promise((resolve) => { release = () => resolve(online); }) : [])
    }
  });
  page.type('ave');
  await until(() => release, 'the online request');
  page.type('aveb');
  await until(() => page.titles()[0] === 'Avebury');
  release();
  await sleep(30);
  assert.deepEqual(page.titles(), ['Avebury']);

  // Switched off: nothing goes online.
  const off = searchPage({ answers: { suggest: () => ({ items: [place('Avebury')] }) }, storage: { 'cv.searchOnline': '0' } });
  off.type('avebury');
  await until(() => off.titles().length);
  await sleep(300);
  assert.equal(off.calls.online.length, 0);
});

test('short map links: the look-up and every message it can end with', async () => {
  const link = { type: 'resolve', title: 'Google Maps link', sub: 'Google Maps short link · looked up online', kind: 'link' };
  const view = place('Dropped pin', 51.2, -1.9, { type: 'link' });
  const failure = (code) => () => Promise.reject(Object.assign(new Error(code), { code }));
  const cases = [
    // [name, page options, resolve answer, message, titles]
    ['found', {}, () => ({ items: [place('Old Sarum', 51.09, -1.8, { type: 'link' })] }), '', ['Old Sarum']],
    ['no place', {}, () => ({ items: [] }), 'Couldn’t read a place from that link. Open it in its own app, then share the place again.', ['Dropped pin']],
    ['missing', {}, failure('missing'), 'Short map links can’t be looked up here: open the link in your browser instead', ['Dropped pin']],
    ['busy', {}, failure('busy'), 'Too many look-ups: try again in a minute', ['Dropped pin']],
    ['failed', {}, failure('failed'), 'Couldn’t look up the link: check your connection', ['Dropped pin']],
    ['switched off', { storage: { 'cv.searchOnline': '0' } }, null, 'Online look-ups are turned off', ['Dropped pin']],
    ['no api', { api: '' }, null, 'Short map links can’t be looked up here: open the link in your browser instead', ['Dropped pin']]
  ];
  for (const [name, options, resolve, message, titles] of cases) {
    const page = searchPage(Object.assign({ answers: { suggest: () => ({ items: [link, view] }), resolve } }, options));
    page.type('https://maps.app.goo.gl/abc');
    await until(() => page.calls.suggest.length);
    await sleep(40);
    assert.equal(page.message(), message, name);
    assert.deepEqual(page.titles(), titles, name);
    assert.equal(page.calls.resolve.length, resolve ? 1 : 0, name);
    assert.equal(page.calls.online.length, 0, name);
  }
});

test('keyboard: arrows cycle with the active option announced, Escape closes then empties', async () => {
  const page = searchPage({ answers: { suggest: () => ({ items: [place('A1'), place('A2'), place('A3')] }) }, storage: { 'cv.searchOnline': '0' } });
  page.type('aa');
  await until(() => page.titles().length === 3);
  const active = () => page.input.getAttribute('aria-activedescendant');
  const seen = [];
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowUp']) { page.key(key); seen.push(active()); }
  assert.deepEqual(seen, ['srch-opt-0', 'srch-opt-1', 'srch-opt-2', 'srch-opt-0', 'srch-opt-2', 'srch-opt-1']);
  assert.equal(page.doc.getElementById('srch-opt-1').getAttribute('aria-selected'), 'true');
  page.key('Escape');
  assert.equal(page.open(), false);
  assert.equal(page.input.getAttribute('aria-expanded'), 'false');
  assert.equal(page.input.value, 'aa');
  page.key('Escape');
  assert.equal(page.input.value, '');
  assert.equal(page.doc.getElementById('srch-clear').hidden, true);
});

test('Enter picks the shown first result, or waits for online results when there are none', async () => {
  const page = searchPage({ answers: { suggest: () => ({ items: [place('Avebury'), place('Avebury Trusloe')] }) }, storage: { 'cv.searchOnline': '0' } });
  page.type('avebury');
  await until(() => page.titles().length);
  page.enter();
  await until(() => page.calls.fly.length);
  assert.deepEqual(plain(page.calls.fly[0]), { center: [-1.8, 51.1], zoom: 14, essential: true });
  assert.deepEqual(page.calls.picked, ['Avebury']);
  assert.equal(page.open(), false);
  assert.ok(page.doc.querySelector('.srch-pin .srch-ring'), 'the pin rings');
  assert.equal(page.doc.querySelector('.srch-pin-name').textContent, 'Avebury');
  // The keys then move the map; "Did you mean" lines are read out as they appear.
  assert.equal(page.doc.activeElement, page.doc.getElementById('map'));
  assert.equal(page.doc.getElementById('srch-head').getAttribute('aria-live'), 'polite');

  const late = place('Silbury Hill', 51.415, -1.857, { type: 'online' });
  const waits = searchPage({
    answers: { suggest: () => ({ items: [] }), online: () => sleep(400).then(() => [late]) }
  });
  waits.input.value = 'silbury hill';
  waits.enter();
  await until(() => waits.calls.online.length, 'the online request');
  assert.equal(waits.calls.suggest[0].final, true);
  assert.equal(waits.message(), 'Searching online…');
  await until(() => waits.calls.fly.length, 'the pick after the online answer');
  assert.deepEqual(waits.calls.picked, ['Silbury Hill']);
});

test('recent searches: one entry per place, newest first; unreadable storage is left until the next pick', async () => {
  const page = searchPage({ storage: { 'cv.searchRecent': '{not json' }, answers: { suggest: (text) => ({ items: [place(text === 'x1' ? 'Avebury' : 'Old Sarum', text === 'x1' ? 51.1 : 51.09)] }) } });
  page.input.dispatchEvent(new page.window.Event('focus'));
  assert.equal(page.open(), false, 'no recents to show');
  assert.equal(page.window.localStorage.getItem('cv.searchRecent'), '{not json');
  for (const text of ['x1', 'x2', 'x1']) {
    page.type(text);
    await until(() => page.titles().length);
    page.enter();
    await until(() => page.input.value !== text);
  }
  assert.deepEqual(page.recents().map((e) => e.title), ['Avebury', 'Old Sarum']);
  assert.equal(page.calls.warm, 1);

  page.type('');
  assert.deepEqual(page.titles(), ['Avebury', 'Old Sarum']);
  assert.equal(page.doc.querySelector('#srch-head .srch-head-title').textContent, 'Recent searches');
  page.doc.querySelector('#srch-head button').dispatchEvent(new page.window.Event('click'));
  assert.equal(page.window.localStorage.getItem('cv.searchRecent'), null);
  assert.equal(page.open(), false);
});

test('a stored entry keeps its fields, drops the link source from its line, and the list keeps 10', async () => {
  const page = searchPage();
  const parts = page.parts();
  for (let i = 0; i < 12; i++) parts.saveRecent(place(`P${i}`, 50 + i, -1.123456789));
  parts.saveRecent({ type: 'resolve', title: 'Old Sarum', sub: 'Old Sarum · from Google Maps link', lat: 51.0931812, lon: -1.8043, zoom: 16, short: 'Old Sarum' });
  const list = page.recents();
  assert.equal(list.length, 10);
  assert.deepEqual(list[0], { title: 'Old Sarum', sub: 'Old Sarum', lon: -1.8043, lat: 51.09318, zoom: 16, type: 'link', short: 'Old Sarum' });
  assert.equal(list[1].lon, -1.12346);
});

test('picking a grid reference outlines squares of 100 m and more; reduced motion has no ring', async () => {
  const cases = [
    [{ type: 'grid', title: 'SU 12 45', e: 412500, n: 145500, size: 1000, lat: 51.2, lon: -1.8, zoom: 14 }, 1],
    [{ type: 'grid', title: 'SU 1234 4567', e: 412345, n: 145675, size: 10, lat: 51.2, lon: -1.8, zoom: 17 }, 0]
  ];
  for (const [item, squares] of cases) {
    const page = searchPage({ answers: { suggest: () => ({ items: [item] }) }, reducedMotion: true });
    page.type(item.title);
    await until(() => page.titles().length);
    page.enter();
    await until(() => page.calls.fly.length);
    assert.equal(page.calls.layers.length, squares, item.title);
    if (squares) {
      const layer = page.calls.layers[0];
      assert.deepEqual(plain([layer.id, layer.paint['line-dasharray']]), ['srch-sq', [2, 1.5]]);
      const coords = page.window.CV.map.getSource('srch-sq').data.geometry.coordinates;
      assert.deepEqual(plain(coords[0]), [412000 / 1e5 - 6, 145000 / 1e5 + 49]);
    }
    assert.equal(page.doc.querySelector('.srch-ring'), null);
  }
});

test('spot links and sharing without a share facility', async () => {
  const page = searchPage();
  const { spotLink, shareSpot } = page.window.CV.search;
  const cases = [
    [place('Avebury', 51.428571, -1.854321, { zoom: 14 }), 'https://corvane.app/at?lat=51.42857&lon=-1.85432&z=14&q=Avebury'],
    [{ type: 'coords', title: '51.5, -0.1', lat: 51.5, lon: -0.1, zoom: 20 }, 'https://corvane.app/at?lat=51.50000&lon=-0.10000&z=18'],
    [{ type: 'place', title: 'Far', lat: 1, lon: 2 }, 'https://corvane.app/at?lat=1.00000&lon=2.00000&z=12&q=Far']
  ];
  for (const [item, link] of cases) assert.equal(spotLink(item), link);
  let copied = null;
  Object.defineProperty(page.window.navigator, 'share', { value: undefined, configurable: true });
  Object.defineProperty(page.window.navigator, 'clipboard', { value: { writeText: async (s) => { copied = s; } }, configurable: true });
  await shareSpot(cases[0][0]);
  assert.equal(copied, cases[0][1]);
  assert.deepEqual(page.calls.toast, ['Link copied: paste it anywhere to share this spot.']);
});

test('the paste button: nothing to paste, and long text cut to 2000 characters', async () => {
  const page = searchPage({ storage: { 'cv.searchOnline': '0' } });
  let clip = '   ';
  Object.defineProperty(page.window.navigator, 'clipboard', { value: { readText: async () => clip }, configurable: true });
  const paste = page.doc.getElementById('srch-paste');
  paste.dispatchEvent(new page.window.Event('click'));
  await until(() => page.calls.toast.length);
  assert.deepEqual(page.calls.toast, ['Nothing to paste here: press and hold the search box, then choose Paste.']);
  clip = `  ${'a'.repeat(2500)}  `;
  paste.dispatchEvent(new page.window.Event('click'));
  await until(() => page.calls.suggest.length);
  assert.equal(page.input.value.length, 2000);
  assert.equal(page.calls.suggest[0].text.length, 2000);
  assert.equal(page.doc.getElementById('srch-clear').hidden, false);
});

test('incoming text: app links, start-up addresses, and when it picks at once', async () => {
  const { incomingText, startupText } = searchPage().parts();
  const texts = [
    ['corvanemaps:?q=Avebury', 'Avebury'], ['corvanemaps://search?text=SU%20123%20456', 'SU 123 456'],
    ['corvanemaps:?z=3', ''], ['  SU 123 456  ', 'SU 123 456'], ['x'.repeat(2100), 'x'.repeat(2000)]
  ];
  for (const [given, read] of texts) assert.equal(incomingText(given), read, given.slice(0, 30));
  const loc = (href) => new URL(href);
  assert.equal(startupText(loc('corvane://app.corvane/index.html?q=corvanemaps%3A%3Fq%3DAvebury')), 'corvanemaps:?q=Avebury');
  assert.equal(startupText(loc('https://corvane.app/at?lat=51.4&lon=-1.85&z=14')), 'https://corvane.app/at?lat=51.4&lon=-1.85&z=14');
  assert.equal(startupText(loc('corvane://app.corvane/index.html?lat=51.4&lon=-1.85')), '51.4, -1.85');
  assert.equal(startupText(loc('corvane://app.corvane/index.html#12/51/-1')), '');

  const cases = [
    // [items, picked]
    [[place('Avebury')], 'Avebury'],
    [[place('Avebury'), place('Avebury Trusloe')], null],
    [[{ type: 'coords', title: '51.4, -1.85', short: '51.4, -1.85', lat: 51.4, lon: -1.85 }, place('Avebury')], '51.4, -1.85']
  ];
  for (const [items, picked] of cases) {
    const page = searchPage({ url: 'corvane://app.corvane/index.html?q=corvanemaps%3A%3Fq%3DAvebury', answers: { suggest: () => ({ items }) }, storage: { 'cv.searchOnline': '0' } });
    await until(() => page.calls.suggest.length);
    await sleep(20);
    assert.deepEqual(page.calls.suggest.map((c) => [c.text, c.final]), [['Avebury', true]]);
    assert.deepEqual(page.calls.picked, picked ? [picked] : []);
    assert.equal(page.open(), !picked);
  }
});

test('a dismissal drops the answer on its way, and a language change renders again', async () => {
  let release;
  const page = searchPage({
    answers: { suggest: () => new Promise((resolve) => { release = () => resolve({ items: [place('Avebury')] }); }) },
    storage: { 'cv.searchOnline': '0' }
  });
  page.type('ave');
  await until(() => release);
  page.window.CVSearch.dismiss();
  release();
  await sleep(20);
  assert.deepEqual(page.titles(), []);
  assert.equal(page.open(), false);

  const fr = searchPage({ answers: { suggest: () => ({ items: [] }) }, storage: { 'cv.searchOnline': '0' } });
  fr.type('zqxj');
  await until(() => fr.message());
  fr.window.CVI18n.set('fr');
  assert.equal(fr.doc.getElementById('srch-clear').getAttribute('aria-label'), 'Effacer la recherche');
  assert.equal(fr.message(), fr.window.CVI18n.t('search.none', { q: 'zqxj' }));
});
