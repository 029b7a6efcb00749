// Reading links shared from other map services: one table of link shapes per
// service (centre and zoom, marked place, search, directions, short link, app
// scheme), extraction from pasted messages, and links that must not be read.
// Host names come from the configuration source, as the page gets them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadSearch, config } from './search-helpers.js';

const { CVLinks } = loadSearch();
const H = config.links;
const G = `www.${H.google}.com`;

// Compares the fields a row names; positions to 1e-6 degree.
function like(actual, expected, label) {
  if (expected === null) return assert.equal(actual, null, label);
  assert.ok(actual, `${label}: no intent`);
  for (const [key, want] of Object.entries(expected)) {
    const got = actual[key];
    if (typeof want === 'number') assert.ok(Math.abs(got - want) < 1e-6, `${label}: ${key} ${got} ≠ ${want}`);
    else if (want && typeof want === 'object') like(got, want, `${label} → ${key}`);
    else assert.equal(got, want, `${label}: ${key}`);
  }
}

function check(rows) {
  for (const [text, expected] of rows) like(CVLinks.parse(text), expected, text);
}

const point = (lat, lon, more = {}) => ({ type: 'point', lat, lon, exact: true, ...more });
const viewAt = (lat, lon, more = {}) => ({ type: 'point', lat, lon, exact: false, ...more });
const query = (q, more = {}) => ({ type: 'query', q, ...more });

test('Google Maps and Google Earth links', () => {
  check([
    [`https://${G}/maps/@51.5074,-0.1278,15z`, viewAt(51.5074, -0.1278, { zoom: 15, source: 'google' })],
    [`https://${G}/maps/place/Old+Sarum/@51.0932,-1.8043,16z/data=!3m1!4b1!4m6!3m5!1s0x0:0x1!8m2!3d51.0936!4d-1.8047!16s`,
      point(51.0936, -1.8047, { zoom: 16, label: 'Old Sarum', source: 'google' })],
    [`https://${G}/maps/place/Avebury/@51.42,-1.85,14z`, { type: 'query', q: 'Avebury', fallback: viewAt(51.42, -1.85, { zoom: 14 }) }],
    [`https://${G}/maps/search/pubs+near+avebury/@51.42,-1.85,13z`, query('pubs near avebury', { fallback: { zoom: 13 } })],
    [`https://${G}/maps/search/51.5,+-0.12`, point(51.5, -0.12)],
    [`https://${G}/maps?q=51.5,-0.12(Old+Mill)`, point(51.5, -0.12, { label: 'Old Mill' })],
    [`https://${G}/maps/@51.42,-1.85,14z?q=Avebury`, query('Avebury', { near: { lat: 51.42 }, fallback: { zoom: 14 } })],
    [`https://maps.${H.google}.co.uk/?q=Stonehenge&ll=51.17,-1.82`, query('Stonehenge', { near: { lat: 51.17, lon: -1.82 } })],
    [`https://${G}/maps/dir/Salisbury/Old+Sarum/@51.08,-1.8,13z`, query('Old Sarum')],
    [`https://${G}/maps/dir/Salisbury/My+location`, { type: 'unsupported', source: `${H.google}.com` }],
    [`https://${G}/maps/dir/?api=1&destination=Avebury`, query('Avebury')],
    [`https://${G}/maps/@?api=1&map_action=map&center=51.5,-0.12&zoom=12`, viewAt(51.5, -0.12, { zoom: 12 })],
    [`https://${G}/maps/embed?pb=!1m18!1m12!1m3!1d2500!2d-1.8047!3d51.0936!2m3`, point(51.0936, -1.8047)],
    [`https://${G}/maps/place/?q=place_id:ChIJabc`, { type: 'short', source: 'google' }],
    [`https://${G}/maps?cid=1234567890`, { type: 'short', source: 'google' }],
    [`https://${G}/search?q=maiden+castle`, query('maiden castle', { source: 'google' })],
    [`https://${H.googleMapsShort}/AbCdEf12345`, { type: 'short', source: 'google' }],
    [`https://${H.googleShort}/maps/AbCdEf`, { type: 'short', source: 'google' }],
    [`https://${H.googleShort}/app/maps/AbCdEf`, { type: 'short', source: 'google' }],
    [`https://${H.googleLetterShort}/kgs/AbCdEf`, { type: 'short', source: 'google' }],
    [`https://${H.googleEarth}/web/@51.0936,-1.8047,120a,800d,35y,0h,0t,0r`, viewAt(51.0936, -1.8047, { zoom: 15, source: 'google-earth' })],
    [`https://${H.googleEarth}/web/`, { type: 'unsupported' }],
    ['comgooglemaps://?center=40.765819,-73.975866&zoom=14', viewAt(40.765819, -73.975866, { zoom: 14, source: 'google' })],
    ['comgooglemaps://?q=Old+Sarum', query('Old Sarum', { source: 'google' })]
  ]);
});

