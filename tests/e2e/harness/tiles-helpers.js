// Shared helpers of the tile scheme's browser tests: tile images made by the
// page's own canvas, a scripted fake tile provider, and calls into CVOffline.
import { openPage, fakeServer } from './index.js';

export { openPage };

/** Page-side helpers, installed once per page. */
const PAGE_HELPERS = () => {
  const T = (window.T = {});
  const toArray = (buffer) => Array.from(new Uint8Array(buffer));
  /**
   * A tile image: `fill` [r,g,b,a] everywhere, `pixels` [[x, y, [r,g,b,a]], ...]
   * on top, or `grid` n: cell (i, j) coloured [i*30, j*30, 100, 255].
   */
  T.make = async ({ size = 256, fill = [0, 0, 0, 255], pixels = [], grid = 0, type = 'image/png', quality = 0.95 }) => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = size;
    const ctx = canvas.getContext('2d');
    const img = ctx.createImageData(size, size);
    const cell = grid ? size / grid : 0;
    for (let y = 0; y < size; y++) {
      for (let x = 0; x < size; x++) {
        const c = grid ? [Math.floor(x / cell) * 30, Math.floor(y / cell) * 30, 100, 255] : fill;
        img.data.set(c, (y * size + x) * 4);
      }
    }
    for (const [x, y, c] of pixels) img.data.set(c, (y * size + x) * 4);
    ctx.putImageData(img, 0, 0);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, type, quality));
    return toArray(await blob.arrayBuffer());
  };
  /** The decoded size and the RGBA values at the given points of an image. */
  T.probe = async (bytes, points) => {
    const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.drawImage(bitmap, 0, 0);
    const data = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const at = ([x, y]) => Array.from(data.slice((y * bitmap.width + x) * 4, (y * bitmap.width + x) * 4 + 4));
    return { width: bitmap.width, height: bitmap.height, points: points.map(at) };
  };
  /** One tile through the scheme: { bytes } or { error, code, name }. */
  T.load = async (id, z, x, y, signal) => {
    try {
      return { bytes: toArray(await CVUtil.module('CVOffline').parts.loadTile(id, z, x, y, signal)) };
    } catch (err) {
      return { error: err.message, code: err.code, name: err.name };
    }
  };
  /** Stores a bare area record (a tile is only saved for an area that exists). */
  T.area = async (areaId) => {
    const db = await CVUtil.module('CVOffline').parts.openTileDb();
    await new Promise((resolve, reject) => {
      const tx = db.transaction('areas', 'readwrite');
      tx.objectStore('areas').put({ id: areaId, name: areaId, done: false });
      tx.oncomplete = resolve;
      tx.onabort = () => reject(tx.error);
    });
  };
  T.save = async (id, z, x, y, bytes, area) => {
    await T.area(area);
    return CVUtil.module('CVOffline').parts.saveTileForArea(`${id}/${z}/${x}/${y}`, new Uint8Array(bytes).buffer, area);
  };
  T.record = async (key) => {
    const r = await CVUtil.module('CVOffline').parts.readTileRecord(key);
    return r && { ...r, d: r.d && toArray(r.d) };
  };
  T.origin = (name) => CORVANE.origins[name];
};

/**
 * Opens the page with the tile helpers installed. The map starts over the
 * open Atlantic at zoom 4, where no relief source asks for tiles, so the fake
 * providers only see the tests' own requests.
 */
export async function openTilePage(t, options = {}) {
  const opened = await openPage(t, { hash: '4/0/-30', ...options });
  await opened.page.waitForFunction(() => window.CVOffline && window.CVOffline.wrap && window.CVUtil.module('CVOffline').parts.loadTile);
  await opened.page.evaluate(PAGE_HELPERS);
  return opened;
}

/**
 * A fake tile provider on one of the configured origins. `answer(url)` (the
 * request's path and query) gives { status, type, body (bytes or text),
 * stall (ms before answering, Infinity for never), chunks ([bytes, delayMs]
 * pieces sent one by one) }.
 */
export async function fakeProvider(t, originName, answer) {
  const server = await fakeServer(originName, async (req, res) => {
    const reply = answer(req.url) || { status: 404 };
    if (reply.stall === Infinity) return new Promise(() => {});
    if (reply.stall) await new Promise((r) => setTimeout(r, reply.stall));
    res.statusCode = reply.status || 200;
    if (reply.type) res.setHeader('content-type', reply.type);
    if (reply.chunks) {
      res.flushHeaders();
      for (const [piece, delay] of reply.chunks) {
        await new Promise((r) => setTimeout(r, delay));
        if (res.destroyed) return;
        res.write(Buffer.from(piece));
      }
    } else {
      res.write(typeof reply.body === 'string' ? reply.body : Buffer.from(reply.body || []));
    }
    res.end();
  });
  t.after(() => server.close());
  return server;
}

/** Request paths the provider received. */
export const paths = (server) => server.requests.map((r) => { const u = new URL(r.url); return u.pathname + u.search; });

export const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
export const isPng = (bytes) => bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47;
