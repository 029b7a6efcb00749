// Historic map pack: verifies the embedded tile index once per page load, registers the pack
// with the layer registry, and publishes CV.history for the offline areas. Tiles come from the
// history origin through the tile scheme, each checked against the index before use.
(function () {
  'use strict';

  const CV = window.CV;
  const data = window.CVHistoryData;
  const Offline = window.CVOffline;
  const { parts: P } = window.CVUtil.module('history', { onWindow: false });
  // A build made without the scanned sheets carries an empty record: no pack to offer.
  if (!CV || !CV.layers || !data || !data.manifest || !Offline || !P.verifiedIndex) return;

  const config = window.CORVANE || {};
  const copy = (value) => JSON.parse(JSON.stringify(value));
  const t = (key) => window.CVUtil.t(key);

  const manifest = copy(data.manifest);
  const confidence = copy(data.confidence);
  const sourceName = (m) => `${m.id}-${m.version}`;

  // The history origin: its own setting, else the service API, else the service's tiles.
  function historyOrigin() {
    const origins = config.origins || {};
    for (const value of [config.historyOrigin, config.api, origins.tiles]) {
      if (typeof value === 'string' && value) return value.replace(/\/+$/, '');
    }
    return '';
  }
  const origin = historyOrigin();
  const localDevelopment = (() => {
    if (config.production === true) return false;
    try { return ['localhost', '127.0.0.1'].indexOf(new URL(origin).hostname) >= 0; } catch (e) { return false; }
  })();

  let index = null;      // the parsed index, once verified
  let entry = null;      // the registered descriptor

  const hasTile = (z, x, y) => !!(index && Object.prototype.hasOwnProperty.call(index, P.tileKey(z, x, y)));
  const verifyTile = (bytes, z, x, y) => P.verifyTile(index || {}, bytes, z, x, y);

  /** Registers the tile source a snapshot names with the tile scheme; answers its map template. */
  function registerSource(m) {
    const template = `${origin}/layers/${m.id}/${m.version}/{z}/{x}/{y}.png`;
    return Offline.wrap(sourceName(m), template, true, null, { minzoom: m.minzoom, indexed: true, verifyTile, hasTile });
  }

  const current = () => ({
    manifest: copy(manifest), index: copy(index), sourceConfidence: copy(confidence),
    tileIndexSha256: manifest.tileIndexSha256,
  });

  const ready = (async () => {
    try {
      index = await P.verifiedIndex(data.indexText, manifest.tileIndexSha256);
      const d = copy(data.entry);
      if (localDevelopment) delete d.remoteAsset;
      Object.assign(d, {
        nameKey: 'history.name', countryKey: 'layers.unitedStates', noteKey: 'history.note', exportNoteKey: 'history.note',
        note: t('history.note'),
      });
      d.source = Object.assign({}, d.source, { tiles: [registerSource(manifest)] });
      CV.layers.register(d);
      entry = d;
      return true;
    } catch (error) {
      index = null;
      console.warn('History unavailable', error && error.message ? error.message : error);
      return false;
    }
  })();

  const available = () => !!(index && entry && CV.layers.available(entry));

  function jobs(bbox, snapshots) {
    const embedded = index ? { manifest, index, sourceConfidence: confidence } : null;
    const list = [];
    for (const snapshot of snapshots || []) {
      P.checkSnapshot(snapshot, embedded);
      registerSource(snapshot.manifest);
      const src = sourceName(snapshot.manifest);
      for (const tile of P.tilesIn(snapshot.index, bbox)) list.push({ src, z: tile.z, x: tile.x, y: tile.y });
    }
    return list;
  }

  const api = {
    id: manifest.id,
    sourceId: sourceName(manifest),
    ready,
    snapshot: () => (index ? current() : null),
    jobs,
    selected: (ids) => (Array.isArray(ids) && ids.indexOf(manifest.id) >= 0 && available() ? [current()] : []),
    // What the compare row and badge show.
    attribution: manifest.attribution,
  };
  Object.defineProperty(api, 'available', { get: available, enumerable: true });
  CV.history = Object.freeze(api);
})();