test('Apple Maps links', () => {
  check([
    [`https://${H.apple}/?ll=51.5,-0.12&q=Old%20Mill`, point(51.5, -0.12, { label: 'Old Mill', source: 'apple' })],
    [`https://${H.apple}/place?coordinate=51.0936,-1.8047&name=Old%20Sarum&z=15`, point(51.0936, -1.8047, { label: 'Old Sarum', zoom: 15 })],
    [`https://${H.apple}/?q=Avebury&sll=51.42,-1.85&z=12`, query('Avebury', { near: { lat: 51.42, lon: -1.85 } })],
    [`https://${H.apple}/?daddr=Avebury`, query('Avebury')],
    [`https://${H.apple}/search?query=Old%20Sarum&center=51.1,-1.8`, query('Old Sarum', { near: { lat: 51.1, lon: -1.8 } })],
    [`https://${H.apple}/directions?destination=Stonehenge`, query('Stonehenge')],
    [`https://${H.apple}/frame?center=51.5,-0.12`, viewAt(51.5, -0.12)],
    [`https://${H.apple}/?center=51.5,-0.12&sll=51.5,-0.12&z=10`, viewAt(51.5, -0.12, { zoom: 10 })],
    [`https://${H.appleBeta}/?auid=123456`, { type: 'short', source: 'apple' }],
    [`https://${H.appleApp}/p/AbCdEf`, { type: 'short', source: 'apple' }],
    ['maps://?ll=51.5,-0.12&q=Pub', point(51.5, -0.12, { label: 'Pub', source: 'apple' })]
  ]);
});

test('OpenStreetMap links and short codes', () => {
  check([
    [`https://www.${H.osm}/?mlat=51.0936&mlon=-1.8047#map=17/51.0936/-1.8047`, point(51.0936, -1.8047, { zoom: 17, source: 'osm' })],
    [`https://www.${H.osm}/?mlat=51.0936&mlon=-1.8047`, point(51.0936, -1.8047, { zoom: 16 })],
    [`https://www.${H.osm}/#map=12/51.5/-0.12`, viewAt(51.5, -0.12, { zoom: 12 })],
    [`https://www.${H.osm}/node/123456#map=17/51.1/-1.8`, { type: 'osm', osm: 'node', id: '123456', fallback: { zoom: 17 } }],
    [`https://${H.osm}/way/23654612`, { type: 'osm', osm: 'way', id: '23654612' }],
    [`https://www.${H.osm}/search?query=Old%20Sarum#map=12/51.1/-1.8`, query('Old Sarum', { fallback: { zoom: 12 } })],
    [`https://www.${H.osm}/directions?route=51.06%2C-1.79%3B51.0936%2C-1.8047`, point(51.0936, -1.8047)],
    [`https://www.${H.osm}/about`, { type: 'unsupported', source: H.osm }]
  ]);
  // A short code written here from the rule, read back to the cell centre at zoom 3l − 8.
  const encode = (lat, lon, l) => {
    const ALPHA = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_~';
    const x = Math.floor((lon + 180) / 360 * 2 ** (3 * l)), y = Math.floor((lat + 90) / 180 * 2 ** (3 * l));
    let code = '';
    for (let i = l - 1; i >= 0; i--) {
      const xb = (x / 2 ** (3 * i)) & 7, yb = (y / 2 ** (3 * i)) & 7;
      const v = ((xb >> 2) & 1) << 5 | ((yb >> 2) & 1) << 4 | ((xb >> 1) & 1) << 3 | ((yb >> 1) & 1) << 2 | (xb & 1) << 1 | (yb & 1);
      code += ALPHA[v];
    }
    return code;
  };
  const code = encode(51.0936, -1.8047, 8);
  const read = CVLinks.osmShortlink(code);
  assert.ok(Math.abs(read.lat - 51.0936) < 360 / 2 ** 24 && Math.abs(read.lon + 1.8047) < 360 / 2 ** 24, JSON.stringify(read));
  assert.equal(read.zoom, 16);
  assert.equal(CVLinks.osmShortlink(code + '-').zoom, 14);
  assert.equal(CVLinks.osmShortlink(code + '--').zoom, 15);
  like(CVLinks.parse(`https://${H.osmShort}/go/${code}?m=`), { type: 'point', exact: true, zoom: 16 }, 'short code with marker');
  like(CVLinks.parse(`${H.osmShort}/go/${code}`), { type: 'point', exact: false }, 'bare short code');
});

