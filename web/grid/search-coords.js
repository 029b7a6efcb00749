// Search: reading what the user types into the search box. This file holds the position
// notations (CVCoords): UTM, MGRS, the Irish Grid and plus codes, all pure computation.
// The readers that turn typed positions into search items are in search-readers.js.
(() => {
  'use strict';

  const { wrapLng, WGS84_A, WGS84_F } = window.CVUtil;
  const RAD = Math.PI / 180;

  // No notation read here is longer; a longer text is a name or a paste, not a position.
  const MAX_TEXT = 200;

  // Readers match on single spaces, so that no pattern ever retries a long run of blanks.
  function tidy(text) {
    return typeof text === 'string' && text.length <= MAX_TEXT ? text.trim().replace(/\s+/g, ' ') : null;
  }

  // ---------------------------------------------------------------- UTM

  const UTM = (() => {
    const a = WGS84_A, f = WGS84_F;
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

  function utmToLatLon(zone, north, easting, northing) {
    const x = (easting - 500000) / UTM.k0;
    const y = (northing - (north ? 0 : 10000000)) / UTM.k0;
    const p = tmInverse(x, y, centralMeridian(zone));
    return { lat: p.lat, lon: wrapLng(p.lon) };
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
  const WGS84_BY_FLATTENING = Object.freeze({ a: WGS84_A, e2: WGS84_F * (2 - WGS84_F) });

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

  const olc = (() => {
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
      lon = wrapLng(Number(lon));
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
      if (len < 10) return `${pairs.slice(0, Math.min(8, len)).padEnd(8, '0')}+`;
      return `${pairs.slice(0, 8)}+${pairs.slice(8)}${refinement.slice(0, len - 10)}`;
    }

    function recoverNearest(code, refLat, refLon) {
      if (isFull(code)) return code;
      if (!isShort(code)) return null;
      refLat = Math.min(90, Math.max(-90, Number(refLat)));
      refLon = wrapLng(Number(refLon));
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
    parseUTM, parseMGRS, parseIrishGrid, utmToLatLon, latLonToUtm, findPlusCode, olc, tidy
  });
})();
