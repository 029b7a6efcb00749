// Information sheets: which rules the sheet gives for the legal area at the centre, the
// monument rule in a copy with and without England's monument data, the first start
// until "I understand", the dialog's keys, and the data sheet crediting exactly the
// search data this copy carries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadPage, webRoot } from '../page-env.js';

const LANGS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];
const PACKS = LANGS.map((tag) => `i18n/${tag}.js`);
const COVERAGE = ['coverage/ring-set.js', ...['us-lower48', 'nl-ahn', 'nl-abroad', 'nz-linz', 'ca-hrdem', 'ca-land', 'dk-dhm',
  'dk-abroad', 'at-als', 'at-abroad'].map((m) => `coverage/data/${m}.js`)];
const SHEETS = ['layers/strings-layers.js', 'info/strings-info.js', 'info/info-sheets.js'];
const FOOTER = '<aside id="sheet"><footer class="foot"><nav class="foot-links"><a href="https://corvane.app/terms">Terms</a></nav></footer></aside>';
const json = (path) => JSON.parse(readFileSync(webRoot + path, 'utf8'));

function sheets({ before } = {}) {
  const window = loadPage([...PACKS, 'i18n/i18n.js', ...COVERAGE, ...SHEETS], { languages: ['en-GB'], before });
  const parts = window.CVUtil.module('CVInfo', { onWindow: false }).parts;
  // The rules shown, as the keys whose en-GB texts the list items carry.
  const shownRules = (lng, lat) => {
    const box = window.document.createElement('div');
    box.innerHTML = parts.rulesSheet([lng, lat]);
    return { title: box.querySelector('h2').textContent, items: [...box.querySelectorAll('li')].map((li) => li.textContent),
      paragraphs: box.querySelectorAll('p').length, ok: !!box.querySelector('#infoOk') };
  };
  return { window, parts, shownRules };
}

test('the rules sheet follows the legal area at the map centre', (t) => {
  const { window, parts, shownRules } = sheets();
  t.after(() => window.happyDOM.close());
  const text = (key) => window.CVI18n.t(key).replace(/<[^>]+>/g, '').replace(/\{\w+\}/g, '');
  const lead = (key) => text(key).slice(0, 15);
  const DEFAULT = ['rules.permission', 'rules.monumentsMissing', 'rules.treasure', 'rules.codes', 'rules.lidar'];
  // place, lng, lat, the area from the outlines, the rules listed (null: the United States sheet)
  const cases = [
    ['Avebury', -1.854, 51.428, '', DEFAULT],
    ['Paris', 2.35, 48.85, '', DEFAULT],
    ['Denmark by the German border', 9.4, 54.86, 'dkb', ['rules.permission', 'rules.border.dk', 'rules.dk', 'rules.lidar']],
    ['central Jutland', 9.3, 56.2, 'dk', ['rules.permission', 'rules.dk', 'rules.lidar']],
    ['Styria', 14.9, 47.3, 'at', ['rules.permission', 'rules.at', 'rules.lidar']],
    ['Austria by the Slovak border', 16.95, 48.6, 'atb', ['rules.permission', 'rules.border.at', 'rules.at', 'rules.lidar']],
    ['Utrecht', 5.12, 52.09, 'nl', ['rules.permission', 'rules.nl', 'rules.lidar']],
    ['Baarle', 4.93, 51.44, 'border', ['rules.permission', 'rules.border', 'rules.lidar']],
    ['Wellington', 174.78, -41.29, 'nz', ['rules.permission', 'rules.nz', 'rules.lidar']],
    ['Chatham Islands', -176.5, -44, 'nz', ['rules.permission', 'rules.nz', 'rules.lidar']],
    ['Ottawa', -75.7, 45.42, 'ca', ['rules.permission', 'rules.ca', 'rules.lidar']],
    ['central Ohio', -82.9, 40.0, '', null],
  ];
  for (const [place, lng, lat, area, keys] of cases) {
    assert.equal(parts.legalArea(lng, lat), area, place);
    const shown = shownRules(lng, lat);
    if (keys) {
      assert.equal(shown.title, 'Before you head out', place);
      assert.deepEqual(shown.items.map((s) => s.slice(0, 15)), keys.map(lead), place);
    } else {
      assert.equal(shown.title, 'Before you head out · United States', place);
      assert.deepEqual([shown.items.length, shown.paragraphs], [0, 2], place);
    }
    assert.ok(shown.ok, `${place}: the sheet ends with "I understand"`);
  }

  // The area note's answer wins when it is loaded; an unknown answer falls back to the default.
  window.CVLegalArea = () => 'caus';
  assert.deepEqual(shownRules(-123.0, 49.0).items.map((s) => s.slice(0, 15)),
    ['rules.permission', 'rules.border.caus', 'rules.ca', 'history.rules', 'rules.lidar'].map(lead));
  window.CVLegalArea = () => 'xx';
  assert.equal(parts.legalArea(-1.854, 51.428), '');
  delete window.CVLegalArea;
});

