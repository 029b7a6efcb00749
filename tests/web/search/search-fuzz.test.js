// Property tests: the link reader and the suggestion operation, fed random and
// mutated real links and texts, never throw, never hang, never fetch while reading
// a link, and only ever answer positions that are in range.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadSearch, config } from './search-helpers.js';
import { prng } from '../grid/coords-helpers.js';

const H = config.links;
const G = `www.${H.google}.com`;
const LINKS = [
  `https://${G}/maps/place/Old+Sarum/@51.0932,-1.8043,16z/data=!3m1!4b1!8m2!3d51.0936!4d-1.8047`,
  `https://${G}/maps/search/pubs/@51.42,-1.85,13z`, `https://${G}/maps/dir/Salisbury/Old+Sarum`,
  `https://${G}/maps?q=51.5,-0.12(Old+Mill)`, `https://${G}/maps/embed?pb=!1m18!2d-1.8047!3d51.0936`,
  `https://${H.googleMapsShort}/AbC12`, `${H.googleShort}/maps/AbC`, `https://${H.googleEarth}/web/@51.09,-1.80,120a`,
  `https://${H.apple}/?ll=51.5,-0.12&q=Pub`, `https://${H.apple}/place?coordinate=51.1,-1.8&name=X`, `https://${H.appleApp}/p/AbC`,
  `https://www.${H.osm}/?mlat=51.5&mlon=-0.12#map=15/51.5/-0.12`, `https://www.${H.osm}/node/123`, `${H.osmShort}/go/euu4v2--`,
  `https://www.${H.osm}/directions?route=51.06%2C-1.79%3B51.09%2C-1.80`,
  `https://www.${H.bing}/maps?cp=51.5~-0.12&lvl=11&sp=point.51.1_-1.8_Fort`, `https://${H.bingShort}/2AbC`,
  `https://${H.waze}/ul/hgcpvj0d6x`, `https://${H.waze}/ul?ll=51.5,-0.12`, 'waze://?ll=51.5,-0.12', 'maps://?q=Avebury',
  'comgooglemaps://?center=40.76,-73.97&zoom=14', `///filled.count.soap`, `https://${H.what3words}/filled.count.soap`,
  `https://${H.plusCodes}/9C3W9QCJ+2V`, 'geo:51.0936,-1.8047;u=35?z=15', 'Meet me at: geo:0,0?q=51.5,-0.12(Old Mill)',
  'https://geohack.toolforge.org/geohack.php?params=51_05_37_N_1_48_17_W', `https://${H.site}/at?lat=51.1&lon=-1.8&z=16`
];
const PIECES = [
  '%', '%E0%A4%A', '%zz', '%00', '+', '@', ':', '//', '/', '?', '&', '=', '#', '(', ')', '[', ']', '"', "'", '<', '>',
  ' ', '\t', '\n', '!3d', '!4d', '@0,0', '91', '-181', '0', '1e308', 'NaN', ',', ';', '~', '_', '.', '..', 'javascript:',
  'data:text/html,', 'https://', `${G}@evil.example`, `evil${H.google}.com`, `${H.osm}.evil.example`, ':8443', 'user:pw@',
  'é', '\u0301', '中', '😀', '\u202e', '\ud800', '\udc00', '\uffff', 'ＡＢ', 'geo:', '///', '。', 'xn--'
];

function mutate(random, text) {
  let s = text;
  const steps = 1 + Math.floor(random() * 5);
  for (let i = 0; i < steps; i++) {
    const at = Math.floor(random() * (s.length + 1));
    const piece = PIECES[Math.floor(random() * PIECES.length)];
    const kind = Math.floor(random() * 4);
    if (kind === 0) s = s.slice(0, at) + piece + s.slice(at);
    else if (kind === 1) s = s.slice(0, at) + s.slice(at + 1 + Math.floor(random() * 5));
    else if (kind === 2) s = s.slice(0, at) + piece + s.slice(at + 1);
    else s = s + s.slice(at);
  }
  return s;
}

