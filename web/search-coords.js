// Position notations for the search box: UTM, MGRS, the Irish Grid and plus codes
// (CVCoords), and the readers that turn typed coordinates into search result items
// (CVSearch). Everything here is pure computation except a plus code with a town
// name, which waits for the place search.
(function () {
  'use strict';

  const RAD = Math.PI / 180;
  const MAX_STEPS = 50;

  // No notation read here is longer; a longer text is a name or a paste, not a position.
  const MAX_TEXT = 200;

  // Readers match on single spaces, so that no pattern ever retries a long run of blanks.
  function tidy(text) {
    return typeof text === 'string' && text.length <= MAX_TEXT ? text.trim().replace(/\s+/g, ' ') : null;
  }

  function tr(key, params) {
    const i18n = window.CVI18n;
    return i18n && typeof i18n.t === 'function' ? i18n.t(key, params) : key;
  }

  // ---------------------------------------------------------------- UTM

  const UTM = (function () {
    const a = 6378137, f = 1 / 298.257223563;
    const n = f / (2 - f), n2 = n * n, n3 = n2 * n;
    return Object.freeze({
      k0: 0.9996,
      A: (a / (1 + n)) * (1 + n2 / 4 + (n2 * n2) / 64),
      e: Math.sqrt(f * (2 - f)),
      alpha: [n / 2 - (2 * n2) / 3 + (5 * n3) / 16, (13 * n2) / 48 - (3 * n3) / 5, (61 * n3) / 240],
      beta: [n / 2 - (2 * n2) / 3 + (37 * n3) / 96, n2 / 48 + n3 / 15, (17 * n3) / 480],
      delta: [2 * n - (2 * n2) / 3 - 2 * n3, (7 * n2) / 3 - (8 * n3) / 5, (56 * n3) / 15]
    });
  })();
  const BANDS = 'CDEFGHJKLMNPQRSTUVWX';

  function centralMeridian(zone) {
    return 6 * zone - 183;
  }

  function bandStart(letter) {
    const i = BANDS.indexOf(letter);
    return i < 0 ? NaN : 8 * i - 80;
  }

  function bandEnd(letter) {
    return letter === 'X' ? 84 : bandStart(letter) + 8;
  }

  // Krüger's series to third order: x east and y north of the zone origin, unscaled.
  function tmForward(latDeg, lonDeg, lonC) {
    const phi = latDeg * RAD, dl = (lonDeg - lonC) * RAD;
    const sinPhi = Math.sin(phi);
    const t = Math.sinh(Math.atanh(sinPhi) - UTM.e * Math.atanh(UTM.e * sinPhi));
    const xi1 = Math.atan2(t, Math.cos(dl));
    const eta1 = Math.atanh(Math.sin(dl) / Math.sqrt(1 + t * t));
    let xi = xi1, eta = eta1;
    for (let j = 1; j <= 3; j++) {
      xi += UTM.alpha[j - 1] * Math.sin(2 * j * xi1) * Math.cosh(2 * j * eta1);
      eta += UTM.alpha[j - 1] * Math.cos(2 * j * xi1) * Math.sinh(2 * j * eta1);
    }
    return { x: UTM.A * eta, y: UTM.A * xi };
  }

  function tmInverse(x, y, lonC) {
    const xi = y / UTM.A, eta = x / UTM.A;
    let xi1 = xi, eta1 = eta;
    for (let j = 1; j <= 3; j++) {
      xi1 -= UTM.beta[j - 1] * Math.sin(2 * j * xi) * Math.cosh(2 * j * eta);
      eta1 -= UTM.beta[j - 1] * Math.cos(2 * j * xi) * Math.sinh(2 * j * eta);
    }
    const chi = Math.asin(Math.sin(xi1) / Math.cosh(eta1));
    let phi = chi;
    for (let j = 1; j <= 3; j++) phi += UTM.delta[j - 1] * Math.sin(2 * j * chi);
    return { lat: phi / RAD, lon: lonC + Math.atan2(Math.sinh(eta1), Math.cos(xi1)) / RAD };
  }

  function wrapLon(lon) {
    return ((((lon + 540) % 360) + 360) % 360) - 180;
  }

  function utmToLatLon(zone, north, easting, northing) {
    const x = (easting - 500000) / UTM.k0;
    const y = (northing - (north ? 0 : 10000000)) / UTM.k0;
    const p = tmInverse(x, y, centralMeridian(zone));
    return { lat: p.lat, lon: wrapLon(p.lon) };
  }

  function latLonToUtm(lat, lon, zone) {
    const z = zone === undefined || zone === null ? Math.floor((lon + 180) / 6) + 1 : zone;
    const p = tmForward(lat, lon, centralMeridian(z));
    return {
      zone: z,
      north: lat >= 0,
      easting: 500000 + UTM.k0 * p.x,
      northing: UTM.k0 * p.y + (lat < 0 ? 10000000 : 0)
    };
  }

  const UTM_TEXT = new RegExp(
    '^(\\d{1,2})\\s*(?:(NORTH|SOUTH)|([C-HJ-NP-X]))?\\s*[,;]?\\s*' +
    '(\\d{5,6}(?:\\.\\d+)?)\\s*(?:M\\s*E?)?\\s*[,;]?\\s*' +
    '(\\d{6,7}(?:\\.\\d+)?)\\s*(?:M\\s*N?)?$');

  function parseUTM(text) {
    const tidied = tidy(text);
    if (tidied === null) return null;
    const s = tidied.toUpperCase().replace(/^UTM\s*/, '').replace(/^ZONE\s*/, '');
    const m = UTM_TEXT.exec(s);
    if (!m) return null;
    const zone = Number(m[1]), easting = Number(m[4]), northing = Number(m[5]);
    if (zone < 1 || zone > 60 || easting < 100000 || easting > 900000 || northing > 10000000) return null;
    let band = m[3] || '';
    let north = m[2] ? m[2] === 'NORTH' : !band || bandStart(band) >= 0;
    let p = utmToLatLon(zone, north, easting, northing);
    if (band && (p.lat < bandStart(band) - 0.5 || p.lat > bandEnd(band) + 0.5)) {
      // "31 N ..." often means the northern hemisphere, not band N.
      if (band !== 'N' && band !== 'S') return null;
      north = band === 'N';
      band = '';
      p = utmToLatLon(zone, north, easting, northing);
    }
    if (!(Math.abs(p.lat) <= 84.5)) return null;
    return { lat: p.lat, lon: p.lon, zone, band, north, easting, northing };
  }

  // ---------------------------------------------------------------- MGRS

  const MGRS_COLUMNS = ['ABCDEFGH', 'JKLMNPQR', 'STUVWXYZ'];
  const MGRS_ROWS = 'ABCDEFGHJKLMNPQRSTUV';
  const MGRS_TEXT = /^(\d{1,2})([C-HJ-NP-X])([A-HJ-NP-Z])([A-HJ-NP-V])(\d{0,10})$/;

  function parseMGRS(text) {
    const tidied = tidy(text);
    if (tidied === null) return null;
    const m = MGRS_TEXT.exec(tidied.toUpperCase().replace(/\s+/g, ''));
    if (!m || m[5].length % 2 !== 0) return null;
    const zone = Number(m[1]), band = m[2];
    if (zone < 1 || zone > 60) return null;
    const column = MGRS_COLUMNS[(zone - 1) % 3].indexOf(m[3]);
    let row = MGRS_ROWS.indexOf(m[4]);
    if (column < 0 || row < 0) return null;
    if (zone % 2 === 0) row = (row - 5 + 20) % 20;
    const k = m[5].length / 2;
    const size = 10 ** (5 - k);
    const east = k ? Number(m[5].slice(0, k)) : 0;
    const northDigits = k ? Number(m[5].slice(k)) : 0;
    const easting = 100000 * (column + 1) + east * size + size / 2;
    const provisional = 100000 * row + northDigits * size + size / 2;
    // The row letters repeat every 2000 km: take the first repeat at or above the band's foot.
    const start = bandStart(band), north = start >= 0;
    const falseNorthing = north ? 0 : 10000000;
    const reference = latLonToUtm(start, centralMeridian(zone), zone).northing - falseNorthing;
    let northing = provisional + 2000000 * 5;
    for (let t = 0; t <= 5; t++) {
      const candidate = provisional + 2000000 * t;
      if (candidate - falseNorthing >= reference - 100000) { northing = candidate; break; }
    }
    const p = utmToLatLon(zone, north, easting, northing);
    if (!(p.lat >= start - 1 && p.lat <= bandEnd(band) + 1)) return null;
    return { lat: p.lat, lon: p.lon, zone, band, size, easting, northing };
  }

  // ---------------------------------------------------------------- Irish Grid

  const IRISH_SQUARES = 'VWXYZQRSTULMNOPFGHJKABCDE';
  const IRISH_ACCEPTED = 'ABCDFGHJLMNOQRSTVWX';
  const IRISH_DATUM_TO_WGS84 = Object.freeze({
    tx: 482.53, ty: -130.596, tz: 564.557, rx: -1.042, ry: -0.214, rz: -0.631, m: 1.00000815
  });
  const WGS84_F = 1 / 298.257223563;
  const WGS84_BY_FLATTENING = Object.freeze({ a: 6378137, e2: WGS84_F * (2 - WGS84_F) });

  let irishGrid = null;
  function irishProjection() {
    if (!irishGrid && window.OSGrid && window.OSGrid.geodesy) {
      const g = window.OSGrid.geodesy;
      irishGrid = {
        geodesy: g,
        projection: Object.freeze({
          F0: 1.000035, lat0: 53.5, lon0: -8, E0: 200000, N0: 250000,
          ellipsoid: g.ellipsoid(6377340.189, 6356034.447938534)
        })
      };
    }
    return irishGrid;
  }

  function irishToWgs84(xyz) {
    const [x, y, z] = xyz;
    const h = IRISH_DATUM_TO_WGS84, sec = RAD / 3600;
    const rx = h.rx * sec, ry = h.ry * sec, rz = h.rz * sec;
    return [
      h.tx + h.m * (x - rz * y + ry * z),
      h.ty + h.m * (rz * x + y - rx * z),
      h.tz + h.m * (-ry * x + rx * y + z)
    ];
  }

  const IRISH_SPACED = /^([A-HJ-Z])\s*(\d{1,5})\s+(\d{1,5})$/;
  const IRISH_RUN = /^([A-HJ-Z])\s*(\d{2,10})$/;

  function parseIrishGrid(text) {
    const tidied = tidy(text);
    if (tidied === null) return null;
    const s = tidied.toUpperCase();
    let letter, east, north;
    let m = IRISH_SPACED.exec(s);
    if (m) {
      if (m[2].length !== m[3].length) return null;
      [, letter, east, north] = m;
    } else if ((m = IRISH_RUN.exec(s)) && m[2].length % 2 === 0) {
      letter = m[1];
      east = m[2].slice(0, m[2].length / 2);
      north = m[2].slice(m[2].length / 2);
    } else {
      return null;
    }
    if (IRISH_ACCEPTED.indexOf(letter) < 0) return null;
    const grid = irishProjection();
    if (!grid) return null;
    const a = IRISH_SQUARES.indexOf(letter);
    const size = 10 ** (5 - east.length);
    const e = (a % 5) * 100000 + Number(east) * size + size / 2;
    const n = Math.floor(a / 5) * 100000 + Number(north) * size + size / 2;
    const g = grid.geodesy;
    const local = g.unproject(e, n, grid.projection);
    const xyz = irishToWgs84(g.toCartesian(local.lat, local.lon, grid.projection.ellipsoid));
    const p = g.toGeodetic(xyz, WGS84_BY_FLATTENING);
    return { lat: p.lat, lon: p.lon, e, n, size, letter };
  }

  // ---------------------------------------------------------------- Open Location Code

  const olc = (function () {
    const DIGITS = '23456789CFGHJMPQRVWX';
    const PAIR_SIZES = [20, 1, 0.05, 0.0025, 0.000125];

    function value(ch) {
      return DIGITS.indexOf(ch.toUpperCase());
    }

    function isValid(code) {
      if (typeof code !== 'string') return false;
      const sep = code.indexOf('+');
      if (sep < 0 || sep !== code.lastIndexOf('+') || sep % 2 !== 0 || sep > 8) return false;
      const zero = code.indexOf('0');
      if (zero >= 0) {
        // Padding: an even run of zeros that closes the code, never its start.
        if (zero === 0 || zero % 2 !== 0 || code.length !== 9) return false;
        if (!/^0*$/.test(code.slice(zero).replace('+', ''))) return false;
      }
      if (code.length - sep - 1 === 1) return false;
      for (const ch of code.slice(0, zero >= 0 ? zero : code.length)) {
        if (ch !== '+' && value(ch) < 0) return false;
      }
      return true;
    }

    function isFull(code) {
      if (!isValid(code) || code.indexOf('+') !== 8) return false;
      return value(code[0]) * 20 < 180 && value(code[1]) * 20 < 360;
    }

    function isShort(code) {
      return isValid(code) && code.indexOf('+') < 8;
    }

    function decode(code) {
      if (!isFull(code)) return null;
      const digits = code.replace('+', '').replace(/0+$/, '').toUpperCase().slice(0, 15);
      let lat = -90, lon = -180, latCell = 0, lonCell = 0;
      for (let i = 0; i < Math.min(10, digits.length); i += 2) {
        latCell = lonCell = PAIR_SIZES[i / 2];
        lat += value(digits[i]) * latCell;
        if (i + 1 < digits.length) lon += value(digits[i + 1]) * lonCell;
      }
      for (let i = 10; i < digits.length; i++) {
        latCell /= 5; lonCell /= 4;
        const d = value(digits[i]);
        lat += Math.floor(d / 4) * latCell;
        lon += (d % 4) * lonCell;
      }
      return {
        latLo: lat, lonLo: lon, latHi: lat + latCell, lonHi: lon + lonCell,
        lat: Math.min(90, lat + latCell / 2), lon: Math.min(180, lon + lonCell / 2),
        length: digits.length
      };
    }

    function encode(lat, lon, length) {
      let len = length === undefined ? 10 : Math.floor(Number(length));
      if (!Number.isFinite(len)) len = 10;
      len = len < 10 ? Math.max(2, len - (len % 2)) : Math.min(15, len);
      lat = Math.min(90, Math.max(-90, Number(lat)));
      lon = ((((Number(lon) + 180) % 360) + 360) % 360) - 180;
      if (!Number.isFinite(lat) || !Number.isFinite(lon)) return '';
      let L = Math.min(4499999999, Math.round((lat + 90) * 25000000));
      let G = Math.round((lon + 180) * 8192000);
      if (G >= 2949120000) G -= 2949120000;
      let refinement = '';
      if (len > 10) {
        for (let i = 0; i < 5; i++) {
          refinement = DIGITS[4 * (L % 5) + (G % 4)] + refinement;
          L = Math.floor(L / 5); G = Math.floor(G / 4);
        }
      } else {
        L = Math.floor(L / 3125); G = Math.floor(G / 1024);
      }
      let pairs = '';
      for (let i = 0; i < 5; i++) {
        pairs = DIGITS[L % 20] + DIGITS[G % 20] + pairs;
        L = Math.floor(L / 20); G = Math.floor(G / 20);
      }
      if (len < 10) return pairs.slice(0, Math.min(8, len)).padEnd(8, '0') + '+';
      return pairs.slice(0, 8) + '+' + pairs.slice(8) + refinement.slice(0, len - 10);
    }

    function recoverNearest(code, refLat, refLon) {
      if (isFull(code)) return code;
      if (!isShort(code)) return null;
      refLat = Math.min(90, Math.max(-90, Number(refLat)));
      refLon = ((((Number(refLon) + 180) % 360) + 360) % 360) - 180;
      if (!Number.isFinite(refLat) || !Number.isFinite(refLon)) return null;
      const r = 8 - code.indexOf('+');
      const area = decode(encode(refLat, refLon).slice(0, r) + code.toUpperCase());
      if (!area) return null;
      const cell = 20 ** (2 - r / 2), half = cell / 2;
      let { lat, lon } = area;
      if (refLat + half < lat && lat - cell >= -90) lat -= cell;
      else if (refLat - half > lat && lat + cell <= 90) lat += cell;
      if (refLon + half < lon) lon -= cell;
      else if (refLon - half > lon) lon += cell;
      return encode(lat, lon, area.length);
    }

    return Object.freeze({ isValid, isFull, isShort, decode, encode, recoverNearest });
  })();

  const PLUS_CODE_TEXT = /^([23456789CFGHJMPQRVWX]{2,8}0*\+[23456789CFGHJMPQRVWX]{0,7})(?:[\s,]+([\s\S]*))?$/i;

  function findPlusCode(text) {
    if (typeof text !== 'string') return null;
    const m = PLUS_CODE_TEXT.exec(text.trim());
    if (!m || !olc.isValid(m[1])) return null;
    const code = m[1].toUpperCase();
    return { code, full: olc.isFull(code), locality: (m[2] || '').trim() };
  }

  window.CVCoords = Object.freeze({
    parseUTM, parseMGRS, parseIrishGrid, utmToLatLon, latLonToUtm, findPlusCode, olc
  });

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
    const text = String(round5(lat)) + ', ' + String(round5(lon));
    const first = !label ? { key: 'search.latLon' } : typeof label === 'string' ? { text: label } : label;
    const description = [first];
    const ref = osGridRef(lat, lon);
    if (ref) description.push({ key: 'search.osGrid', params: { ref } });
    const item = {
      type: 'coords', title: text, value: text,
      short: fixed4(lat) + ', ' + fixed4(lon),
      sub: '', description,
      lon, lat, zoom: coordZoom(precision), kind: 'coords'
    };
    item.sub = describe(item);
    return item;
  }

  // The second line of a coordinate or grid item, in the current language.
  function describeEntries(entries) {
    return entries.map((entry) => {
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
      return [tr(item.kindKey), item.areaLabel].filter(Boolean).join(' · ');
    }
    return item.sub || '';
  }

  // ---------------------------------------------------------------- decimal and DMS reader

  const NUMBER = '[-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)';
  const DECIMAL_PAIR = new RegExp('^(' + NUMBER + ')(?:\\s*[,;]\\s*|\\s+)(' + NUMBER + ')$');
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

  function parseCoords(text) {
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

  function parseGrid(text) {
    const grid = window.OSGrid;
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
  const record = window.CVSearch = window.CVSearch || {};
  Object.assign(record, {
    parseCoords, parseGrid, parseGridSystems, parsePlusCode, readPositions, coordItem,
    squares: SQUARES
  });
  if (typeof record.describe !== 'function') record.describe = describe;
})();