test('the monument rule says what this copy carries, in every language', (t) => {
  const { window, shownRules } = sheets();
  t.after(() => window.happyDOM.close());
  const monumentRule = () => shownRules(-1.854, 51.428).items[1];
  assert.match(monumentRule(), /This copy shows no monument data for England/);
  assert.match(monumentRule(), /National Heritage List/);
  assert.doesNotMatch(monumentRule(), /red on the map/);
  const link = window.document.createElement('div');
  link.innerHTML = window.CVUtil.module('CVInfo', { onWindow: false }).parts.rulesSheet([-1.854, 51.428]);
  const nhle = [...link.querySelectorAll('a')].find((a) => a.textContent === 'National Heritage List');
  assert.equal(nhle.getAttribute('href'), 'https://historicengland.org.uk/listing/the-list/');
  assert.deepEqual([nhle.getAttribute('target'), nhle.getAttribute('rel')], ['_blank', 'noopener']);

  // Every language has its own text for both forms, each naming the list by its link.
  const english = {};
  for (const lang of LANGS) {
    window.CVI18n.set(lang);
    for (const key of ['rules.monuments', 'rules.monumentsMissing']) {
      const text = window.CVI18n.t(key);
      assert.match(text, /\{nhle\}/, `${lang} ${key}`);
      if (lang === 'en-GB') english[key] = text;
      else assert.notEqual(text, english[key], `${lang} ${key} is translated`);
    }
  }
  window.CVI18n.set('en-GB');

  window.CVMonuments = { count: 3, date: '2026-10-18' };
  assert.match(monumentRule(), /In England they're red on the map/);
});

test('the data sheet credits the search data this copy carries and nothing it lacks', (t) => {
  const { window, parts } = sheets();
  t.after(() => window.happyDOM.close());
  const files = [json('places/index.json'), json('heritage/index.json')];
  const box = window.document.createElement('div');
  const render = (context) => { box.innerHTML = parts.dataSheet(context); return box.textContent; };
  const text = render({ centre: [-1.8, 51.4], searchFiles: files, catalogue: { national: [], proAreas: [] } });

  // Every source of every embedded search file has its row, with its credit.
  for (const file of files) {
    for (const source of file.sources) {
      assert.ok(text.includes(source.name), `${source.name} credited`);
      for (const line of source.attribution) assert.ok(text.includes(line), `${source.name}: ${line}`);
    }
  }
  assert.match(text, /Cadw.*Open Government Licence/);
  assert.match(text, /Atlas of Hillforts.*CC BY-SA 4\.0/);
  // Data this copy does not ship is not named.
  for (const absent of ['OS Open Rivers', 'Scheduled Monuments from the National Heritage List', 'Photon']) {
    assert.ok(!text.includes(absent), `${absent} not credited`);
  }
  // The monument data, when present, is credited with its count and stored date.
  const withMonuments = render({ centre: [-1.8, 51.4], searchFiles: files, monuments: { count: 20003, date: '2026-10-18' } });
  assert.match(withMonuments, /Scheduled Monuments from the National Heritage List for England/);
  assert.match(withMonuments, /20,003 monuments, data of 18 October 2026, kept on this device\./);
  // The enhanced views credit what the relief engine reads: England's 1 m model, the terrain tiles elsewhere.
  const enhanced = render({ catalogue: { proAreas: [{ sfx: '' }, { sfx: '-nl' }] } });
  assert.match(enhanced, /Environment Agency LiDAR Composite DTM 1m/);
  assert.match(enhanced, /Netherlands, and England where its 1 m model has no data, computed by Corvane from the Mapterhorn/);
  assert.doesNotMatch(enhanced, /AHN/);
  // The online search is credited only when the service is configured.
  assert.match(render({ searchFiles: files, online: true }), /Photon by komoot/);
  // In French every credit's label takes a narrow no-break space before its colon.
  window.CVI18n.set('fr');
  render({ centre: [-1.8, 51.4], searchFiles: files, catalogue: { national: [], proAreas: [] } });
  const labels = [...box.querySelectorAll('li > b')].map((b) => b.textContent);
  assert.ok(labels.length > 2);
  assert.deepEqual(labels.filter((label) => !label.endsWith('\u202f:')), []);
});

// ---- the dialog -------------------------------------------------------------------------------

function dialogPage({ storage = {}, automated = false, before: also } = {}) {
  const window = loadPage([...PACKS, 'i18n/i18n.js', ...SHEETS, 'info/info.js'], {
    languages: ['en-GB'],
    html: `${FOOTER}<button id="before">before</button>`,
    before(w) {
      for (const [k, v] of Object.entries(storage)) w.localStorage.setItem(k, v);
      Object.defineProperty(w.navigator, 'webdriver', { get: () => automated, configurable: true });
      w.CV = { map: { getCenter: () => ({ lng: -1.854, lat: 51.428 }) } };
      if (also) also(w);
    },
  });
  const $ = (sel) => window.document.querySelector(sel);
  const key = (k, shiftKey = false) => window.document.activeElement.dispatchEvent(
    new window.KeyboardEvent('keydown', { key: k, shiftKey, bubbles: true, cancelable: true }));
  const shown = () => !!$('#info') && !$('#info').hidden;
  return { window, $, key, shown };
}

test('first start: the rules stay until "I understand", which holds across restarts', (t) => {
  const first = dialogPage();
  t.after(() => first.window.happyDOM.close());
  assert.ok(first.shown(), 'opens by itself');
  assert.ok(first.$('.info-close').hidden, 'no close button');
  assert.equal(first.window.document.activeElement.id, 'infoOk');
  first.key('Escape');
  first.$('#info').dispatchEvent(new first.window.MouseEvent('click', { bubbles: true }));
  assert.ok(first.shown(), 'Escape and the backdrop leave it open');
  first.$('#infoOk').click();
  assert.ok(!first.shown());
  assert.equal(first.window.localStorage.getItem('cv.rules'), '2');

  // Confirmed before, an unreadable value, and automation.
  for (const [label, options, opens] of [
    ['confirmed', { storage: { 'cv.rules': '2' } }, false],
    ['another value', { storage: { 'cv.rules': 'yes' } }, true],
    ['automation', { automated: true }, false],
  ]) {
    const again = dialogPage(options);
    assert.equal(again.shown(), opens, label);
    again.window.happyDOM.close();
  }
});

test('opened from the footer: close button, Escape, the focus trap and focus given back', (t) => {
  const { window, $, key, shown } = dialogPage({ storage: { 'cv.rules': '2' } });
  t.after(() => window.happyDOM.close());
  assert.deepEqual([...window.document.querySelectorAll('.foot-links button')].map((b) => b.textContent), ['The rules', 'Data and licences']);
  $('#before').focus();
  window.CV.showRules();
  assert.ok(shown());
  assert.ok(!$('.info-close').hidden);
  const stops = [...$('#info').querySelectorAll('a[href], button')];
  assert.equal(window.document.activeElement, $('#infoOk'));
  assert.equal(stops[stops.length - 1], $('#infoOk'));
  key('Tab');
  assert.equal(window.document.activeElement, stops[0], 'Tab on the last goes to the first');
  key('Tab', true);
  assert.equal(window.document.activeElement, stops[stops.length - 1], 'Shift+Tab on the first goes to the last');
  key('Escape');
  assert.ok(!shown());
  assert.equal(window.document.activeElement, $('#before'), 'focus returns');
  assert.equal(window.localStorage.getItem('cv.rules'), '2');
});

test('the first-start rules follow the monument data once it has loaded', async (t) => {
  let monuments = 'loading';
  const { window, $ } = dialogPage({ before: (w) => { w.CVSafety = { dataState: () => monuments }; } });
  t.after(() => window.happyDOM.close());
  const rule = () => $('.info-rules').children[1].textContent;
  assert.match(rule(), /This copy shows no monument data for England/);
  window.CVMonuments = { count: 3, date: '2026-10-18' };
  monuments = 'ready';
  await new Promise((resolve) => { const poll = setInterval(() => { if (/red on the map/.test(rule())) { clearInterval(poll); resolve(); } }, 50); });
  assert.equal(window.document.activeElement.id, 'infoOk', 'the focus stays on "I understand"');
});
