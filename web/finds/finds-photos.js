// Photos for a find: decoded with the camera's orientation applied, drawn on white (a PNG's
// transparency would otherwise turn black in a JPEG) and kept as two JPEGs: the full image at
// most 1600 px on its longer side (enough to read a coin's legend on a full-HD screen and for
// the printed log, at a few hundred kilobytes) and a thumbnail for the list and the strip.
(() => {
  'use strict';

  const { parts } = CVUtil.module('CVFinds');

  const FULL_SIDE = 1600;
  const FULL_QUALITY = 0.75;
  const THUMB_LONG = 480;
  const THUMB_SHORT = 240;
  const THUMB_QUALITY = 0.7;

  const unreadable = () => new Error('unreadable image');

  // The image element applies the file's orientation too; it serves where createImageBitmap
  // refuses the option or the format.
  function viaElement(file) {
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(file);
      const img = new Image();
      img.decoding = 'async';
      img.onload = () => {
        URL.revokeObjectURL(url);
        if (img.naturalWidth > 0 && img.naturalHeight > 0) resolve(img); else reject(unreadable());
      };
      img.onerror = () => { URL.revokeObjectURL(url); reject(unreadable()); };
      img.src = url;
    });
  }

  async function decode(file) {
    if (typeof createImageBitmap === 'function') {
      try {
        return await createImageBitmap(file, { imageOrientation: 'from-image' });
      } catch (e) { /* fall back to the image element */ }
    }
    return viaElement(file);
  }

  const sizeOf = (image) => [image.naturalWidth || image.width, image.naturalHeight || image.height];

  // A canvas of the page's own, off-screen when the engine has one (its encoder skips the
  // page's drawing surface and answers sooner).
  function surface(width, height) {
    if (typeof OffscreenCanvas === 'function') {
      const canvas = new OffscreenCanvas(width, height);
      if (typeof canvas.convertToBlob === 'function') {
        return { canvas, encode: (quality) => canvas.convertToBlob({ type: 'image/jpeg', quality }), free: () => {} };
      }
    }
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return {
      canvas,
      encode: (quality) => new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality)),
      free: () => { canvas.width = 0; }, // frees the pixels at once
    };
  }

  /**
   * The image scaled to width × height on white, on a surface. Medium smoothing scales from
   * the image's halved copies, as good as the best for a photo brought down this far, and on
   * a 12-megapixel photo several times quicker than the engine's best.
   */
  function scaled(image, width, height) {
    const out = surface(width, height);
    const ctx = out.canvas.getContext('2d');
    if (!ctx) { out.free(); throw new Error('encode failed'); }
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, height);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'medium';
    ctx.drawImage(image, 0, 0, width, height);
    return out;
  }

  /** The image drawn at `scale` on white and encoded as JPEG: { blob, width, height, surface }. */
  async function encodeScaled(image, scale, quality, keep = false) {
    const [w0, h0] = sizeOf(image);
    const width = Math.max(1, Math.round(w0 * scale));
    const height = Math.max(1, Math.round(h0 * scale));
    const out = scaled(image, width, height);
    try {
      const blob = await out.encode(quality);
      if (!(blob && blob.size)) throw new Error('encode failed');
      return { blob, width, height, surface: keep ? out : null };
    } finally {
      if (!keep) out.free();
    }
  }

  /** A picked file as { full, thumb } JPEG blobs with their sizes. */
  async function preparePhoto(file) {
    if (!file || typeof file.size !== 'number' || file.size === 0) throw unreadable();
    const image = await decode(file);
    let full = null;
    try {
      const [w, h] = sizeOf(image);
      if (!(w > 0 && h > 0)) throw unreadable();
      full = await encodeScaled(image, Math.min(1, FULL_SIDE / Math.max(w, h)), FULL_QUALITY, true);
      // The thumbnail comes from the scaled image already in hand, not from a second decode.
      const scale = Math.min(1, THUMB_LONG / Math.max(full.width, full.height), THUMB_SHORT / Math.min(full.width, full.height));
      const thumb = await encodeScaled(full.surface.canvas, scale, THUMB_QUALITY);
      return { full: full.blob, thumb: thumb.blob, width: full.width, height: full.height };
    } finally {
      if (full && full.surface) full.surface.free();
      if (image.close) image.close();
    }
  }

  Object.assign(parts, { preparePhoto, FULL_SIDE });
})();