test('Bing Maps and Waze links', () => {
  check([
    [`https://www.${H.bing}/maps?cp=51.5~-0.12&lvl=11`, viewAt(51.5, -0.12, { zoom: 11, source: 'bing' })],
    [`https://www.${H.bing}/maps?sp=point.51.0936_-1.8047_Old%20Sarum`, point(51.0936, -1.8047, { label: 'Old Sarum' })],
    [`https://www.${H.bing}/maps?rtp=pos.51.06_-1.79~pos.51.0936_-1.8047`, point(51.0936, -1.8047)],
    [`https://www.${H.bing}/maps?where1=Avebury&cp=51.42~-1.85&lvl=12`, query('Avebury', { fallback: { zoom: 12 } })],
    [`https://www.${H.bing}/Maps/?q=51.5,-0.12`, point(51.5, -0.12)],
    [`https://www.${H.bing}/search?q=weather`, { type: 'unsupported', source: H.bing }],
    [`https://${H.bingShort}/2AbCdE`, { type: 'short', source: 'bing' }],
    [`https://${H.waze}/ul/hgcpvj0d6x`, { type: 'point', exact: true, zoom: 17, source: 'waze' }],
    [`https://${H.waze}/ul/hgcpv`, { type: 'point', zoom: 12 }],
    [`https://${H.waze}/ul?ll=51.5,-0.12&navigate=yes&zoom=15`, point(51.5, -0.12, { zoom: 15 })],
    [`https://www.${H.waze}/live-map/directions?to=ll.51.0936%2C-1.8047`, point(51.0936, -1.8047)],
    [`https://${H.waze}/ul?q=Old%20Sarum`, query('Old Sarum', { source: 'waze' })],
    [`https://www.${H.waze}/live-map/directions?to=place.ChIJabc`, { type: 'unsupported', source: 'waze' }],
    ['waze://?ll=51.5,-0.12&navigate=yes', point(51.5, -0.12, { source: 'waze' })]
  ]);
  const hash = CVLinks.geohash('gcpvj0d6x');
  assert.ok(Math.abs(hash.lat - 51.5072) < 0.001 && Math.abs(hash.lon + 0.1284) < 0.001 && hash.err < 0.0005);
  assert.equal(CVLinks.geohash('gcpa!'), null);
});

test('what3words, plus codes, geo: URIs, Wikipedia and generic links', () => {
  check([
    ['///filled.count.soap', { type: 'w3w', words: 'filled.count.soap', source: 'what3words' }],
    ['///Filled。Count。Soap', { type: 'w3w', words: 'filled.count.soap' }],
    ['filled.count.soap', { type: 'w3w' }],
    ['filled.count.com', null],
    [`https://${H.what3words}/filled.count.soap`, { type: 'w3w', words: 'filled.count.soap' }],
    [`${H.what3wordsShort}/filled.count.soap`, { type: 'w3w' }],
    [`https://${H.plusCodes}/9C3W9QCJ+2V`, query('9C3W9QCJ+2V', { source: H.plusCodes })],
    [`https://${H.plusCodes}/9QCJ+2V,London`, query('9QCJ+2V London')],
    ['geo:51.0936,-1.8047', point(51.0936, -1.8047, { source: 'geo' })],
    ['geo:51.0936,-1.8047;u=35?z=15', point(51.0936, -1.8047, { zoom: 15 })],
    ['geo:0,0?q=Old+Sarum', query('Old Sarum', { source: 'geo' })],
    // Coordinates beside a name are the position; the name labels it.
    ['geo:51.1,-1.8?q=Avebury', point(51.1, -1.8, { source: 'geo', label: 'Avebury' })],
    ['geo:0,0', null],
    ['GEO:91,0', null],
    ['https://geohack.toolforge.org/geohack.php?pagename=Old_Sarum&params=51_05_37_N_1_48_17_W_type:landmark', point(51 + 5 / 60 + 37 / 3600, -(1 + 48 / 60 + 17 / 3600), { source: 'geohack' })],
    ['https://geohack.toolforge.org/geohack.php?params=51.0936;-1.8047', point(51.0936, -1.8047)],
    [`https://${H.site}/at?lat=51.0936&lon=-1.8047&z=16&q=Old%20Sarum`, point(51.0936, -1.8047, { source: 'corvane', zoom: 16, label: 'Old Sarum' })],
    ['https://example.org/map?latitude=51.5&longitude=-0.12', point(51.5, -0.12, { source: 'example.org' })],
    ['https://www.example.org/#12/51.5/-0.12', viewAt(51.5, -0.12, { zoom: 12, source: 'example.org' })],
    ['https://example.org/page', { type: 'unsupported', url: 'https://example.org/page', source: 'example.org' }]
  ]);
  assert.deepEqual([...CVLinks.geohackParams('51_30_N_0_7_30_W')], [51.5, -0.125]);
  assert.equal(CVLinks.geohackParams('51_30_x_N_0_7_W'), null, 'a stray word amid numbers');
});

