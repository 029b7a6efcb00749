// grid/: grid mathematics.
//
// British National Grid: WGS84 <-> OSGB36 by the Ordnance Survey's seven-parameter
// Helmert shift, the National Grid transverse Mercator, and lettered grid references.
// Search, finds, pins and offline area names all read positions through this record.
(() => {
  'use strict';

  const RAD = Math.PI / 180;
  const ARC_SECOND = RAD / 3600;
  // Iterations converge in a handful of steps; the caps only guard against NaN input.
  const MAX_STEPS = 50;

  function ellipsoid(a, b) {
    return Object.freeze({ a, b, e2: 1 - (b * b) / (a * a) });
  }

  const WGS84 = ellipsoid(6378137, 6356752.314245);
  const AIRY_1830 = ellipsoid(6377563.396, 6356256.909);

  const NATIONAL_GRID = Object.freeze({
    F0: 0.9996012717, lat0: 49, lon0: -2, E0: 400000, N0: -100000, ellipsoid: AIRY_1830
  });

  // WGS84 -> OSGB36; translations in metres, rotations in arc-seconds, scale in ppm.
  const WGS84_TO_OSGB36 = Object.freeze({
    tx: -446.448, ty: 125.157, tz: -542.06, rx: -0.1502, ry: -0.247, rz: -0.8421, s: 20.4894
  });

  const EXTENT = Object.freeze({ maxE: 700000, maxN: 1300000 });

  function toCartesian(latDeg, lonDeg, ell) {
    const phi = latDeg * RAD, lambda = lonDeg * RAD;
    const sinPhi = Math.sin(phi), cosPhi = Math.cos(phi);
    const nu = ell.a / Math.sqrt(1 - ell.e2 * sinPhi * sinPhi);
    return [nu * cosPhi * Math.cos(lambda), nu * cosPhi * Math.sin(lambda), (1 - ell.e2) * nu * sinPhi];
  }

  function toGeodetic(xyz, ell) {
    const [x, y, z] = xyz;
    const p = Math.sqrt(x * x + y * y);
    let phi = Math.atan2(z, p * (1 - ell.e2));
    for (let i = 0; i < MAX_STEPS; i++) {
      const sinPhi = Math.sin(phi);
      const nu = ell.a / Math.sqrt(1 - ell.e2 * sinPhi * sinPhi);
      const next = Math.atan2(z + ell.e2 * nu * sinPhi, p);
      const done = Math.abs(next - phi) <= 1e-12;
      phi = next;
      if (done) break;
    }
    return { lat: phi / RAD, lon: Math.atan2(y, x) / RAD };
  }

  // The OS form: rotations are not scaled; sigma -1 runs the same shift backwards.
  function helmertOS(xyz, h, sigma) {
    const [x, y, z] = xyz;
    const k = 1 + sigma * h.s * 1e-6;
    const rx = sigma * h.rx * ARC_SECOND, ry = sigma * h.ry * ARC_SECOND, rz = sigma * h.rz * ARC_SECOND;
    return [
      sigma * h.tx + k * x - rz * y + ry * z,
      sigma * h.ty + rz * x + k * y - rx * z,
      sigma * h.tz - ry * x + rx * y + k * z
    ];
  }

  function meridionalArc(phi, proj) {
    const { a, b } = proj.ellipsoid;
    const n = (a - b) / (a + b), n2 = n * n, n3 = n2 * n;
    const phi0 = proj.lat0 * RAD;
    const d = phi - phi0, s = phi + phi0;
    return b * proj.F0 * (
      (1 + n + 1.25 * n2 + 1.25 * n3) * d
      - (3 * n + 3 * n2 + 2.625 * n3) * Math.sin(d) * Math.cos(s)
      + (1.875 * n2 + 1.875 * n3) * Math.sin(2 * d) * Math.cos(2 * s)
      - (35 / 24) * n3 * Math.sin(3 * d) * Math.cos(3 * s)
    );
  }

  function radii(phi, proj) {
    const { a, e2 } = proj.ellipsoid;
    const sin2 = Math.sin(phi) ** 2;
    const nu = (a * proj.F0) / Math.sqrt(1 - e2 * sin2);
    const rho = (a * proj.F0 * (1 - e2)) / Math.pow(1 - e2 * sin2, 1.5);
    return { nu, rho, eta2: nu / rho - 1 };
  }

  // Transverse Mercator by the OS series (terms I to VI); lat/lon on the projection's own datum.
  function project(latDeg, lonDeg, proj) {
    const phi = latDeg * RAD;
    const { nu, rho, eta2 } = radii(phi, proj);
    const sinPhi = Math.sin(phi), cosPhi = Math.cos(phi), tan2 = Math.tan(phi) ** 2;
    const cos3 = cosPhi ** 3, cos5 = cosPhi ** 5;
    const dl = (lonDeg - proj.lon0) * RAD;
    const I = meridionalArc(phi, proj) + proj.N0;
    const II = (nu / 2) * sinPhi * cosPhi;
    const III = (nu / 24) * sinPhi * cos3 * (5 - tan2 + 9 * eta2);
    const IIIA = (nu / 720) * sinPhi * cos5 * (61 - 58 * tan2 + tan2 * tan2);
    const IV = nu * cosPhi;
    const V = (nu / 6) * cos3 * (nu / rho - tan2);
    const VI = (nu / 120) * cos5 * (5 - 18 * tan2 + tan2 * tan2 + 14 * eta2 - 58 * tan2 * eta2);
    return {
      e: proj.E0 + IV * dl + V * dl ** 3 + VI * dl ** 5,
      n: I + II * dl ** 2 + III * dl ** 4 + IIIA * dl ** 6
    };
  }

  // Inverse series (terms VII to XIIA); result on the projection's own datum.
  function unproject(e, n, proj) {
    const aF0 = proj.ellipsoid.a * proj.F0;
    let phi = proj.lat0 * RAD, M = 0;
    for (let i = 0; i < MAX_STEPS; i++) {
      phi = (n - proj.N0 - M) / aF0 + phi;
      M = meridionalArc(phi, proj);
      if (!(Math.abs(n - proj.N0 - M) >= 0.00001)) break;
    }
    const { nu, rho, eta2 } = radii(phi, proj);
    const tanPhi = Math.tan(phi), t2 = tanPhi * tanPhi, t4 = t2 * t2, t6 = t4 * t2;
    const secPhi = 1 / Math.cos(phi);
    const y = e - proj.E0;
    const VII = tanPhi / (2 * rho * nu);
    const VIII = (tanPhi / (24 * rho * nu ** 3)) * (5 + 3 * t2 + eta2 - 9 * t2 * eta2);
    const IX = (tanPhi / (720 * rho * nu ** 5)) * (61 + 90 * t2 + 45 * t4);
    const X = secPhi / nu;
    const XI = (secPhi / (6 * nu ** 3)) * (nu / rho + 2 * t2);
    const XII = (secPhi / (120 * nu ** 5)) * (5 + 28 * t2 + 24 * t4);
    const XIIA = (secPhi / (5040 * nu ** 7)) * (61 + 662 * t2 + 1320 * t4 + 720 * t6);
    return {
      lat: (phi - VII * y ** 2 + VIII * y ** 4 - IX * y ** 6) / RAD,
      lon: proj.lon0 + (X * y - XI * y ** 3 + XII * y ** 5 - XIIA * y ** 7) / RAD
    };
  }

  function inExtent(e, n) {
    return e >= 0 && e < EXTENT.maxE && n >= 0 && n < EXTENT.maxN;
  }

  function fromLonLat(lon, lat) {
    lon = Number(lon); lat = Number(lat);
    if (!Number.isFinite(lon) || !Number.isFinite(lat)) return null;
    const osgb = toGeodetic(helmertOS(toCartesian(lat, lon, WGS84), WGS84_TO_OSGB36, 1), AIRY_1830);
    const grid = project(osgb.lat, osgb.lon, NATIONAL_GRID);
    return inExtent(grid.e, grid.n) ? grid : null;
  }

  function toLonLat(e, n) {
    const osgb = unproject(Number(e), Number(n), NATIONAL_GRID);
    const wgs = toGeodetic(helmertOS(toCartesian(osgb.lat, osgb.lon, AIRY_1830), WGS84_TO_OSGB36, -1), WGS84);
    return [wgs.lon, wgs.lat];
  }

  // Letters of the 500 km and 100 km squares; I is never used.
  function letter(index) {
    return String.fromCharCode(65 + (index > 7 ? index + 1 : index));
  }

  function letterIndex(ch) {
    const i = ch.charCodeAt(0) - 65;
    return i > 7 ? i - 1 : i;
  }

  function format(e, n, digits) {
    e = Number(e); n = Number(n);
    if (!inExtent(e, n)) return '';
    const c = Math.floor(e / 100000), r = Math.floor(n / 100000);
    const l1 = (19 - r) - ((19 - r) % 5) + Math.floor((c + 10) / 5);
    const l2 = ((5 * (19 - r)) % 25) + (c % 5);
    const want = digits === undefined ? 10 : Number(digits);
    const d = Math.max(1, Math.min(5, Math.floor(want / 2) || 0));
    const unit = 10 ** (5 - d);
    const axis = (v) => String(Math.floor((v % 100000) / unit)).padStart(d, '0');
    return `${letter(l1) + letter(l2)} ${axis(e)} ${axis(n)}`;
  }

  const REFERENCE = /^([HJNOST])([A-HJ-Z])(\d*)$/;

  function parse(text) {
    if (typeof text !== 'string') return null;
    const m = REFERENCE.exec(text.toUpperCase().replace(/\s+/g, ''));
    if (!m) return null;
    const digits = m[3];
    if (digits.length % 2 !== 0 || digits.length > 10) return null;
    const l1 = letterIndex(m[1]), l2 = letterIndex(m[2]);
    const column = ((l1 - 2) % 5) * 5 + (l2 % 5);
    const row = 19 - 5 * Math.floor(l1 / 5) - Math.floor(l2 / 5);
    if (column < 0 || column > 6 || row < 0 || row > 12) return null;
    const k = digits.length / 2;
    const size = 10 ** (5 - k);
    const east = k ? Number(digits.slice(0, k)) : 0;
    const north = k ? Number(digits.slice(k)) : 0;
    return {
      e: 100000 * column + east * size + size / 2,
      n: 100000 * row + north * size + size / 2,
      size
    };
  }

  // The building blocks, shared with the Irish Grid reader.
  const geodesy = Object.freeze({
    ellipsoid, toCartesian, toGeodetic, helmertOS, project, unproject,
    WGS84, AIRY_1830, NATIONAL_GRID, WGS84_TO_OSGB36
  });

  window.OSGrid = Object.freeze({ fromLonLat, toLonLat, format, parse, geodesy });
})();
