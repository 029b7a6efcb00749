// pins/: the dropped pin. Here the approximate ground height under it: the map's own
// terrain when 3D is on, otherwise one pixel of the terrain elevation tile the map uses
// (terrarium encoding). No height is better than a wrong one, so every doubt gives none.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVPins');

  const MAX_LAT = 85.0511;
  const TIMEOUT_MS = 8000;
  const DEM = 'dem-mt';

  // Terrarium: elevation = R·256 + G + B/256 − 32768 metres.
  const terrarium = (r, g, b) => r * 256 + g + b / 256 - 32768;

  // The tile and the pixel within it that hold a point, at a zoom, in Web Mercator.
  function tileFor(lon, lat, zoom) {
    const n = 2 ** zoom;
    const phi = lat * Math.PI / 180;
    const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
    const fx = clamp((lon + 180) / 360 * n, 0, n);
    const fy = clamp((1 - Math.asinh(Math.tan(phi)) / Math.PI) / 2 * n, 0, n);
    const x = clamp(Math.floor(fx), 0, n - 1), y = clamp(Math.floor(fy), 0, n - 1);
    return { z: zoom, x, y, fx: fx - x, fy: fy - y };
  }

  function demSource(map) {
    let style;
    try { style = map.getStyle ? map.getStyle() : null; } catch (e) { style = null; }
    const fromStyle = style && style.sources && style.sources[DEM];
    const live = map.getSource ? map.getSource(DEM) : null;
    const def = fromStyle || live;
    if (!def || !Array.isArray(def.tiles) || !def.tiles.length) return null;
    const maxzoom = Number.isFinite(def.maxzoom) ? def.maxzoom : 15;
    return { template: def.tiles[0], zoom: Math.min(15, maxzoom) };
  }

  // One pixel, exactly as stored: no colour management, no premultiplied alpha.
  async function readPixel(blob, fx, fy) {
    const bitmap = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    try {
      const px = Math.min(bitmap.width - 1, Math.max(0, Math.floor(fx * bitmap.width)));
      const py = Math.min(bitmap.height - 1, Math.max(0, Math.floor(fy * bitmap.height)));
      const canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1) : Object.assign(document.createElement('canvas'), { width: 1, height: 1 });
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(bitmap, px, py, 1, 1, 0, 0, 1, 1);
      return ctx.getImageData(0, 0, 1, 1).data;
    } finally {
      if (bitmap.close) bitmap.close();
    }
  }

  async function tileHeight(map, lon, lat, signal) {
    const source = demSource(map);
    if (!source) return null;
    const tile = tileFor(lon, lat, source.zoom);
    const url = source.template.replace('{z}', tile.z).replace('{x}', tile.x).replace('{y}', tile.y);
    const response = await fetch(url, { signal });
    if (!response.ok) return null;
    const blob = await response.blob();
    if (signal.aborted) return null;
    const [r, g, b, a] = await readPixel(blob, tile.fx, tile.fy);
    if (a === 0) return null;
    const h = terrarium(r, g, b);
    return h > -32768 ? h : null;
  }

  function terrainHeight(map, lon, lat) {
    const terrain = map.getTerrain ? map.getTerrain() : null;
    if (!terrain) return undefined;
    const ex = Number(terrain.exaggeration);
    if (!(ex > 0)) return undefined;
    const e = map.queryTerrainElevation ? map.queryTerrainElevation([lon, lat]) : null;
    return typeof e === 'number' ? e / ex : null;
  }

  let running = null;

  /** The ground height in metres at a point, or null; a new question aborts the last one. */
  async function heightAt(map, lon, lat) {
    abortHeight();
    if (!(Math.abs(lat) <= MAX_LAT)) return null;
    const controller = new AbortController();
    running = controller;
    const timer = setTimeout(() => controller.abort(), TIMEOUT_MS);
    try {
      let h = terrainHeight(map, lon, lat);
      if (h === undefined) h = await tileHeight(map, lon, lat, controller.signal);
      if (controller.signal.aborted) return null;
      return typeof h === 'number' && Number.isFinite(h) && h !== 0 ? h : null;
    } catch (e) {
      return null;
    } finally {
      clearTimeout(timer);
      if (running === controller) running = null;
    }
  }

  function abortHeight() {
    if (running) running.abort();
    running = null;
  }

  Object.assign(parts, { heightAt, abortHeight, tileFor, terrarium });
})();
