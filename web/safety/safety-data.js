// Scheduled monuments (module `safety`), part 2 of 4: the embedded monument folder. The
// index is read once; cell files are read on demand and kept for the page's life, a
// failed read being forgotten so that the next need tries again. A build without the
// folder answers every path with the page itself, which is told apart from a damaged
// index: the first means "not in this copy", the second "didn't load".
(function () {
  'use strict';

  const { parts } = window.CVUtil.module('CVSafety');
  const G = parts.geometry;
  const FOLDER = 'monuments/';
  const MAX_VIEW_CELLS = 80;
  const LIST_ENTRY = 'https://historicengland.org.uk/listing/the-list/list-entry/';
  const CELL_NAME = /^-?\d+_-?\d+$/;

  // 'loading' until the index has been read, then 'ready', 'missing' (not in this build)
  // or 'damaged' (present but unreadable).
  let state = 'loading';
  let index = null;
  const cells = new Map();

  class Missing extends Error {}

  async function readJson(path) {
    const response = await fetch(FOLDER + path);
    const type = response.headers.get('content-type') || '';
    if (response.status === 404 || /text\/html/i.test(type)) throw new Missing(path);
    if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
    return JSON.parse(await response.text());
  }

  function checkedIndex(raw) {
    const ok = raw && typeof raw === 'object' && !Array.isArray(raw) && G.finite(raw.cell) && raw.cell > 0
      && Array.isArray(raw.cells) && raw.cells.every((c) => typeof c === 'string' && CELL_NAME.test(c));
    if (!ok) throw new Error('index.json: not a monument index');
    return { date: raw.date, count: raw.count, cell: raw.cell, cells: new Set(raw.cells) };
  }

  const position = (p) => Array.isArray(p) && p.length >= 2 && Number.isFinite(p[0]) && Number.isFinite(p[1]);
  const ring = (r) => Array.isArray(r) && r.every(position);
  const polygon = (p) => Array.isArray(p) && p.length > 0 && p.every(ring);

  /** A cell file's records as { entry, name, geom }; anything malformed makes the whole cell unreadable. */
  function checkedCell(raw, name) {
    if (!Array.isArray(raw)) throw new Error(`${name}: not a list of monuments`);
    return raw.map((r) => {
      if (!Array.isArray(r) || !Number.isInteger(r[0]) || typeof r[1] !== 'string' || !r[1]
        || !Array.isArray(r[2]) || !r[2].every(polygon)) throw new Error(`${name}: malformed monument record`);
      return { entry: r[0], name: r[1], geom: r[2] };
    });
  }

  const ready = (async () => {
    try {
      index = checkedIndex(await readJson('index.json'));
      state = 'ready';
      window.CVMonuments = Object.freeze({ date: index.date, count: index.count });
    } catch (e) {
      state = e instanceof Missing ? 'missing' : 'damaged';
      if (state === 'damaged') console.warn('monuments: index unreadable:', e);
    }
    return index;
  })();

  /** The records of one cell, [] for a cell the index does not list, or null when the read failed. */
  function readCell(name) {
    if (!index.cells.has(name)) return Promise.resolve([]);
    let pending = cells.get(name);
    if (!pending) {
      pending = readJson(`${name}.json`).then((raw) => checkedCell(raw, name)).catch((e) => {
        console.warn('monuments: cell unreadable:', e);
        cells.delete(name);
        return null;
      });
      cells.set(name, pending);
    }
    return pending;
  }

  /** Bounds as four finite numbers, west ≤ east and south ≤ north, from a list or four arguments. */
  function boundsOf(args) {
    const b = args.length === 1 && args[0] && typeof args[0] === 'object' ? Array.from(args[0]) : args;
    const [w, s, e, n] = b;
    return G.finite(w, s, e, n) && w <= e && s <= n ? [w, s, e, n] : null;
  }

  /** The monuments meeting the bounds as features of the `sm` source, or null. */
  async function area(...args) {
    const b = boundsOf(args);
    if (!(await ready) || !b) return null;
    const C = index.cell;
    const x0 = G.cellIndex(b[0], C), x1 = G.cellIndex(b[2], C), y0 = G.cellIndex(b[1], C), y1 = G.cellIndex(b[3], C);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > MAX_VIEW_CELLS) return null;
    const seen = new Set();
    const features = [];
    for (const name of G.cellNames(x0, x1, y0, y1)) {
      const records = (await readCell(name)) || [];
      for (const r of records) {
        if (seen.has(r.entry)) continue;
        seen.add(r.entry);
        features.push({
          type: 'Feature',
          geometry: { type: 'MultiPolygon', coordinates: r.geom },
          properties: { Name: r.name, ListEntry: r.entry, hyperlink: LIST_ENTRY + r.entry },
        });
      }
    }
    return { type: 'FeatureCollection', features };
  }

  /**
   * Monuments stored in the cells a radius of `radius` metres around the point can reach, repeats
   * removed; null when the index is unavailable or any of those cells could not be read.
   */
  async function nearby(lng, lat, radius = 50) {
    if (!(await ready) || !G.finite(lng, lat, radius)) return null;
    const C = index.cell;
    let names;
    if (radius > 90) {
      // Beyond the cell padding a monument may be stored only in a neighbouring cell.
      const a = radius / G.M_LAT, b = radius / (G.M_LON * Math.cos((lat * Math.PI) / 180));
      names = G.cellNames(G.cellIndex(lng - b, C), G.cellIndex(lng + b, C), G.cellIndex(lat - a, C), G.cellIndex(lat + a, C));
    } else {
      names = G.cellNames(G.cellIndex(lng, C), G.cellIndex(lng, C), G.cellIndex(lat, C), G.cellIndex(lat, C));
    }
    const lists = await Promise.all(names.map(readCell));
    if (lists.some((l) => l === null)) return null;
    const byEntry = new Map();
    for (const list of lists) for (const r of list) if (!byEntry.has(r.entry)) byEntry.set(r.entry, r);
    return [...byEntry.values()];
  }

  parts.data = Object.freeze({ ready, state: () => state, area, nearby, readCell });
})();
