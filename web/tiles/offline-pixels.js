// Tidying of relief tiles before drawing: uniform near-black tiles become
// empty, tiles are clipped to a country outline, and painted-white no-data
// pixels are knocked out. Untouched tiles keep the provider's encoding.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVOffline');

  // A fresh buffer each time: the renderer may transfer (detach) what it is given.
  const empty = () => new ArrayBuffer(0);

  /** Named pixel tests; a matching pixel becomes transparent. */
  const KNOCK = {
    paintedWhite: (r, g, b, a) => a >= 240 && r >= 245 && g >= 245 && b >= 245,
  };

  const outlines = new Map();

  /** The rings and bounding box of an outline of CV_OUTLINES, built once per name. */
  function outlineRecord(name) {
    if (outlines.has(name)) return outlines.get(name);
    const table = window.CV_OUTLINES;
    const rings = table && Object.prototype.hasOwnProperty.call(table, name) ? table[name] : null;
    if (!Array.isArray(rings)) return null;
    let west = Infinity, south = Infinity, east = -Infinity, north = -Infinity;
    for (const ring of rings) {
      for (let i = 0; i + 1 < ring.length; i += 2) {
        if (ring[i] < west) west = ring[i];
        if (ring[i] > east) east = ring[i];
        if (ring[i + 1] < south) south = ring[i + 1];
        if (ring[i + 1] > north) north = ring[i + 1];
      }
    }
    const record = { rings, bbox: [west, south, east, north] };
    outlines.set(name, record);
    return record;
  }

  let warned = false;
  /** A tile that cannot be tidied is left out: drawn as nothing, noted once per page load. */
  function leaveOut(reason, failure) {
    if (!warned) {
      warned = true;
      if (failure) console.warn(`national shading: tile left out (${reason})`, failure);
      else console.warn(`national shading: tile left out (${reason})`);
    }
    return empty();
  }

  function checkAbort(signal) {
    if (signal && signal.aborted) throw parts.abortError();
  }

  /** Decodes tile bytes: through an image element where the page has one, else an image bitmap. */
  async function decodeImage(bytes) {
    const blob = new Blob([bytes]);
    if (typeof document !== 'undefined' && typeof Image === 'function') {
      const img = new Image();
      const url = URL.createObjectURL(blob);
      try {
        img.src = url;
        await img.decode();
      } finally {
        URL.revokeObjectURL(url);
      }
      return img;
    }
    return createImageBitmap(blob);
  }

  function imageSize(img) {
    return { width: img.naturalWidth || img.width, height: img.naturalHeight || img.height };
  }

  function makeCanvas(width, height) {
    if (typeof document !== 'undefined') {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      return canvas;
    }
    return new OffscreenCanvas(width, height);
  }

  async function encodePng(canvas) {
    let blob;
    if (typeof canvas.convertToBlob === 'function') blob = await canvas.convertToBlob({ type: 'image/png' });
    else blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    return blob ? blob.arrayBuffer() : null;
  }

  /** Frees a decoded image and a canvas as soon as a tile is done. */
  function release(img, canvas) {
    if (img) {
      if (typeof img.close === 'function') img.close();
      else img.removeAttribute('src');
    }
    if (canvas) {
      canvas.width = 0;
      canvas.height = 0;
    }
  }

  /** One uniform near-black opaque colour over the whole tile: the provider's empty tile. */
  function isBlank(px) {
    const r = px[0], g = px[1], b = px[2];
    if (px[3] !== 255 || r > 16 || g > 16 || b > 16) return false;
    for (let i = 4; i < px.length; i += 4) {
      if (px[i] !== r || px[i + 1] !== g || px[i + 2] !== b || px[i + 3] !== 255) return false;
    }
    return true;
  }

  /** Keeps only the pixels inside the outline (even-odd over all rings). */
  function clipToOutline(ctx, outline, z, x, y, width, height) {
    const n = 2 ** z;
    const path = new Path2D();
    for (const ring of outline.rings) {
      for (let i = 0; i + 1 < ring.length; i += 2) {
        const phi = (ring[i + 1] * Math.PI) / 180;
        const px = (((ring[i] + 180) / 360) * n - x) * width;
        const py = (((1 - Math.log(Math.tan(phi) + 1 / Math.cos(phi)) / Math.PI) / 2) * n - y) * height;
        if (i === 0) path.moveTo(px, py);
        else path.lineTo(px, py);
      }
      path.closePath();
    }
    ctx.globalCompositeOperation = 'destination-in';
    ctx.fill(path, 'evenodd');
    ctx.globalCompositeOperation = 'source-over';
  }

  /**
   * Tidies one tile's bytes for the source's options `knock`, `clip` and
   * `blank` (and `availability`, which makes failures fail the request rather
   * than leave the tile out). Answers the bytes unchanged when no pixel changed.
   */
  async function postProcess(bytes, options, z, x, y, signal) {
    const knock = options.knock && Object.prototype.hasOwnProperty.call(KNOCK, options.knock) ? KNOCK[options.knock] : null;
    let outline = null;
    if (options.clip) {
      outline = outlineRecord(options.clip);
      if (!outline) return leaveOut(`no outline "${options.clip}"`);
    }
    const blankTest = options.blank != null && z >= options.blank;
    if ((!knock && !outline && !blankTest) || !bytes || !bytes.byteLength) return bytes;

    let img = null;
    let canvas = null;
    try {
      checkAbort(signal);
      img = await decodeImage(bytes);
      const { width, height } = imageSize(img);
      canvas = makeCanvas(width, height);
      checkAbort(signal);
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(img, 0, 0);
      let pixels = null;
      let changed = false;
      if (blankTest) {
        pixels = ctx.getImageData(0, 0, width, height);
        if (isBlank(pixels.data)) return empty();
      }
      if (outline) {
        clipToOutline(ctx, outline, z, x, y, width, height);
        pixels = null;
        changed = true;
      }
      if (knock) {
        if (!pixels) pixels = ctx.getImageData(0, 0, width, height);
        const px = pixels.data;
        let matched = false;
        for (let i = 0; i < px.length; i += 4) {
          if (knock(px[i], px[i + 1], px[i + 2], px[i + 3])) {
            px[i + 3] = 0;
            matched = true;
          }
        }
        if (matched) {
          ctx.putImageData(pixels, 0, 0);
          changed = true;
        }
      }
      if (!changed) return bytes;
      const png = await encodePng(canvas);
      if (!png) {
        if (options.availability) throw new Error('IGN terrain PNG encode failed');
        return leaveOut('PNG encode');
      }
      checkAbort(signal);
      return png;
    } catch (err) {
      if (parts.isAbort(err) || options.availability) throw err;
      return leaveOut('could not tidy', err);
    } finally {
      release(img, canvas);
    }
  }

  /**
   * Cuts the square of a coarser tile that covers tile (z, x, y) and scales it
   * to 256 × 256, for drawing offline from a saved ancestor `levels` up.
   */
  async function cutFromAncestor(bytes, levels, x, y, signal) {
    let img = null;
    let canvas = null;
    try {
      img = await decodeImage(bytes);
      const f = 2 ** levels;
      const cell = imageSize(img).width / f;
      canvas = makeCanvas(256, 256);
      const ctx = canvas.getContext('2d');
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = 'high';
      checkAbort(signal);
      ctx.drawImage(img, (x % f) * cell, (y % f) * cell, cell, cell, 0, 0, 256, 256);
      const png = await encodePng(canvas);
      checkAbort(signal);
      if (!png) throw new Error('PNG encode');
      return png;
    } finally {
      release(img, canvas);
    }
  }

  /** The default check for IGN tiles: the bytes decode as an image. */
  async function decodesAsImage(bytes) {
    release(await decodeImage(bytes), null);
  }

  Object.assign(parts, {
    empty, KNOCK, outlineRecord, postProcess, cutFromAncestor, decodesAsImage, decodeImage,
  });
})();
