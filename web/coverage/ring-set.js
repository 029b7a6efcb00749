// Coverage: where each relief source has data. The outlines are generated modules in data/
// (rebuilt by tools/data); this file holds the one point test they all share.
//
// CVRingSet.predicate(set, indexed) turns a ring set { bbox, rings } into a test
// (lng, lat) => boolean: true inside the outline (even-odd over all rings, so holes are
// outside); a point on or beyond the bounding box is outside. The crossing rule is half-open:
// an edge counts when exactly one end lies above the point's latitude, so horizontal edges
// never count and a vertex is counted once.
//
// CVRingSet.define(global, predicate, packed) publishes a generated set: window[global] as
// { bbox, rings } and window[predicate] as its test. The rings arrive packed, one string per
// ring, and are read only when a point first falls inside the bounding box (or the record is
// first read), so a page that never looks at Canada never unpacks it. A packed ring holds its
// coordinates in whole units of 10^-decimals degrees, longitude and latitude alternating, the
// first point as it is and every later one as the difference from the point before; each
// number is zigzag-coded (0, -1, 1, -2 ... as 0, 1, 2, 3 ...) and written five bits at a time,
// low bits first, one character per group from the URL-safe Base64 alphabet, with 32 added
// while more groups follow.
(() => {
  'use strict';

  const DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  const DIGIT = new Int8Array(128).fill(-1);
  for (let i = 0; i < DIGITS.length; i++) DIGIT[DIGITS.charCodeAt(i)] = i;

  // Numbers in a packed ring: one per character without the "more follows" bit.
  const packedLength = (text) => {
    let n = 0;
    for (let i = 0; i < text.length; i++) if (!(DIGIT[text.charCodeAt(i)] & 32)) n++;
    return n;
  };

  // Unpacks the rings into one typed array, with where each ring starts.
  const unpack = (rings, decimals) => {
    const scale = 10 ** decimals;
    const starts = new Uint32Array(rings.length + 1);
    for (let r = 0; r < rings.length; r++) starts[r + 1] = starts[r] + packedLength(rings[r]);
    const coords = new Float64Array(starts[rings.length]);
    let at = 0;
    for (const text of rings) {
      // Whole units stay exact in a double; one division gives the same number the
      // decimal text would have.
      let lng = 0, lat = 0, value = 0, shift = 0, odd = false;
      for (let i = 0; i < text.length; i++) {
        const digit = DIGIT[text.charCodeAt(i)];
        if (digit < 0) throw new Error('Bad packed ring');
        value += (digit & 31) * 2 ** shift;
        shift += 5;
        if (digit & 32) continue;
        const delta = value % 2 ? -(value + 1) / 2 : value / 2;
        if (odd) { lat += delta; coords[at++] = lat / scale; } else { lng += delta; coords[at++] = lng / scale; }
        odd = !odd;
        value = 0;
        shift = 0;
      }
    }
    return { coords, starts };
  };

  // The ring boxes of an indexed set: a test then walks only the rings whose latitude band
  // holds the point and that reach east of it.
  const ringBoxes = (coords, starts) => {
    const count = starts.length - 1;
    const boxes = new Float64Array(count * 4);
    for (let r = 0; r < count; r++) {
      let minX = 180, minY = 90, maxX = -180, maxY = -90;
      for (let i = starts[r]; i < starts[r + 1]; i += 2) {
        if (coords[i] < minX) minX = coords[i];
        if (coords[i] > maxX) maxX = coords[i];
        if (coords[i + 1] < minY) minY = coords[i + 1];
        if (coords[i + 1] > maxY) maxY = coords[i + 1];
      }
      boxes[r * 4] = minX;
      boxes[r * 4 + 1] = minY;
      boxes[r * 4 + 2] = maxX;
      boxes[r * 4 + 3] = maxY;
    }
    return boxes;
  };

  // The test over every ring's points in one typed array (rings whose corners are whole
  // degrees would otherwise be integer arrays, and the mix slows every read).
  const testOf = (bbox, coords, starts, indexed) => {
    const count = starts.length - 1;
    const [west, south, east, north] = bbox;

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

    const boxes = ringBoxes(coords, starts);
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

  const predicate = (set, indexed) => {
    const count = set.rings.length;
    const starts = new Uint32Array(count + 1);
    for (let r = 0; r < count; r++) starts[r + 1] = starts[r] + set.rings[r].length;
    const coords = new Float64Array(starts[count]);
    for (let r = 0; r < count; r++) coords.set(set.rings[r], starts[r]);
    return testOf(set.bbox, coords, starts, indexed);
  };

  const define = (global, name, { indexed, decimals, bbox, rings }) => {
    let unpacked = null;
    const points = () => unpacked || (unpacked = unpack(rings, decimals));
    let record = null;
    Object.defineProperty(window, global, {
      configurable: true,
      enumerable: true,
      get: () => {
        if (!record) {
          const { coords, starts } = points();
          const list = [];
          for (let r = 0; r + 1 < starts.length; r++) list.push(Array.from(coords.subarray(starts[r], starts[r + 1])));
          record = { bbox, rings: list };
        }
        return record;
      },
    });
    const [west, south, east, north] = bbox;
    let test = null;
    window[name] = (lng, lat) => {
      if (!(lng > west && lng < east && lat > south && lat < north)) return false;
      if (!test) {
        const { coords, starts } = points();
        test = testOf(bbox, coords, starts, indexed);
      }
      return test(lng, lat);
    };
  };

  window.CVRingSet = Object.freeze({ predicate, define });
})();