function randomUnicode(random, length) {
  let s = '';
  for (let i = 0; i < length; i++) {
    const pick = random();
    const code = pick < 0.5 ? 32 + Math.floor(random() * 95) : pick < 0.8 ? Math.floor(random() * 0x3000)
      : pick < 0.9 ? 0xd800 + Math.floor(random() * 0x800) : Math.floor(random() * 0x10ffff);
    s += code > 0xffff ? String.fromCodePoint(code) : String.fromCharCode(code);
  }
  return s;
}

function* texts(seed, count) {
  const random = prng(seed);
  for (let i = 0; i < count; i++) {
    yield i % 4 === 0 ? randomUnicode(random, 1 + Math.floor(random() * 40)) : mutate(random, LINKS[Math.floor(random() * LINKS.length)]);
  }
  for (const unit of ['a', ' ', ',', '-', '%', '(', ')', '@', '!3d1', '/', 'https://', 'https://a.b/?', '\ud800', '😀', ', ', ' ,', '0,', 'geo:']) {
    yield unit.repeat(10000);
    yield unit.repeat(100000);
  }
  yield `https://${G}/maps/place/` + 'a+'.repeat(50000) + '/@51.5,-0.12,15z';
  yield 'x'.repeat(100000) + ` https://${G}/maps/@51.5,-0.12,15z`;
}

function checkIntent(intent, text) {
  if (intent === null) return;
  const types = ['point', 'query', 'short', 'osm', 'w3w', 'unsupported'];
  assert.ok(types.includes(intent.type), `${JSON.stringify(text).slice(0, 200)}: type ${intent.type}`);
  if (intent.type === 'point') {
    assert.ok(Math.abs(intent.lat) <= 90 && Math.abs(intent.lon) <= 180 && !(intent.lat === 0 && intent.lon === 0),
      `${JSON.stringify(text).slice(0, 200)}: point ${intent.lat}, ${intent.lon}`);
  }
  if (intent.type === 'unsupported' || intent.type === 'short') assert.match(intent.url, /^https?:\/\//);
}

test('parse reads random and mutated links without throwing or fetching', { timeout: 120000 }, () => {
  const { CVLinks, window, reads } = loadSearch();
  window.console.warn = () => {};
  let fetched = 0;
  window.fetch = () => { fetched++; return Promise.reject(new Error('no fetch')); };
  for (const text of texts(7, 6000)) {
    let intent;
    assert.doesNotThrow(() => { intent = CVLinks.parse(text); }, JSON.stringify(text).slice(0, 200));
    checkIntent(intent, text);
    CVLinks.extract(text);
  }
  for (const text of ['', null, undefined, 42, {}, []]) assert.equal(CVLinks.parse(text), null);
  assert.equal(fetched + reads.length, 0);
});

test('suggest answers every text without throwing', { timeout: 180000 }, async () => {
  const { CVSearch, window } = loadSearch();
  window.console.warn = () => {};
  const random = prng(11);
  const words = ['thames', 'st albans', 'SO17 1BJ', 'B1', 'Newport, Wales', '51.5, -0.12', 'wolvarhamptom', 'Springfield, IL 62701'];
  const inputs = [...texts(13, 300)];
  for (let i = 0; i < 200; i++) inputs.push(mutate(random, words[Math.floor(random() * words.length)]));
  inputs.push(' , ; / - '.repeat(1000), '\ud800'.repeat(10000), 'a '.repeat(5000), 'ab'.repeat(5000));
  for (const text of inputs) {
    const answer = await CVSearch.suggest(text, [-0.12, 51.5], { finds: [{ id: 'x', title: text, t: 0, lon: 0, lat: 0 }] });
    assert.ok(Array.isArray(answer.items) && answer.items.length <= 8, JSON.stringify(text).slice(0, 200));
    for (const item of answer.items) {
      if (Number.isFinite(item.lat)) assert.ok(Math.abs(item.lat) <= 90 && Math.abs(item.lon) <= 180);
    }
  }
  for (const text of [null, undefined, 5, '']) assert.equal((await CVSearch.suggest(text, null)).items.length, 0);
});
