// The readers that turn typed coordinates and grid references into search result items
// (CVSearch). Everything here is pure computation except a plus code with a town name,
// which waits for the place search.
(() => {
  'use strict';

  const { t: tr } = window.CVUtil;
  const { parseUTM, parseMGRS, parseIrishGrid, findPlusCode, olc, tidy } = window.CVCoords;

  // ---------------------------------------------------------------- search items

  const SQUARES = Object.freeze({
    10000: Object.freeze({ zoom: 10, key: 'search.square10km' }),
    1000: Object.freeze({ zoom: 14, key: 'search.square1km' }),
    100: Object.freeze({ zoom: 16, key: 'search.square100m' }),
    10: Object.freeze({ zoom: 16.5, key: 'search.square10m' }),
    1: Object.freeze({ zoom: 17, key: 'search.square1m' })
  });

  function squareZoom(size) {
    return SQUARES[size] ? SQUARES[size].zoom : 15;
  }

  // Rounds to 5 decimals, half-way values upwards, judged on the number as written.
  function round5(v) {
    const half = /^(-?)(\d+)\.(\d{5})5$/.exec(String(v));
    if (half) {
      const units = Number(half[2] + half[3]);
      return (half[1] ? -units : units + 1) / 1e5;
    }
    return Math.round(v * 1e5) / 1e5;
  }

  function fixed4(v) {
    const text = v.toFixed(4);
    return text === '-0.0000' ? '0.0000' : text;
  }

  function coordZoom(p) {
    return p >= 4 ? 16 : p === 3 ? 15 : p === 2 ? 14 : p === 1 ? 12 : 10;
  }

  function osGridRef(lat, lon) {
    const grid = window.OSGrid;
    if (!grid) return '';
    const en = grid.fromLonLat(lon, lat);
    return en ? grid.format(en.e, en.n, 10) : '';
  }

  // The label is plain text, or a translation entry ({ key, params }) so that the
  // second line follows a later change of language.
  function coordItem(lat, lon, precision, label) {
    const text = `${String(round5(lat))}, ${String(round5(lon))}`;
    const first = !label ? { key: 'search.latLon' } : typeof label === 'string' ? { text: label } : label;
    const description = [first];
    const ref = osGridRef(lat, lon);
    if (ref) description.push({ key: 'search.osGrid', params: { ref } });
    const item = {
      type: 'coords', title: text, value: text,
      short: `${fixed4(lat)}, ${fixed4(lon)}`,
      sub: '', description,
      lon, lat, zoom: coordZoom(precision), kind: 'coords'
    };
    item.sub = describe(item);
    return item;
  }

  // The second line of a coordinate or grid item, in the current language.
  function describeEntries(entries) {
    return entries.map((entry) => {
      if (!entry) return '';
      if (entry.text !== undefined) return entry.text;
      if (entry.squareKey) return tr(entry.key, { square: tr(entry.squareKey) });
      return tr(entry.key, entry.params);
    }).join(' · ');
  }

  function describe(item) {
    if (!item) return '';
    if ((item.type === 'coords' || item.type === 'grid') && Array.isArray(item.description)) {
      return describeEntries(item.description);
    }
    if (item.kindKey) {
      return [tr(item.kindKey), item.areaLabel, item.fromLink ? tr('link.from', { source: item.fromLink }) : '']
        .filter(Boolean).join(' · ');
    }
    return item.sub || '';
  }

  // ---------------------------------------------------------------- decimal and DMS reader

  const NUMBER = '[-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)';
  const DECIMAL_PAIR = new RegExp(`^(${NUMBER})(?:\\s*[,;]\\s*|\\s+)(${NUMBER})$`);
  const DECIMAL_COMMAS = /^([-+]?\d{1,3}),(\d+)(?:\s*;\s*|\s+)([-+]?\d{1,3}),(\d+)$/;
  const DMS_TOKEN = /-?\d+(?:\.\d+)?|[NSEW°'",;/]|\s+|[\s\S]/g;

  function decimals(numberText) {
    const dot = numberText.indexOf('.');
    return dot < 0 ? 0 : numberText.length - dot - 1;
  }

  function normaliseMarks(text) {
    return text.toUpperCase()
      .replace(/\u2212/g, '-')
      .replace(/[\u2032\u2019\u2018\u00b4`]/g, "'")
      .replace(/[\u2033\u201c\u201d]|''/g, '"')
      .replace(/\u00ba/g, '\u00b0')
      .replace(/\s*(?<![A-Z])DEG(?![A-Z])\s*/g, '\u00b0 ');
  }

  function readDecimalPair(s) {
    const m = DECIMAL_PAIR.exec(s);
    if (!m) return undefined;
    const x = Number(m[1]), y = Number(m[2]);
    const p = Math.max(decimals(m[1]), decimals(m[2]));
    if (Math.abs(x) <= 90 && Math.abs(y) <= 180) return coordItem(x, y, p);
    if (Math.abs(y) <= 90 && Math.abs(x) <= 180) return coordItem(y, x, p, { key: 'search.lonLat' });
    return null;
  }

  function tokenise(s) {
    const tokens = [];
    for (const t of s.match(DMS_TOKEN) || []) {
      if (/^\s+$/.test(t)) continue;
      tokens.push(t);
    }
    return tokens;
  }

  // Groups of up to three numbers (degrees, minutes, seconds) with a hemisphere letter.
  function groupTokens(tokens) {
    const groups = [];
    let g = { numbers: [], letter: '' };
    const close = () => {
      if (g.numbers.length || g.letter) groups.push(g);
      g = { numbers: [], letter: '' };
    };
    tokens.forEach((t, i) => {
      if (/\d/.test(t)) {
        if (g.numbers.length === 3 || (g.numbers.length && tokens[i + 1] === '\u00b0')) close();
        g.numbers.push(t);
      } else if ('NSEW'.includes(t)) {
        if (!g.numbers.length && !g.letter) {
          g.letter = t;
        } else if (!g.letter) {
          g.letter = t;
          close();
        } else {
          close();
          g.letter = t;
        }
      } else if (t === ',' || t === ';' || t === '/') {
        close();
      }
    });
    close();
    return groups;
  }

  function readGroup(g) {
    if (!g.numbers.length) return null;
    const [deg, min, sec] = g.numbers;
    for (const part of [min, sec]) {
      if (part !== undefined && (part[0] === '-' || !(Number(part) < 60))) return null;
    }
    let value = Math.abs(Number(deg)) + (min ? Number(min) / 60 : 0) + (sec ? Number(sec) / 3600 : 0);
    if ((deg[0] === '-') !== (g.letter === 'S' || g.letter === 'W')) value = -value;
    const axis = g.letter === 'N' || g.letter === 'S' ? 'lat' : g.letter ? 'lon' : '';
    let precision;
    if (sec !== undefined) precision = 4;
    else if (min !== undefined) precision = decimals(min) >= 2 ? 4 : decimals(min) === 1 ? 3 : 2;
    else precision = decimals(deg);
    return { value, axis, precision };
  }

  function readDegrees(s) {
    if (!/\d/.test(s) || !/[°'"NSEW]/.test(s)) return null;
    if (s.replace(/-?\d+(?:\.\d+)?/g, '').replace(/[°'"NSEW,;/\s]/g, '') !== '') return null;
    const groups = groupTokens(tokenise(s));
    if (groups.length !== 2) return null;
    let first = readGroup(groups[0]), second = readGroup(groups[1]);
    if (!first || !second) return null;
    if (first.axis && first.axis === second.axis) return null;
    if (first.axis === 'lon' || second.axis === 'lat') [first, second] = [second, first];
    const lat = first.value, lon = second.value;
    if (!(Math.abs(lat) <= 90) || !(Math.abs(lon) <= 180)) return null;
    return coordItem(lat, lon, Math.min(first.precision, second.precision));
  }

  // "lat 51.1789 lon -1.8262" (either order, with or without colons and a comma) and
  // "51.1789 / -1.8262" as the plain pair "51.1789, -1.8262".
  const NUM = '(-?\\d+(?:\\.\\d+)?)';
  const LABELLED = new RegExp(`^lat(?:itude)?\\s*[:=]?\\s*${NUM}\\s*[,;]?\\s*(?:lon|lng|long|longitude)\\s*[:=]?\\s*${NUM}$`, 'i');
  const LABELLED_LON_FIRST = new RegExp(`^(?:lon|lng|long|longitude)\\s*[:=]?\\s*${NUM}\\s*[,;]?\\s*lat(?:itude)?\\s*[:=]?\\s*${NUM}$`, 'i');
  const SLASHED = new RegExp(`^${NUM}\\s*/\\s*${NUM}$`);
  function plainPair(text) {
    const s = String(text).trim();
    let m = LABELLED.exec(s) || SLASHED.exec(s);
    if (m) return `${m[1]}, ${m[2]}`;
    m = LABELLED_LON_FIRST.exec(s);
    return m ? `${m[2]}, ${m[1]}` : text;
  }

  function parseCoords(text) {
    text = plainPair(text);
    const tidied = tidy(text);
    if (tidied === null) return null;
    let s = normaliseMarks(tidied);
    const commas = DECIMAL_COMMAS.exec(s);
    if (commas) s = `${commas[1]}.${commas[2]}, ${commas[3]}.${commas[4]}`;
    const pair = readDecimalPair(s);
    if (pair !== undefined) return pair;
    return readDegrees(s);
  }

  // ---------------------------------------------------------------- OS grid reader

  const LETTERED = /^[A-Za-z]{2}[\d ]*$/;
  const EAST_NORTH = /^(\d{3,6}(?:\.\d+)?)(?:\s*,\s*|\s+)(\d{3,7}(?:\.\d+)?)$/;

  // Eastings and northings marked by their letters: "325000E 673000N", "E 325000, N 673000".
  const MARKED_EN = /^(?:(\d{3,6}(?:\.\d+)?)\s*m?\s*E|E\s*(\d{3,6}(?:\.\d+)?))\s*[,;]?\s*(?:(\d{3,7}(?:\.\d+)?)\s*m?\s*N|N\s*(\d{3,7}(?:\.\d+)?))$/i;

  function parseGrid(text) {
    const grid = window.OSGrid;
    const marked = MARKED_EN.exec(String(text).trim());
    if (marked) text = `${marked[1] || marked[2]} ${marked[3] || marked[4]}`;
    const s = tidy(text);
    if (!grid || s === null) return null;
    if (LETTERED.test(s) && /\d/.test(s)) {
      const ref = grid.parse(s);
      if (!ref) return null;
      const canonical = grid.format(ref.e, ref.n, 2 * Math.round(Math.log10(100000 / ref.size)));
      const [lon, lat] = grid.toLonLat(ref.e, ref.n);
      const description = [{ key: 'search.gridRef', squareKey: SQUARES[ref.size].key }];
      return {
        type: 'grid', title: canonical, value: canonical, short: canonical,
        sub: describeEntries(description), description,
        lon, lat, zoom: squareZoom(ref.size), kind: 'coords',
        e: ref.e, n: ref.n, size: ref.size
      };
    }
    const m = EAST_NORTH.exec(s);
    if (!m) return null;
    const e = Number(m[1]), n = Number(m[2]);
    const typed = text.trim();
    if (e >= 700000 || n >= 1300000 || (e <= 180 && n <= 180)) return null;
    const [lon, lat] = grid.toLonLat(e, n);
    const description = [{ key: 'search.eastNorth', params: { ref: grid.format(e, n, 10) } }];
    return {
      type: 'grid', title: `${Math.round(e)} E, ${Math.round(n)} N`, value: typed,
      short: grid.format(e, n, 8), sub: describeEntries(description), description,
      lon, lat, zoom: 17, kind: 'coords', e, n, size: 1
    };
  }

  // ---------------------------------------------------------------- UTM, MGRS, Irish Grid items

  function utmItem(text) {
    const u = parseUTM(text);
    if (!u) return null;
    const label = `UTM ${u.zone}${u.band || (u.north ? 'N' : 'S')} ${Math.round(u.easting)} ${Math.round(u.northing)}`;
    return Object.assign(coordItem(u.lat, u.lon, 4, label), { zoom: 17 });
  }

  function mgrsItem(text) {
    const g = parseMGRS(text);
    if (!g) return null;
    const label = g.size >= 1000
      ? { key: 'search.mgrsKm', params: { n: g.size / 1000 } }
      : { key: 'search.mgrsM', params: { n: g.size } };
    return Object.assign(coordItem(g.lat, g.lon, 4, label), { zoom: squareZoom(g.size) });
  }

  function irishItem(text) {
    const g = parseIrishGrid(text);
    if (!g) return null;
    const code = text.trim().toUpperCase();
    const square = SQUARES[g.size];
    return {
      type: 'grid', title: code, value: code, short: code,
      sub: tr('search.irishGrid', { square: square ? tr(square.key) : '' }),
      lon: g.lon, lat: g.lat, zoom: squareZoom(g.size), kind: 'coords'
    };
  }

  // UTM, then MGRS, then the Irish Grid: the first that reads the text wins.
  function parseGridSystems(text) {
    if (typeof text !== 'string') return null;
    return utmItem(text) || mgrsItem(text) || irishItem(text);
  }

  // ---------------------------------------------------------------- plus codes

  function plusCodeItem(code, label) {
    const area = olc.decode(code);
    if (!area) return null;
    const length = area.length;
    const precision = length >= 10 ? 4 : length >= 8 ? 3 : 1;
    const zoom = length >= 11 ? 18 : length === 10 ? 17 : length >= 8 ? 14 : 10;
    return Object.assign(coordItem(area.lat, area.lon, precision, label),
      { title: code, value: code, short: code, zoom });
  }

  // The place search arrives with the place index; without it a town name cannot be read.
  async function findLocality(locality, centre) {
    const search = window.CVSearch && window.CVSearch.placeSearch;
    if (typeof search !== 'function') return { place: null, error: false };
    try {
      const results = (await search(locality, centre || null, { fuzzy: true })) || [];
      const place = results.find((r) => r && !r.fuzzy) || results.find((r) => r && r.fuzzy && r.whole);
      const found = place && Number.isFinite(place.lat) && Number.isFinite(place.lon) ? place : null;
      return { place: found, error: false };
    } catch (err) {
      console.warn('search: place search for a plus code failed', err);
      return { place: null, error: true };
    }
  }

  // Resolves to null when the text is no plus code, else to { items, error }.
  async function parsePlusCode(text, centre) {
    const found = findPlusCode(text);
    if (!found) return null;
    if (found.full) {
      const item = plusCodeItem(found.code, { key: 'search.plusCode' });
      return { items: item ? [item] : [], error: false };
    }
    if (found.locality) {
      const { place, error } = await findLocality(found.locality, centre);
      if (place) {
        const name = place.name || place.value || place.title || found.locality;
        const full = olc.recoverNearest(found.code, place.lat, place.lon);
        const item = full && plusCodeItem(full, { key: 'search.plusCodeNear', params: { place: name } });
        return { items: item ? [item] : [], error };
      }
      return {
        items: [{
          type: 'notice', title: found.code, value: found.code, short: found.code, kind: 'coords',
          sub: tr('search.plusCodeMissing', { place: found.locality })
        }],
        error
      };
    }
    if (!Array.isArray(centre) || !Number.isFinite(centre[0]) || !Number.isFinite(centre[1])) {
      return { items: [], error: false };
    }
    const full = olc.recoverNearest(found.code, centre[1], centre[0]);
    const item = full && plusCodeItem(full, { key: 'search.plusCodeCentre' });
    return { items: item ? [item] : [], error: false };
  }

  // ---------------------------------------------------------------- reader order

  // Coordinates, postcodes and the OS grid first; the other grids only when none of
  // those read the text; plus codes last. Postcodes come from the place index when loaded.
  async function readPositions(text, centre) {
    const search = window.CVSearch || {};
    const coords = parseCoords(text);
    let postcode = null, postcodeItems = [], error = false;
    if (typeof search.parsePostcode === 'function') {
      try { postcode = search.parsePostcode(text); } catch (err) { postcode = null; }
      if (postcode && typeof search.lookupPostcode === 'function') {
        try {
          postcodeItems = (await search.lookupPostcode(postcode)) || [];
        } catch (err) {
          console.warn('search: postcode lookup failed', err);
          error = true;
        }
      }
    }
    const grid = parseGrid(text);
    const items = [coords, ...postcodeItems, grid].filter(Boolean);
    if (coords || postcode || grid) return { items, error, matched: true };
    const other = parseGridSystems(text);
    if (other) return { items: [other], error, matched: true };
    const plus = await parsePlusCode(text, centre);
    if (plus) return { items: plus.items, error: error || plus.error, matched: true };
    return { items: [], error, matched: false };
  }

  // The search module loads later and adds its own members to the same record.
  const { record } = window.CVUtil.module('CVSearch');
  Object.assign(record, {
    parseCoords, parseGrid, parseGridSystems, parsePlusCode, readPositions, coordItem, describe, describeEntries,
    squares: SQUARES
  });
})();
