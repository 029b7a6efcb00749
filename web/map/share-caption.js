// Share, part 1: the captioned view. The map as drawn, with a dark band under it naming
// the view, the service, the place and the data credits, and the link to the same view.
// Pure helpers (link, lines, wrapping) take plain values so they can be checked alone.
(() => {
  'use strict';

  const { parts } = CVUtil.module('CVShare');
  const config = window.CORVANE || {};
  const PRODUCT = 'Corvane Maps';
  const OSM_MAP = 'https://www.openstreetmap.org/';
  const BAND = '#14171a';
  const HEAD_INK = '#e8a33d';
  const INK = '#c9ccd0';
  const FONT = '-apple-system, system-ui, sans-serif';

  const BASE_CREDITS = Object.freeze({
    hybrid: 'Powered by Esri · Map © OpenStreetMap',
    sat: 'Powered by Esri',
    topo: 'Map © OpenStreetMap',
  });

  // The service's web site, when this build names one ("https://host"), else null.
  function webSite() {
    const site = typeof config.webSite === 'string' ? config.webSite.trim().replace(/\/+$/, '') : '';
    if (!site) return null;
    return /^[a-z]+:\/\//i.test(site) ? site : `https://${site}`;
  }

  /**
   * The link to this view. With a web site: the site alone when hiding, else its map hash
   * (zoom with 1 decimal, latitude and longitude with 4). Without one: OpenStreetMap's map
   * page at the same spot, or its front page when hiding.
   */
  function shareLink({ hide, zoom, lat, lng, site = webSite() }) {
    if (site) return hide ? site : `${site}/#${zoom.toFixed(1)}/${lat.toFixed(4)}/${lng.toFixed(4)}`;
    return hide ? OSM_MAP : `${OSM_MAP}#map=${Math.round(zoom)}/${lat.toFixed(4)}/${lng.toFixed(4)}`;
  }

  // The caption's second line: the site's host name, or the product when there is no site.
  function hostLine(site = webSite()) {
    return site ? site.replace(/^[a-z]+:\/\//i, '').replace(/\/.*$/, '') : PRODUCT;
  }

  const plainText = (html) => String(html || '').replace(/<[^>]*>/g, '').replace(/\s+/g, ' ').trim();

  /**
   * Caption lines before wrapping: the product and view, the host line, then without
   * duplicates the place/relief/base line, the high-detail credits and the pack credits.
   */
  function captionLines({ viewLabel, host, centre, reliefCredit, baseCredit, highDetailCredits = [], packCredits = [] }) {
    const lines = [`${PRODUCT} · ${viewLabel}`, host];
    const seen = new Set();
    const add = (text) => {
      const line = plainText(text);
      if (line && !seen.has(line)) { seen.add(line); lines.push(line); }
    };
    const place = centre ? `${centre.lat.toFixed(4)}, ${centre.lng.toFixed(4)}` : '';
    add([place, reliefCredit, baseCredit].filter((part) => part).join(' · '));
    highDetailCredits.forEach(add);
    packCredits.forEach(add);
    return lines;
  }

  /**
   * One line wrapped to maxWidth: words are added while the measured text still fits; a
   * word too wide alone is broken between characters where the next one would overflow.
   */
  function wrapLine(text, maxWidth, measure) {
    const out = [];
    let line = '';
    const breakWord = (word) => {
      let piece = '';
      for (const ch of word) {
        if (piece && measure(piece + ch) > maxWidth) { out.push(piece); piece = ''; }
        piece += ch;
      }
      return piece;
    };
    for (const word of String(text).split(/\s+/).filter((w) => w)) {
      const candidate = line ? `${line} ${word}` : word;
      if (measure(candidate) <= maxWidth) { line = candidate; continue; }
      if (line) out.push(line);
      line = measure(word) <= maxWidth ? word : breakWord(word);
    }
    if (line) out.push(line);
    return out;
  }

  /** Sizes of the band for a canvas W device pixels wide shown cssWidth layout pixels wide. */
  function bandMetrics(width, cssWidth) {
    const ratio = cssWidth > 0 ? width / cssWidth : width;
    const size = Math.max(12, Math.round(12 * ratio));
    return { size, margin: Math.round(12 * ratio), lineHeight: Math.ceil(1.45 * size), font: `${size}px ${FONT}` };
  }

  /** The map canvas with the caption band under it, on a new canvas. */
  function captionCanvas(mapCanvas, lines) {
    const width = mapCanvas.width, height = mapCanvas.height;
    const band = bandMetrics(width, mapCanvas.clientWidth || 0);
    const canvas = document.createElement('canvas');
    const measureCtx = canvas.getContext('2d');
    measureCtx.font = band.font;
    const measure = (text) => measureCtx.measureText(text).width;
    const wrapped = [];
    lines.forEach((line) => { wrapped.push(...wrapLine(line, width - 2 * band.margin, measure)); });
    canvas.width = width;
    canvas.height = height + 2 * band.margin + wrapped.length * band.lineHeight;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(mapCanvas, 0, 0);
    ctx.fillStyle = BAND;
    ctx.fillRect(0, height, width, canvas.height - height);
    ctx.font = band.font;
    ctx.textBaseline = 'top';
    wrapped.forEach((text, k) => {
      ctx.fillStyle = k < 2 ? HEAD_INK : INK;
      ctx.fillText(text, band.margin, height + band.margin + k * band.lineHeight);
    });
    return canvas;
  }

  Object.assign(parts, {
    BASE_CREDITS, webSite, shareLink, hostLine, captionLines, wrapLine, bandMetrics, captionCanvas, plainText,
  });
})();
