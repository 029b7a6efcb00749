// Coverage: where each relief source has data. The outlines are generated modules in data/
// (rebuilt by tools/data); this file holds the one point test they all share.
//
// CVRingSet.predicate(set, indexed) turns a ring set { bbox, rings } into a test
// (lng, lat) => boolean: true inside the outline (even-odd over all rings, so holes are
// outside); a point on or beyond the bounding box is outside. The crossing rule is half-open:
// an edge counts when exactly one end lies above the point's latitude, so horizontal edges
// never count and a vertex is counted once.
(() => {
  'use strict';

  // Once per set: every ring's points in one typed array (rings whose corners are whole
  // degrees would otherwise be integer arrays, and the mix slows every read). Indexed sets
  // also keep each ring's box, so a test walks only the rings whose latitude band holds the
  // point and that reach east of it; sets of few rings skip the boxes.
  const predicate = (set, indexed) => {
    const count = set.rings.length;
    const [west, south, east, north] = set.bbox;
    const starts = new Uint32Array(count + 1);
    for (let r = 0; r < count; r++) starts[r + 1] = starts[r] + set.rings[r].length;
    const coords = new Float64Array(starts[count]);
    for (let r = 0; r < count; r++) coords.set(set.rings[r], starts[r]);

    const crossings = (lng, lat, from, end, inside) => {
      for (let i = from, j = end - 2; i < end; j = i, i += 2) {
        const yi = coords[i + 1], yj = coords[j + 1];
        if ((yi > lat) !== (yj > lat) && lng < (coords[j] - coords[i]) * (lat - yi) / (yj - yi) + coords[i]) inside = !inside;
      }
      return inside;
    };

    if (!indexed) {
      return (lng, lat) => {
        if (!(lng > west && lng < east && lat > south && lat < north)) return false;
        let inside = false;
        for (let r = 0; r < count; r++) inside = crossings(lng, lat, starts[r], starts[r + 1], inside);
        return inside;
      };
    }

    const boxes = new Float64Array(count * 4);
    for (let r = 0; r < count; r++) {
      const ring = set.rings[r];
      let minX = 180, minY = 90, maxX = -180, maxY = -90;
      for (let i = 0; i < ring.length; i += 2) {
        if (ring[i] < minX) minX = ring[i];
        if (ring[i] > maxX) maxX = ring[i];
        if (ring[i + 1] < minY) minY = ring[i + 1];
        if (ring[i + 1] > maxY) maxY = ring[i + 1];
      }
      boxes.set([minX, minY, maxX, maxY], r * 4);
    }
    return (lng, lat) => {
      if (!(lng > west && lng < east && lat > south && lat < north)) return false;
      let inside = false;
      for (let r = 0; r < count; r++) {
        const b = r * 4;
        if (lat < boxes[b + 1] || lat >= boxes[b + 3] || lng >= boxes[b + 2]) continue;
        inside = crossings(lng, lat, starts[r], starts[r + 1], inside);
      }
      return inside;
    };
  };

  window.CVRingSet = Object.freeze({ predicate });
})();
