// Scheduled monuments and the proximity notice (module `safety`), part 1 of 4: the places
// and distances it reasons about. England's box and land outline, the British Isles box,
// the 0.1° cell layout of the monument folder, and the distance from a position to a
// monument's polygons in local metres.
(function () {
  'use strict';

  const ISLES_BOX = [-11, 49.8, 2.1, 61];
  // England's land with its coastal sea, following the Welsh and Scottish borders.
  const ENGLAND_LAND = [
    -6.6, 49.75, -5, 49.8, -1.5, 50.4, 1, 50.7, 1.9, 51, 1.9, 51.4, 2, 52.5, 1.5, 53.1, 0.4, 53.6,
    0, 54.15, -0.9, 54.7, -1.2, 55.1, -1.5, 55.7, -1.95, 55.85, -2.04, 55.81, -2.25, 55.64, -2.33, 55.63,
    -2.27, 55.5, -2.24, 55.41, -2.48, 55.36, -2.6, 55.27, -2.77, 55.15, -2.95, 55.04, -3.06, 54.98,
    -3.25, 54.965, -3.45, 54.92, -3.7, 54.78, -3.75, 54.4, -3.4, 53.85, -3.25, 53.4, -3.1, 53.27,
    -2.95, 53.2, -2.93, 53.17, -2.9, 53.1, -2.8, 53.02, -2.72, 52.98, -2.85, 52.92, -3, 52.9,
    -3.12, 52.85, -3.12, 52.78, -3.03, 52.72, -3, 52.64, -3.13, 52.55, -3.07, 52.47, -3.02, 52.35,
    -3, 52.28, -3.12, 52.2, -3.1, 52.1, -3.05, 52, -2.98, 51.92, -2.85, 51.88, -2.72, 51.84,
    -2.67, 51.76, -2.66, 51.64, -2.63, 51.6, -2.75, 51.5, -3.1, 51.4, -3.6, 51.33, -4.2, 51.3,
    -5.2, 51.2, -6.6, 50.3,
  ];
  // Local metres per degree: latitude, and longitude at the equator.
  const M_LAT = 110540;
  const M_LON = 111320;

  const finite = (...values) => values.every((v) => typeof v === 'number' && Number.isFinite(v));
  const inBox = (b, lng, lat) => finite(lng, lat) && lng > b[0] && lng < b[2] && lat > b[1] && lat < b[3];

  /** Even-odd test against a flat ring of alternating longitude and latitude, implicitly closed. */
  function inFlatRing(ring, x, y) {
    let inside = false;
    for (let i = 0, j = ring.length - 2; i < ring.length; j = i, i += 2) {
      const yi = ring[i + 1], yj = ring[j + 1];
      if ((yi > y) !== (yj > y) && x < ((ring[j] - ring[i]) * (y - yi)) / (yj - yi) + ring[i]) inside = !inside;
    }
    return inside;
  }

  const inEnglandBox = window.CVCatalogue.inEngland;
  const englandLand = (lng, lat) => finite(lng, lat) && inFlatRing(ENGLAND_LAND, lng, lat);
  const outsideEngland = (lng, lat) => inBox(ISLES_BOX, lng, lat) && !englandLand(lng, lat);

  /** Names of the cells from column x0 to x1 and row y0 to y1: x ascending, then y ascending. */
  function cellNames(x0, x1, y0, y1) {
    const names = [];
    for (let x = x0; x <= x1; x++) for (let y = y0; y <= y1; y++) names.push(`${x}_${y}`);
    return names;
  }
  const cellIndex = (degrees, cell) => Math.floor(degrees / cell);

  /** Even-odd test of a projected ring (a list of [x, y]) for the origin. */
  function ringHoldsOrigin(ring) {
    let inside = false;
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const [xi, yi] = ring[i], [xj, yj] = ring[j];
      if ((yi > 0) !== (yj > 0) && 0 < ((xj - xi) * (0 - yi)) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  }

  /** Distance from the origin to the segment a–b, the foot clamped to the segment's ends. */
  function segmentDistance(ax, ay, bx, by) {
    const dx = bx - ax, dy = by - ay;
    const length2 = dx * dx + dy * dy;
    let t = length2 > 0 ? -(ax * dx + ay * dy) / length2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return Math.hypot(ax + t * dx, ay + t * dy);
  }

  /**
   * Metres from (lng, lat) to a MultiPolygon's coordinates: 0 inside an outline and outside its
   * holes, else the nearest edge of any ring; Infinity for an empty geometry.
   */
  function distance(geom, lng, lat) {
    const kx = M_LON * Math.cos((lat * Math.PI) / 180);
    const px = kx * lng, py = M_LAT * lat;
    let best = Infinity;
    for (const polygon of geom || []) {
      const rings = polygon.map((ring) => ring.map(([x, y]) => [kx * x - px, M_LAT * y - py]));
      if (!rings.length) continue;
      if (ringHoldsOrigin(rings[0]) && !rings.slice(1).some(ringHoldsOrigin)) return 0;
      for (const ring of rings) {
        for (let i = 1; i < ring.length; i++) {
          const d = segmentDistance(ring[i - 1][0], ring[i - 1][1], ring[i][0], ring[i][1]);
          if (d < best) best = d;
        }
        // Rings are closed in the files; an unclosed one still closes back to its start.
        const last = ring.length - 1;
        if (last > 0 && (ring[last][0] !== ring[0][0] || ring[last][1] !== ring[0][1])) {
          best = Math.min(best, segmentDistance(ring[last][0], ring[last][1], ring[0][0], ring[0][1]));
        }
      }
    }
    // A point the even-odd rule leaves outside is never "on" the monument, even on its very edge.
    return best === 0 ? Number.MIN_VALUE : best;
  }

  const { record: safety, parts } = window.CVUtil.module('CVSafety');
  Object.assign(safety, { englandLand, outsideEngland });
  parts.geometry = Object.freeze({
    M_LAT, M_LON, finite, inEnglandBox, englandLand, outsideEngland, cellNames, cellIndex, distance,
  });
})();