test('links inside pasted messages carry the words around them as a label', () => {
  const rows = [
    ['Meet me at: geo:0,0?q=51.5,-0.12(Old Mill)', point(51.5, -0.12, { label: 'Old Mill' })],
    [`Check out Old Sarum https://${G}/maps/@51.0932,-1.8043,15z.`, viewAt(51.0932, -1.8043, { label: 'Old Sarum' })],
    [`(see https://www.${H.osm}/?mlat=51.5&mlon=-0.12)`, point(51.5, -0.12, { zoom: 16 })],
    [`Here's the henge: ${H.googleMapsShort}/AbC12 — shared via Maps`, { type: 'short', label: 'the henge: — shared via Maps' }],
    [`"https://example.org/?lat=51.5&lon=-0.12" (wiki_(page))`, point(51.5, -0.12)]
  ];
  check(rows);
  assert.deepEqual({ ...CVLinks.extract('look at https://a.example/x(y) now!') }, { link: 'https://a.example/x(y)', label: 'now!' });
  assert.equal(CVLinks.extract('x'.repeat(100) + ' https://a.example/p').label, '', 'a label over 80 characters is dropped');
});

test('text that is no link, and links that must not be read as a service', () => {
  check([
    ['51.5,-0.12', null],
    ['Old Sarum', null],
    ['javascript:alert(1)', null],
    [`javascript:alert(1)//https://${G}/maps/@51.5,-0.12,15z`, null],
    [`data:text/html,https://${G}/maps/@51.5,-0.12,15z`, null],
    [`https://${G}@evil.example/maps/@51.5,-0.12,15z`, { type: 'unsupported', source: 'evil.example' }],
    [`https://${G}.evil.example/maps/@51.5,-0.12,15z`, { type: 'unsupported' }],
    [`https://evil${H.google}.com/maps/@51.5,-0.12,15z`, { type: 'unsupported' }],
    [`https://${H.google}.com.evil.example/maps/@51.5,-0.12,15z`, { type: 'unsupported' }],
    [`https://not${H.osm}/?mlat=51.5&mlon=-0.12#map=15/51.5/-0.12`, point(51.5, -0.12, { source: `not${H.osm}` })],
    [`https://${H.osm}.evil.example/node/1`, { type: 'unsupported' }],
    [`https://${H.googleMapsShort}.evil.example/AbC`, { type: 'unsupported' }],
    [`https://${G}:8443/maps/@51.5,-0.12,15z`, { type: 'unsupported' }],
    [`https://${G}/maps/@0,0,15z`, { type: 'unsupported' }],
    [`https://${G}/maps/@91,-0.12,15z`, { type: 'unsupported' }],
    [`https://www.${H.osm}/?mlat=0&mlon=0`, { type: 'unsupported' }],
    [`https://${G}/maps/place/%E0%A4%A/@51.5,-0.12,15z/data=!3d51.5!4d-0.12`, point(51.5, -0.12, { label: '%E0%A4%A' })],
    ['https://', null]
  ]);
});
