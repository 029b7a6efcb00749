// Historic map pack, its checks: the canonical form two records are compared in, SHA-256 by
// the page's own crypto, and the tests a tile and a stored snapshot must pass. Pure: the pack
// (history-pack.js) and the tests call them with the embedded record.
(function () {
  'use strict';

  const { parts } = window.CVUtil.module('history', { onWindow: false });

  const INDEX_FAILURE = 'History index integrity failure';
  const TILE_FAILURE = 'History tile integrity failure';
  const SNAPSHOT_FAILURE = 'History snapshot integrity failure or unsupported version; remove and save the area again';

  /** The record's text with object keys sorted, so field order does not matter. */
  function canonical(value) {
    if (Array.isArray(value)) return '[' + value.map(canonical).join(',') + ']';
    if (value && typeof value === 'object') {
      return '{' + Object.keys(value).sort().map((k) => JSON.stringify(k) + ':' + canonical(value[k])).join(',') + '}';
    }
    const text = JSON.stringify(value);
    return text === undefined ? 'null' : text;
  }

  /** Lower-case hex SHA-256 of bytes (ArrayBuffer or a typed array). */
  async function sha256Hex(bytes) {
    const subtle = window.crypto && window.crypto.subtle;
    if (!subtle) throw new Error('SHA-256 unavailable');
    const digest = new Uint8Array(await subtle.digest('SHA-256', bytes));
    let hex = '';
    for (const b of digest) hex += (b < 16 ? '0' : '') + b.toString(16);
    return hex;
  }

  const tileKey = (z, x, y) => `${z}/${x}/${y}.png`;

  /** The parsed index, once its exact text hashes to the manifest's digest; else fails. */
  async function verifiedIndex(indexText, expected) {
    if (typeof indexText !== 'string') throw new Error(INDEX_FAILURE);
    const index = JSON.parse(indexText);
    if (!index || typeof index !== 'object' || Array.isArray(index)) throw new Error(INDEX_FAILURE);
    if (await sha256Hex(new TextEncoder().encode(indexText)) !== expected) throw new Error(INDEX_FAILURE);
    return index;
  }

  /** Fails unless the tile is listed and its length and digest are the listed ones. */
  async function verifyTile(index, bytes, z, x, y) {
    const entry = index[tileKey(z, x, y)];
    const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes;
    if (!entry || !view || view.byteLength !== entry.bytes) throw new Error(TILE_FAILURE);
    if (await sha256Hex(view) !== entry.sha256) throw new Error(TILE_FAILURE);
  }

  /** Fails unless a stored snapshot is the embedded pack's, field order aside. */
  function checkSnapshot(snapshot, embedded) {
    const same = (a, b) => canonical(a) === canonical(b);
    if (!embedded || !snapshot || typeof snapshot !== 'object' || !same(snapshot.manifest, embedded.manifest)
      || !same(snapshot.index, embedded.index) || !same(snapshot.sourceConfidence, embedded.sourceConfidence)
      || snapshot.tileIndexSha256 !== embedded.manifest.tileIndexSha256) {
      throw new Error(SNAPSHOT_FAILURE);
    }
  }

  /** Listed tiles whose bounds overlap [west, south, east, north] (touching edges do not). */
  function tilesIn(index, bbox) {
    const [w, s, e, n] = bbox;
    const out = [];
    for (const key of Object.keys(index)) {
      const m = /^(\d+)\/(\d+)\/(\d+)\.png$/.exec(key);
      const b = index[key] && index[key].bounds;
      if (!m || !Array.isArray(b)) continue;
      if (w < b[2] && e > b[0] && s < b[3] && n > b[1]) out.push({ z: +m[1], x: +m[2], y: +m[3] });
    }
    return out;
  }

  Object.assign(parts, {
    INDEX_FAILURE, TILE_FAILURE, SNAPSHOT_FAILURE, canonical, sha256Hex, tileKey, verifiedIndex, verifyTile,
    checkSnapshot, tilesIn,
  });
})();
