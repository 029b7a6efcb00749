// Links shared from other map services, read offline into a link intent (CVLinks):
// an exact point, a map view, a place query, a short link only the service API can
// open, an OpenStreetMap object, a what3words address, or "unsupported".
// Nothing here fetches anything, and parse() never throws.
(() => {
  'use strict';

  // Host names come from the configuration; without them only geo: URIs,
  // what3words addresses and generic coordinate links are read.
  const HOSTS = (window.CORVANE && window.CORVANE.links) || {};
  const host = (role) => (typeof HOSTS[role] === 'string' ? HOSTS[role] : '');

  const NUM = '-?\\d+(?:\\.\\d+)?';
  const PAIR = /^ *(-?\d{1,3}(?:\.\d+)?) *, *(-?\d{1,3}(?:\.\d+)?) *$/;
  const PLUS_DIGITS = '23456789CFGHJMPQRVWX';
  const GEOHASH = '0123456789bcdefghjkmnpqrstuvwxyz';
  const OSM_CODE = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_~';
  const W3W_DOMAIN_ENDINGS = new Set(['com', 'net', 'org', 'uk', 'io', 'co', 'app', 'gov', 'edu', 'de', 'fr',
    'info', 'htm', 'html', 'php', 'js', 'json', 'png', 'jpg', 'jpeg']);
  const W3W_WORD = '[a-z\\u00c0-\\u024f]{1,20}';
  const W3W_DOT = '[.\\u3002\\uff61\\uff0e]';
  const W3W = new RegExp(`^(///)?(${W3W_WORD})${W3W_DOT}(${W3W_WORD})${W3W_DOT}(${W3W_WORD})$`, 'i');
  const MAX_LABEL = 80;

  // Patterns built once: readers run on every keystroke of a pasted link.
  const RE = {
    plusSpace: new RegExp(`^([${PLUS_DIGITS}]{4,8}) ([${PLUS_DIGITS}]{2,7})(?=$| |,)`, 'i'),
    semicolonPair: new RegExp(`^(${NUM});(${NUM})`),
    atPair: new RegExp(`/@(${NUM}),(${NUM})`),
    dataPairs: new RegExp(`!3d(${NUM})!4d(${NUM})`, 'g'),
    googleView: new RegExp(`/@(${NUM}),(${NUM})(?:,(\\d+(?:\\.\\d+)?)z)?`),
    embed: new RegExp(`!2d(${NUM})!3d(${NUM})`),
    osmView: new RegExp(`(?:^|&)map=(\\d+(?:\\.\\d+)?)/(${NUM})/(${NUM})`),
    bingView: new RegExp(`^(${NUM})~(${NUM})$`),
    bingPoint: new RegExp(`^point\\.(${NUM})_(${NUM})(?:_(.*))?$`),
    bingPos: new RegExp(`^pos\\.(${NUM})_(${NUM})`),
    wazeLl: new RegExp(`^ll\\.(${NUM})(?:,|%2C)(${NUM})$`, 'i'),
    fragmentView: new RegExp(`^#(\\d+(?:\\.\\d+)?)/(${NUM})/(${NUM})$`),
  };

  // ---------------------------------------------------------------- small readers

  // Percent-decoding that never fails: "+" is a space, and a malformed escape
  // leaves only its own bytes undecoded.
  function decode(text) {
    const s = String(text).replace(/\+/g, ' ');
    try {
      return decodeURIComponent(s);
    } catch (e) {
      return s.replace(/(?:%[0-9a-f]{2})+/gi, (run) => {
        try { return decodeURIComponent(run); } catch (err) { return run; }
      });
    }
  }

  // Decoding of path segments, where "+" stays itself.
  function decodePath(text) {
    return decode(String(text).replace(/\+/g, '%2B'));
  }

  function validPoint(lat, lon) {
    return Number.isFinite(lat) && Number.isFinite(lon) && Math.abs(lat) <= 90 && Math.abs(lon) <= 180 &&
      !(lat === 0 && lon === 0);
  }

  // "lat,lon" with 1-3 integer digits each; "+" signs with spaces around them are spaces.
  function readPair(text) {
    if (typeof text !== 'string' || text.length > 100) return null;
    const m = PAIR.exec(text.replace(/ *\+ */g, ' '));
    if (!m) return null;
    const lat = Number(m[1]), lon = Number(m[2]);
    return validPoint(lat, lon) ? { lat, lon } : null;
  }

  function readZoom(text) {
    if (typeof text !== 'string' || !/^\d+(?:\.\d+)?$/.test(text.trim())) return undefined;
    const z = Number(text);
    return z > 0 && z <= 22 ? z : undefined;
  }

  function exact(p, source, zoom, label) {
    const point = { type: 'point', lat: p.lat, lon: p.lon, exact: true, source };
    if (zoom !== undefined) point.zoom = zoom;
    if (label) point.label = label;
    return point;
  }

  function view(p, source, zoom) {
    const point = { type: 'point', lat: p.lat, lon: p.lon, exact: false, source };
    if (zoom !== undefined) point.zoom = zoom;
    return point;
  }

  // Query keys as written, decoded; the first value of a key wins.
  function queryOf(search) {
    const keys = new Map();
    const s = String(search || '').replace(/^\?/, '');
    if (!s) return keys;
    for (const part of s.split('&')) {
      if (!part) continue;
      const eq = part.indexOf('=');
      const key = decode(eq < 0 ? part : part.slice(0, eq));
      if (!keys.has(key)) keys.set(key, eq < 0 ? '' : decode(part.slice(eq + 1)));
    }
    return keys;
  }

  const first = (keys, names) => {
    for (const name of names) if (keys.has(name)) return { name, value: keys.get(name) };
    return null;
  };
  const firstValue = (keys, names) => {
    for (const name of names) {
      const v = keys.get(name);
      if (v !== undefined && v !== '') return v;
    }
    return undefined;
  };
  const pairOf = (keys, names) => {
    for (const name of names) {
      if (!keys.has(name)) continue;
      const p = readPair(keys.get(name));
      if (p) return p;
    }
    return null;
  };

  // A place name or address, or a "lat, lon" pair with an optional "(label)".
  function readQuery(text, source, near, label) {
    let s = String(text || '').replace(/^\s*loc:\s*/i, '').trim();
    s = s.replace(RE.plusSpace, '$1+$2');
    if (!s) return null;
    const bracket = /^([^()]*?) *\(([^()]*)\) *$/.exec(s);
    const pair = readPair(bracket ? bracket[1] : s);
    if (pair) return exact(pair, source, undefined, (bracket && bracket[2].trim()) || label || undefined);
    const intent = { type: 'query', q: s, source };
    if (near) intent.near = { lat: near.lat, lon: near.lon };
    return intent;
  }

  // ---------------------------------------------------------------- grids of other services

  function geohash(text) {
    if (typeof text !== 'string' || !text || text.length > 24) return null;
    let latLo = -90, latHi = 90, lonLo = -180, lonHi = 180, even = true;
    for (const c of text.toLowerCase()) {
      const v = GEOHASH.indexOf(c);
      if (v < 0) return null;
      for (let bit = 4; bit >= 0; bit--) {
        const on = (v >> bit) & 1;
        if (even) {
          const mid = (lonLo + lonHi) / 2;
          if (on) lonLo = mid; else lonHi = mid;
        } else {
          const mid = (latLo + latHi) / 2;
          if (on) latLo = mid; else latHi = mid;
        }
        even = !even;
      }
    }
    return { lat: (latLo + latHi) / 2, lon: (lonLo + lonHi) / 2, err: Math.max(latHi - latLo, lonHi - lonLo) };
  }

  function osmShortlink(code) {
    if (typeof code !== 'string') return null;
    let x = 0, y = 0, l = 0;
    let i = 0;
    for (; i < code.length && l < 14; i++) {
      const c = code[i] === '@' ? '~' : code[i];
      const v = OSM_CODE.indexOf(c);
      if (v < 0) break;
      x = x * 8 + (((v >> 5) & 1) << 2 | ((v >> 3) & 1) << 1 | ((v >> 1) & 1));
      y = y * 8 + (((v >> 4) & 1) << 2 | ((v >> 2) & 1) << 1 | (v & 1));
      l++;
    }
    if (!l) return null;
    const unit = Math.pow(2, 2 - 3 * l);
    const lon = x * unit * 90 - 180 + unit * 45;
    const lat = y * unit * 45 - 90 + unit * 22.5;
    let zoom = 3 * l - 8;
    if (code[i] === '-') {
      zoom -= 2;
      if (code[i + 1] === '-') zoom += 1;
    }
    return { lat, lon, zoom: Math.max(1, zoom) };
  }

  // Wikipedia's coordinate parameters: "51_30_N_0_7_W_region:GB" or "51.5;-0.12".
  function geohackParams(text) {
    if (typeof text !== 'string' || text.length > 1000) return null;
    const coords = [];
    let numbers = [];
    for (const word of text.split('_')) {
      if (coords.length === 2) break;
      if (/^-?\d+(?:\.\d+)?$/.test(word)) { numbers.push(Number(word)); continue; }
      if (/^[NSEW]$/.test(word)) {
        if (!numbers.length) return null;
        let v = Math.abs(numbers[0]) + (numbers[1] || 0) / 60 + (numbers[2] || 0) / 3600;
        if (numbers[0] < 0) v = -v;
        if (word === 'S' || word === 'W') v = -v;
        coords.push({ v, axis: word === 'N' || word === 'S' ? 'lat' : 'lon' });
        numbers = [];
        continue;
      }
      if (numbers.length) return null;
    }
    if (coords.length === 2) {
      let [a, b] = coords;
      if (a.axis === b.axis) return null;
      if (a.axis === 'lon') [a, b] = [b, a];
      return validPoint(a.v, b.v) ? [a.v, b.v] : null;
    }
    const m = RE.semicolonPair.exec(text);
    if (!m) return null;
    const lat = Number(m[1]), lon = Number(m[2]);
    return validPoint(lat, lon) ? [lat, lon] : null;
  }

  // ---------------------------------------------------------------- hosts

  const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const withSubdomains = (h, domain) => !!domain && (h === domain || h.endsWith('.' + domain));

  let googleWeb = null;
  function isGoogleWeb(h) {
    const label = host('google');
    if (!label) return false;
    if (!googleWeb) googleWeb = new RegExp(`^(?:[a-z0-9-]+\\.)*${escape(label)}\\.(?:com|[a-z]{2}|co\\.[a-z]{2}|com\\.[a-z]{2})$`);
    return googleWeb.test(h);
  }
  const isGoogleShort = (h) => !!h && [host('googleMapsShort'), host('googleShort'), host('googleLetterShort')].includes(h);
  const isApple = (h) => !!h && [host('apple'), host('appleBeta'), host('appleApp')].includes(h);
  const isOsm = (h) => withSubdomains(h, host('osm')) || withSubdomains(h, host('osmShort'));
  const isBing = (h) => withSubdomains(h, host('bing'));
  const isWaze = (h) => withSubdomains(h, host('waze'));
  const isW3w = (h) => withSubdomains(h, host('what3words')) || withSubdomains(h, host('what3wordsShort'));
  const isSite = (h) => withSubdomains(h, host('site'));

  // The source identifier of an address whose host no reader claims.
  function hostSource(h) {
    if (isSite(h)) return 'corvane';
    if (h === host('plusCodes')) return h;
    return h.replace(/^www\./, '');
  }

  // ---------------------------------------------------------------- extraction

  let extractPattern = null;
  function linkPattern() {
    if (extractPattern) return extractPattern;
    const bare = [
      host('googleMapsShort') && escape(host('googleMapsShort')) + '/',
      host('googleShort') && escape(host('googleShort')) + '/maps',
      host('apple') && escape(host('apple')) + '/',
      host('appleApp') && escape(host('appleApp')) + '/',
      host('what3words') && escape(host('what3words')) + '/',
      host('what3wordsShort') && escape(host('what3wordsShort')) + '/',
      host('osmShort') && escape(host('osmShort')) + '/go/',
      host('plusCodes') && escape(host('plusCodes')) + '/',
      host('bingShort') && escape(host('bingShort')) + '/',
      host('waze') && escape(host('waze')) + '/ul'
    ].filter(Boolean);
    const alternatives = [
      'geo:[^\\s<>"()]*\\([^()\\r\\n]*\\)',
      '(?:https?://|geo:|maps://|comgooglemaps://|waze://)'
    ];
    if (bare.length) alternatives.push('(?:' + bare.join('|') + ')');
    extractPattern = new RegExp('(?:' + alternatives.join('|') + ')', 'gi');
    return extractPattern;
  }

  // A link starts the text or follows a space or an opening mark, never the inside
  // of another address (so "javascript:…https://…" holds no link).
  const LINK_START = /[\s(<["'\u00ab\u201c\u2018]/;
  function findLink(text) {
    const pattern = linkPattern();
    pattern.lastIndex = 0;
    for (let m = pattern.exec(text); m; m = pattern.exec(text)) {
      if (m.index === 0 || LINK_START.test(text[m.index - 1])) return m;
      pattern.lastIndex = m.index + 1;
    }
    return null;
  }

  const LEAD_PHRASE = /^(?:check out|look at|see|heres|here's|here’s|im at|i'm at|i’m at|meet me at|shared via|via)(?:\s*:\s*|\s+|$)/i;

  function labelOf(before, after) {
    let s = (before + ' ' + after).replace(/\s+/g, ' ').trim();
    s = s.replace(LEAD_PHRASE, '');
    // The full stop that ended the sentence around the link goes too.
    s = s.replace(/[\s,:;.\u2013\u2014-]+$/, '').trim();
    return s.length > MAX_LABEL ? '' : s;
  }

  function extract(text) {
    if (typeof text !== 'string' || !text) return null;
    const m = findLink(text);
    if (!m) return null;
    const at = m.index;
    let link;
    if (/^geo:[^\s]*\(/i.test(m[0]) && m[0].endsWith(')')) {
      link = m[0];
    } else {
      const rest = text.slice(at);
      const end = rest.search(/[\s<>"]/);
      link = end < 0 ? rest : rest.slice(0, end);
      // Closing punctuation of the sentence is no part of the link.
      while (link.length) {
        const last = link[link.length - 1];
        if (last === ')') {
          const opens = (link.match(/\(/g) || []).length, closes = (link.match(/\)/g) || []).length;
          if (opens >= closes) break;
        } else if (!'.,;!?\'"]'.includes(last)) {
          break;
        }
        link = link.slice(0, -1);
      }
    }
    if (!link) return null;
    const label = labelOf(text.slice(0, at), text.slice(at + link.length));
    if (!/^[a-z][a-z0-9+.-]*:/i.test(link)) link = 'https://' + link;
    return { link, label };
  }

  // ---------------------------------------------------------------- service readers

  function readGeo(text, label) {
    const m = /^geo:([^?]*)(?:\?([\s\S]*))?$/i.exec(text);
    if (!m) return null;
    const parts = m[1].split(';')[0].split(',');
    const lat = Number(decode(parts[0] || '').trim()), lon = Number(decode(parts[1] || '').trim());
    const coords = parts.length >= 2 && parts[0].trim() && parts[1].trim() && validPoint(lat, lon) ? { lat, lon } : null;
    const keys = queryOf(m[2]);
    const zoom = readZoom(keys.get('z'));
    // geo:0,0 is the convention for "no position": the q text then says where.
    const placed = coords && !(coords.lat === 0 && coords.lon === 0);
    if (keys.has('q') && keys.get('q').trim()) {
      const result = readQuery(keys.get('q'), 'geo', coords, label);
      // Coordinates beside a name are the position; the name only labels it.
      if (placed && result && result.type === 'query') return exact(coords, 'geo', zoom, label || result.q);
      if (result && result.type === 'point' && zoom !== undefined) result.zoom = zoom;
      return result;
    }
    return coords ? exact(coords, 'geo', zoom, label || undefined) : null;
  }

  // Path segments of map services write spaces as "+".
  function segmentsOf(path) {
    return path.split('/').map(decode);
  }

  function googleReader(url, label) {
    const h = url.hostname, path = url.pathname, keys = queryOf(url.search);
    if (h === host('googleMapsShort') || h === host('googleLetterShort') ||
        (h === host('googleShort') && /^\/(?:app\/)?maps(?:\/|$)/i.test(path))) {
      return { type: 'short', url: url.href, source: 'google', ...(label ? { label } : {}) };
    }
    if (h === host('googleEarth')) {
      const m = RE.atPair.exec(path);
      if (!m) return null;
      const lat = Number(m[1]), lon = Number(m[2]);
      return validPoint(lat, lon) ? view({ lat, lon }, 'google-earth', 15) : null;
    }
    const whole = url.href;
    const pairs = [...whole.matchAll(RE.dataPairs)];
    const vm = RE.googleView.exec(path);
    let viewPoint = null;
    if (vm && validPoint(Number(vm[1]), Number(vm[2]))) {
      viewPoint = view({ lat: Number(vm[1]), lon: Number(vm[2]) }, 'google', vm[3] !== undefined ? readZoom(vm[3]) : undefined);
    }
    const segments = segmentsOf(path);
    const placeAt = segments.indexOf('place');
    let placeName = placeAt >= 0 ? (segments[placeAt + 1] || '').trim() : '';
    if (/^(?:@|data=)/.test(placeName)) placeName = '';
    const withFallback = (result) => {
      if (result && result.type === 'query' && viewPoint) result.fallback = viewPoint;
      return result;
    };

    if (pairs.length) {
      const last = pairs[pairs.length - 1];
      const lat = Number(last[1]), lon = Number(last[2]);
      if (validPoint(lat, lon)) return exact({ lat, lon }, 'google', viewPoint && viewPoint.zoom, placeName || label || undefined);
    }
    if (/^\/maps\/embed/i.test(path) && keys.has('pb')) {
      const m = RE.embed.exec(keys.get('pb'));
      if (m && validPoint(Number(m[2]), Number(m[1]))) return exact({ lat: Number(m[2]), lon: Number(m[1]) }, 'google');
    }
    const asked = first(keys, ['query', 'q', 'destination', 'daddr']);
    if (asked) {
      if (/^place_id:/i.test(asked.value)) return { type: 'short', url: url.href, source: 'google', ...(label ? { label } : {}) };
      const near = viewPoint || pairOf(keys, ['ll', 'sll', 'center']);
      const result = withFallback(readQuery(asked.value, 'google', near, label));
      if (result) return result;
    }
    if (placeName) {
      const result = readQuery(placeName, 'google', viewPoint, label);
      if (result && result.type === 'point' && viewPoint && viewPoint.zoom !== undefined) result.zoom = viewPoint.zoom;
      if (result) return withFallback(result);
    }
    const searchAt = segments.indexOf('search');
    if (searchAt >= 0 && segments[searchAt + 1]) {
      // Searched around its view, so that the results the view keeps are the ones found.
      const result = withFallback(readQuery(segments[searchAt + 1], 'google', viewPoint, label));
      if (result) return result;
    }
    const dirAt = segments.indexOf('dir');
    if (dirAt >= 0) {
      const later = segments.slice(dirAt + 1).filter((s) => s.trim() && !/^(?:@|data=)/.test(s));
      const destination = later.length ? later[later.length - 1].trim() : '';
      if (destination && !/^(?:current|my|your) location$/i.test(destination)) {
        const result = readQuery(destination, 'google', null, label);
        if (result) return result;
      }
    }
    const centre = pairOf(keys, ['center', 'viewpoint', 'll', 'sll']);
    if (centre) return view(centre, 'google', readZoom(firstValue(keys, ['zoom', 'z'])));
    if (viewPoint) return viewPoint;
    if (['cid', 'ftid', 'query_place_id', 'destination_place_id'].some((k) => keys.has(k))) {
      return { type: 'short', url: url.href, source: 'google', ...(label ? { label } : {}) };
    }
    return null;
  }

  function appleReader(url, label) {
    const keys = queryOf(url.search);
    const path = url.pathname.replace(/\/+$/, '') || '/';
    if (/^\/p\//.test(url.pathname)) return { type: 'short', url: url.href, source: 'apple', ...(label ? { label } : {}) };
    const name = firstValue(keys, ['name', 'q']) || label || undefined;
    const centre = pairOf(keys, ['center', 'sll', 'll']);
    const point = pairOf(keys, ['coordinate', 'll']);
    const zoom = readZoom(keys.get('z'));
    const query = (value) => readQuery(value, 'apple', centre, label);
    if (path === '/place' || path === '/') {
      if (path === '/') {
        const to = firstValue(keys, ['daddr', 'destination']);
        if (to) return query(to);
      }
      if (point && (path === '/place' || keys.has('q') || keys.has('address') || !keys.has('sll'))) {
        const p = path === '/place' || keys.has('q') || keys.has('address')
          ? exact(point, 'apple', zoom, name) : Object.assign(view(point, 'apple', zoom), name ? { label: name } : {});
        return p;
      }
      const asked = firstValue(keys, ['q', 'address', 'daddr', 'destination']);
      if (asked) return query(asked);
      if (keys.has('place-id') || keys.has('auid')) return { type: 'short', url: url.href, source: 'apple', ...(label ? { label } : {}) };
      return centre ? view(centre, 'apple', zoom) : null;
    }
    if (path === '/search') {
      const asked = firstValue(keys, ['query', 'q']);
      if (asked) return query(asked);
      return centre ? view(centre, 'apple', zoom) : null;
    }
    if (path === '/directions') {
      const to = firstValue(keys, ['destination', 'daddr']);
      return to ? readQuery(to, 'apple', null, label) : null;
    }
    if (path === '/frame') return centre ? view(centre, 'apple', zoom) : null;
    return point ? exact(point, 'apple', zoom, name) : null;
  }

  function osmReader(url, label) {
    const keys = queryOf(url.search);
    const fragment = url.hash.replace(/^#/, '');
    let viewPoint = null;
    const vm = RE.osmView.exec(fragment);
    if (vm && validPoint(Number(vm[2]), Number(vm[3]))) {
      viewPoint = view({ lat: Number(vm[2]), lon: Number(vm[3]) }, 'osm', readZoom(vm[1]));
    }
    const go = /^\/go\/(.+)$/.exec(url.pathname);
    if (go) {
      const p = osmShortlink(decodePath(go[1]));
      if (p && validPoint(p.lat, p.lon)) {
        return keys.has('m') ? exact(p, 'osm', p.zoom, label || undefined) : view(p, 'osm', p.zoom);
      }
    }
    const mlat = Number(keys.get('mlat')), mlon = Number(keys.get('mlon'));
    if (keys.get('mlat') && keys.get('mlon') && validPoint(mlat, mlon)) {
      return exact({ lat: mlat, lon: mlon }, 'osm', (viewPoint && viewPoint.zoom) || 16, label || undefined);
    }
    const object = /^\/(node|way|relation)\/(\d+)\/?$/.exec(url.pathname);
    if (object) {
      const intent = { type: 'osm', osm: object[1], id: object[2], source: 'osm' };
      if (label) intent.label = label;
      if (viewPoint) intent.fallback = viewPoint;
      return intent;
    }
    if (/^\/search/.test(url.pathname) && keys.get('query')) {
      const result = readQuery(keys.get('query'), 'osm', viewPoint, label);
      if (result && result.type === 'query' && viewPoint) result.fallback = viewPoint;
      if (result) return result;
    }
    if (/^\/directions/.test(url.pathname) && keys.get('route')) {
      const points = keys.get('route').split(';').map((p) => readPair(p.replace(/%2C/gi, ','))).filter(Boolean);
      if (points.length) return exact(points[points.length - 1], 'osm');
    }
    return viewPoint;
  }

  function bingReader(url, label) {
    if (url.hostname === host('bingShort')) return { type: 'short', url: url.href, source: 'bing', ...(label ? { label } : {}) };
    const keys = queryOf(url.search);
    let viewPoint = null;
    const cp = RE.bingView.exec((keys.get('cp') || '').trim());
    if (cp && validPoint(Number(cp[1]), Number(cp[2]))) {
      viewPoint = view({ lat: Number(cp[1]), lon: Number(cp[2]) }, 'bing', readZoom(keys.get('lvl')));
    }
    const entries = (key, prefix) => (keys.get(key) || '').split('~').filter((e) => e.startsWith(prefix));
    const spPoints = entries('sp', 'point.').map((e) => {
      const m = RE.bingPoint.exec(e);
      return m && validPoint(Number(m[1]), Number(m[2])) ? { lat: Number(m[1]), lon: Number(m[2]), label: m[3] } : null;
    });
    const lastSp = spPoints[spPoints.length - 1];
    if (lastSp) return exact(lastSp, 'bing', undefined, (lastSp.label && lastSp.label.trim()) || label || undefined);
    const rtp = entries('rtp', 'pos.').map((e) => {
      const m = RE.bingPos.exec(e);
      return m && validPoint(Number(m[1]), Number(m[2])) ? { lat: Number(m[1]), lon: Number(m[2]) } : null;
    }).filter(Boolean);
    if (rtp.length) return exact(rtp[rtp.length - 1], 'bing');
    const asked = first(keys, ['where1', 'q', 'where']);
    if (asked) {
      const result = readQuery(asked.value, 'bing', viewPoint, label);
      if (result && result.type === 'query' && viewPoint && !readPair(asked.value)) result.fallback = viewPoint;
      if (result) return result;
    }
    return viewPoint;
  }

  function wazeReader(url, label) {
    const keys = queryOf(url.search);
    const hashed = /\/ul\/h([0-9a-z]{4,12})(?:$|\/)/i.exec(url.pathname);
    if (hashed) {
      const g = geohash(hashed[1]);
      if (g && validPoint(g.lat, g.lon)) {
        const zoom = g.err < 0.0005 ? 17 : g.err < 0.005 ? 15 : 12;
        return exact(g, 'waze', zoom, label || undefined);
      }
    }
    const ll = keys.has('ll') ? readPair(keys.get('ll')) : null;
    if (ll) return exact(ll, 'waze', readZoom(firstValue(keys, ['z', 'zoom'])), keys.get('q') || label || undefined);
    for (const key of ['to', 'from']) {
      const m = RE.wazeLl.exec(keys.get(key) || '');
      if (m && validPoint(Number(m[1]), Number(m[2]))) return exact({ lat: Number(m[1]), lon: Number(m[2]) }, 'waze');
    }
    if (keys.get('q')) return readQuery(keys.get('q'), 'waze', null, label);
    if (/^place\./.test(keys.get('to') || '')) return { type: 'unsupported', url: url.href, source: 'waze' };
    return null;
  }

  function what3words(text) {
    const m = W3W.exec(String(text).trim());
    if (!m) return null;
    if (!m[1] && W3W_DOMAIN_ENDINGS.has(m[4].toLowerCase())) return null;
    return { type: 'w3w', words: [m[2], m[3], m[4]].map((w) => w.toLowerCase()).join('.'), source: 'what3words' };
  }

  function genericReader(url, label) {
    const h = url.hostname;
    const keys = queryOf(url.search);
    const source = hostSource(h);
    const lat = Number(firstValue(keys, ['lat', 'latitude', 'mlat', 'y']));
    const lon = Number(firstValue(keys, ['lon', 'lng', 'long', 'longitude', 'mlon', 'x']));
    if (firstValue(keys, ['lat', 'latitude', 'mlat', 'y']) !== undefined &&
        firstValue(keys, ['lon', 'lng', 'long', 'longitude', 'mlon', 'x']) !== undefined && validPoint(lat, lon)) {
      return exact({ lat, lon }, source, readZoom(firstValue(keys, ['z', 'zoom'])),
        firstValue(keys, ['q', 'title', 'name']) || label || undefined);
    }
    if (keys.get('params')) {
      const p = geohackParams(keys.get('params'));
      if (p) return exact({ lat: p[0], lon: p[1] }, 'geohack', undefined, label || undefined);
    }
    const fm = RE.fragmentView.exec(url.hash);
    if (fm && validPoint(Number(fm[2]), Number(fm[3]))) {
      return view({ lat: Number(fm[2]), lon: Number(fm[3]) }, source, readZoom(fm[1]));
    }
    return null;
  }

  // ---------------------------------------------------------------- parse

  function rewriteAppScheme(link) {
    const apple = host('apple'), google = host('google'), waze = host('waze');
    let m = /^maps:\/\/([\s\S]*)$/i.exec(link);
    if (m) return apple ? `https://${apple}/${m[1].replace(/^\/+/, '')}` : null;
    m = /^comgooglemaps:\/\/([\s\S]*)$/i.exec(link);
    if (m) return google ? `https://maps.${google}.com/${m[1].replace(/^\/+/, '')}` : null;
    m = /^waze:\/\/([\s\S]*)$/i.exec(link);
    if (!m) return link;
    if (!waze) return null;
    const rest = m[1].replace(/^\/+/, '').replace(/^ul(?=[/?#]|$)/, '');
    return `https://${waze}/ul` + (rest && !/^[/?#]/.test(rest) ? '/' + rest : rest);
  }

  function readByHost(url, label) {
    const h = url.hostname, path = url.pathname;
    if (isGoogleWeb(h) && path === '/search' && queryOf(url.search).get('q')) {
      return readQuery(queryOf(url.search).get('q'), 'google', null, label);
    }
    if ((isGoogleWeb(h) && (/^maps\./.test(h) || /^\/maps/.test(path) ||
        ((path === '/' || path === '') && queryOf(url.search).has('q')))) || isGoogleShort(h) || h === host('googleEarth')) {
      return googleReader(url, label);
    }
    if (isApple(h)) return appleReader(url, label);
    if (isOsm(h)) return osmReader(url, label);
    if ((isBing(h) && /^\/maps/i.test(path)) || (h && h === host('bingShort'))) return bingReader(url, label);
    if (isWaze(h)) return wazeReader(url, label);
    if (isW3w(h)) return what3words(decodePath(path.split('/')[1] || ''));
    if (h && h === host('plusCodes')) {
      const q = decodePath(path.replace(/^\/+/, '')).replace(/,/g, ' ').trim();
      return q ? { type: 'query', q, source: h } : null;
    }
    return undefined;
  }

  function parseText(text) {
    if (typeof text !== 'string') return null;
    const s = text.trim();
    if (!s) return null;
    const words = what3words(s);
    if (words) return words;
    if (/^geo:/i.test(s)) return readGeo(s, '');
    const found = extract(s);
    if (!found) return null;
    if (/^geo:/i.test(found.link)) return readGeo(found.link, found.label);
    const address = rewriteAppScheme(found.link);
    if (!address) return null;
    let url;
    try { url = new URL(address); } catch (e) { return null; }
    if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
    // A port or a user name makes the address no service's own link.
    const plain = !url.port && !url.username && !url.password;
    let intent = plain ? readByHost(url, found.label) : undefined;
    if (!intent) intent = genericReader(url, found.label);
    if (intent && intent.type === 'point' && !intent.label && found.label) intent.label = found.label;
    if (!intent) intent = { type: 'unsupported', url: url.href, source: hostSource(url.hostname) };
    return intent;
  }

  function parse(text) {
    try {
      return parseText(text);
    } catch (error) {
      console.warn('search: could not read a link', error);
      return null;
    }
  }

  function safeExtract(text) {
    try { return extract(text); } catch (e) { return null; }
  }

  window.CVLinks = Object.freeze({
    parse,
    extract: safeExtract,
    geohash: (text) => { try { return geohash(text); } catch (e) { return null; } },
    osmShortlink: (code) => { try { return osmShortlink(code); } catch (e) { return null; } },
    geohackParams: (text) => { try { return geohackParams(text); } catch (e) { return null; } },
    /** The web page of a what3words address (words joined by full stops). */
    what3wordsPage: (words) => (host('what3words') ? `https://${host('what3words')}/${encodeURIComponent(words)}` : ''),
    /** The host of plus-code pages, which is also that source's identifier. */
    plusCodesHost: () => host('plusCodes')
  });
})();
