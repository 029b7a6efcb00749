// Shared set-up for the map tests: fake tile providers on the test ports and small
// page probes (layer visibility, paint values, waiting for the map to settle).
import { fakeServer } from './index.js';
import { streetTile, streetTileJson, reliefTile, terrainTile, tileOf } from './map-fixtures.js';

export const VIEW_COLOURS = {
  hillshade: [200, 60, 60], detail: [60, 160, 60], slrm: [60, 60, 200], svf: [200, 200, 60], combined: [160, 60, 160],
};
export const RELIEF_GREY = [110, 110, 110];
export const SATELLITE_GREEN = [40, 90, 40];

const send = (res, type, body) => { res.writeHead(200, { 'Content-Type': type }); res.end(body); };

/** Street vector tiles, England relief, enhanced views, terrain and public imagery, all local. */
export async function mapServers(t) {
  const servers = {
    street: await fakeServer('street', (req, res, r) => {
      if (r.path.startsWith('/planet/')) {
        const { z, x, y } = tileOf(r.url);
        return send(res, 'application/x-protobuf', streetTile(z, x, y));
      }
      if (r.path === '/planet') return send(res, 'application/json', JSON.stringify(streetTileJson(new URL(r.url).origin)));
    }),
    ea: await fakeServer('ea', (req, res) => send(res, 'image/png', reliefTile(RELIEF_GREY))),
    api: await fakeServer('api', (req, res, r) => {
      const m = r.path.match(/^\/pro\/(\w+)\//);
      if (m && VIEW_COLOURS[m[1]]) return send(res, 'image/png', reliefTile(VIEW_COLOURS[m[1]]));
    }),
    terrain: await fakeServer('terrain', (req, res) => send(res, 'image/png', terrainTile())),
    satPublic: await fakeServer('satPublic', (req, res) => send(res, 'image/png', reliefTile(SATELLITE_GREEN))),
  };
  t.after(() => Promise.all(Object.values(servers).map((s) => s.close())));
  return servers;
}

/** Waits until the map has loaded its style and, unless told otherwise, its tiles. */
export async function settled(page, { tiles = true, timeout = 30000 } = {}) {
  await page.waitForFunction((tiles) => {
    const map = window.CV && window.CV.map;
    return !!map && map.isStyleLoaded() && map.loaded() && (!tiles || map.areTilesLoaded()) && !map.isMoving();
  }, tiles, { timeout, polling: 100 });
}

/** Moves the map without animation and waits for the move to end and the tiles to arrive. */
export async function jumpTo(page, view, waiting = {}) {
  await page.evaluate((view) => new Promise((resolve) => {
    window.CV.map.once('moveend', () => resolve());
    window.CV.map.jumpTo(view);
  }), view);
  await settled(page, waiting);
}

/** Visibility of each named layer: true, false, or null when the layer does not exist. */
export function visibility(page, ids) {
  return page.evaluate((ids) => Object.fromEntries(ids.map((id) => {
    const map = window.CV.map;
    return [id, map.getLayer(id) ? map.getLayoutProperty(id, 'visibility') !== 'none' : null];
  })), ids);
}

export function rasterOpacity(page, ids) {
  return page.evaluate((ids) => Object.fromEntries(ids.map((id) => [id, window.CV.map.getPaintProperty(id, 'raster-opacity')])), ids);
}

/** The map canvas' colour at a point (CSS pixels from the map's top left). */
export function pixelAt(page, x, y) {
  return page.evaluate(([x, y]) => {
    const canvas = window.CV.map.getCanvas();
    const ratio = canvas.width / canvas.clientWidth;
    const copy = document.createElement('canvas');
    copy.width = 1; copy.height = 1;
    copy.getContext('2d').drawImage(canvas, Math.round(x * ratio), Math.round(y * ratio), 1, 1, 0, 0, 1, 1);
    return Array.from(copy.getContext('2d').getImageData(0, 0, 1, 1).data.slice(0, 3));
  }, [x, y]);
}

/** The texts of translation keys in the page's current language. */
export function texts(page, keys) {
  return page.evaluate((keys) => keys.map((k) => window.CVI18n.t(k)), keys);
}

export async function setRange(page, id, value) {
  await page.evaluate(([id, value]) => {
    const input = document.getElementById(id);
    input.value = String(value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, [id, value]);
}

export const near = (a, b, tolerance = 12) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
