// measure/: the measuring tool. Here its sums on the sphere and how they read:
// great-circle distance and bearing, polygon area, whether a shape crosses itself,
// and the distance and area texts (metric, with imperial figures where people use them).
(() => {
  'use strict';
  const { record, parts } = window.CVUtil.module('CVMeasure');

  // The mean Earth radius (IUGG), so short and long lines agree with common tools to ~0.3 %.
  const R = 6371008.8;
  const FOOT = 0.3048;
  const MILE = 1609.344;
  const ACRE = 4046.8564224;
  const HECTARE = 10000;
  const SPHERE = 4 * Math.PI * R * R;
  const RAD = Math.PI / 180;

  // A longitude step brought into [-180, 180), so a line over the 180° meridian stays short.
  const lonStep = (from, to) => ((((to - from) + 540) % 360) + 360) % 360 - 180;

  // Haversine formula on the mean radius.
  function distance(a, b) {
    const p1 = a[1] * RAD, p2 = b[1] * RAD;
    const dl = lonStep(a[0], b[0]) * RAD;
    const s = Math.sin((p2 - p1) / 2) ** 2 + Math.cos(p1) * Math.cos(p2) * Math.sin(dl / 2) ** 2;
    return 2 * R * Math.asin(Math.sqrt(Math.min(1, Math.max(0, s))));
  }

  // Initial great-circle bearing, clockwise from north.
  function bearing(a, b) {
    const p1 = a[1] * RAD, p2 = b[1] * RAD;
    const dl = lonStep(a[0], b[0]) * RAD;
    const theta = Math.atan2(Math.sin(dl) * Math.cos(p2), Math.cos(p1) * Math.sin(p2) - Math.sin(p1) * Math.cos(p2) * Math.cos(dl));
    return ((theta / RAD) + 360) % 360;
  }

  // Spherical polygon area by the line-integral form of Chamberlain & Duquette (JPL, 2007);
  // the smaller of the two sides of the ring, so the clicking direction does not matter.
  function area(points) {
    if (!Array.isArray(points) || points.length < 3) return 0;
    let sum = 0;
    for (let i = 0; i < points.length; i++) {
      const a = points[i], b = points[(i + 1) % points.length];
      sum += lonStep(a[0], b[0]) * RAD * (2 + Math.sin(a[1] * RAD) + Math.sin(b[1] * RAD));
    }
    const raw = Math.abs(sum * R * R / 2) % SPHERE;
    return Math.min(raw, SPHERE - raw);
  }

  // Points laid flat around the first one (longitudes unwrapped over the 180° meridian,
  // scaled by the cosine of the latitude), good enough to tell whether two edges cross.
  function flat(points) {
    const lat0 = points[0][1] * RAD;
    const k = Math.max(1e-6, Math.cos(lat0));
    let lon = points[0][0];
    return points.map((p, i) => {
      if (i > 0) lon += lonStep(points[i - 1][0], p[0]);
      return [lon * k, p[1]];
    });
  }

  function segmentsCross(a, b, c, d) {
    const side = (p, q, r) => (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    const d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    const on = (p, q, r) => Math.min(p[0], q[0]) <= r[0] && r[0] <= Math.max(p[0], q[0]) &&
      Math.min(p[1], q[1]) <= r[1] && r[1] <= Math.max(p[1], q[1]);
    return (d1 === 0 && on(c, d, a)) || (d2 === 0 && on(c, d, b)) || (d3 === 0 && on(a, b, c)) || (d4 === 0 && on(a, b, d));
  }

  // Whether the closed ring through the points crosses or touches itself: its parts then
  // cancel or add in the area sum, so no single area is honest.
  function selfCrossing(points) {
    if (!Array.isArray(points) || points.length < 4) return false;
    const p = flat(points);
    const n = p.length;
    for (let i = 0; i < n; i++) {
      for (let j = i + 1; j < n; j++) {
        if (j === i + 1 || (i === 0 && j === n - 1)) continue; // neighbours share a corner
        if (segmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
      }
    }
    return false;
  }

  // Imperial figures for American English devices and for places in the lower 48 states.
  function imperial(centre) {
    const nav = window.navigator || {};
    if (/^en-us/i.test(String(nav.language || ''))) return true;
    const inUS = window.inUSLower48;
    return !!(centre && typeof inUS === 'function' && inUS(centre[0], centre[1]));
  }

  function numberText(i18n, n, decimals) {
    const options = { minimumFractionDigits: decimals, maximumFractionDigits: decimals };
    return i18n && typeof i18n.number === 'function' ? i18n.number(n, options) : n.toFixed(decimals);
  }

  /** Distance text; `withImperial` adds feet or miles in brackets. `i18n` defaults to CVI18n. */
  function formatDistance(metres, withImperial, i18n) {
    const tr = i18n || window.CVI18n;
    const t = (key, params) => (tr ? tr.t(key, params) : key);
    const d = Number(metres) || 0;
    let text = Math.round(d) < 1000 ? t('unit.m', { n: numberText(tr, Math.round(d), 0) })
      : t('unit.km', { n: numberText(tr, d / 1000, 2) });
    if (withImperial) {
      const extra = d < MILE ? t('measure.ft', { n: numberText(tr, Math.round(d / FOOT), 0) })
        : t('measure.mi', { n: numberText(tr, d / MILE, 2) });
      text += ` (${extra})`;
    }
    return text;
  }

  /** Area text; `withImperial` adds acres in brackets. */
  function formatArea(squareMetres, withImperial, i18n) {
    const tr = i18n || window.CVI18n;
    const t = (key, params) => (tr ? tr.t(key, params) : key);
    const a = Number(squareMetres) || 0;
    let text = a < HECTARE ? t('measure.m2', { n: numberText(tr, Math.round(a), 0) })
      : t('measure.ha', { n: numberText(tr, a / HECTARE, 2) });
    if (withImperial) text += ` (${t('measure.acres', { n: numberText(tr, a / ACRE, 2) })})`;
    return text;
  }

  // Total length of a path, closed back to its start when asked.
  function pathLength(points, closed) {
    let total = 0;
    for (let i = 1; i < points.length; i++) total += distance(points[i - 1], points[i]);
    if (closed && points.length > 1) total += distance(points[points.length - 1], points[0]);
    return total;
  }

  // Longitudes made continuous for drawing, so a path over the 180° meridian is drawn short.
  function unwrapped(points) {
    let lon = null;
    return points.map((p, i) => {
      lon = i === 0 ? p[0] : lon + lonStep(points[i - 1][0], p[0]);
      return [lon, p[1]];
    });
  }

  Object.assign(parts, { imperial, pathLength, unwrapped, selfCrossing });
  Object.assign(record, { R, distance, bearing, area, selfCrossing, formatDistance, formatArea, pathLength, imperial });
})();
