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

  /** The image drawn at `scale` on white and encoded as JPEG: { blob, width, height }. */
  function encodeScaled(image, scale, quality) {
    const [w0, h0] = sizeOf(image);
    const width = Math.max(1, Math.round(w0 * scale));
    const height = Math.max(1, Math.round(h0 * scale));
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    if (!ctx) return Promise.reject(new Error('encode failed'));
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, height);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(image, 0, 0, width, height);
    return new Promise((resolve, reject) => {
      canvas.toBlob((blob) => {
        canvas.width = 0; // frees the pixels at once
        if (blob && blob.size) resolve({ blob, width, height, canvas: null });
        else reject(new Error('encode failed'));
      }, 'image/jpeg', quality);
    });
  }

  /** A picked file as { full, thumb } JPEG blobs with their sizes. */
  async function preparePhoto(file) {
    if (!file || typeof file.size !== 'number' || file.size === 0) throw unreadable();
    const image = await decode(file);
    try {
      const [w, h] = sizeOf(image);
      if (!(w > 0 && h > 0)) throw unreadable();
      const full = await encodeScaled(image, Math.min(1, FULL_SIDE / Math.max(w, h)), FULL_QUALITY);
      const fullImage = await decode(full.blob);
      try {
        const scale = Math.min(1, THUMB_LONG / Math.max(full.width, full.height), THUMB_SHORT / Math.min(full.width, full.height));
        const thumb = await encodeScaled(fullImage, scale, THUMB_QUALITY);
        return { full: full.blob, thumb: thumb.blob, width: full.width, height: full.height };
      } finally {
        if (fullImage.close) fullImage.close();
      }
    } finally {
      if (image.close) image.close();
    }
  }

  Object.assign(parts, { preparePhoto, FULL_SIDE });
})();
