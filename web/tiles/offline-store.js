// The tile store cv-tiles: tiles saved for offline areas, and the area records.
// Every change to a tile record is a single-transaction read-modify-write that
// compares revisions, so two writers never lose an area id or a newer tile.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVOffline');

  const DB_NAME = 'cv-tiles';
  const DB_VERSION = 1;
  let opening = null;

  /** Opens the store once and keeps the connection for the page's lifetime. */
  function openTileDb() {
    if (opening) return opening;
    opening = new Promise((resolve, reject) => {
      let req;
      try {
        req = indexedDB.open(DB_NAME, DB_VERSION);
      } catch (err) {
        reject(err);
        return;
      }
      req.onupgradeneeded = () => {
        const db = req.result;
        if (!db.objectStoreNames.contains('tiles')) {
          db.createObjectStore('tiles', { keyPath: 'k' }).createIndex('area', 'a', { multiEntry: true });
        }
        if (!db.objectStoreNames.contains('areas')) db.createObjectStore('areas', { keyPath: 'id' });
      };
      req.onsuccess = () => {
        const db = req.result;
        // Another tab upgrading the store, or the browser closing it: open afresh next time.
        db.onversionchange = () => { db.close(); opening = null; };
        db.onclose = () => { opening = null; };
        resolve(db);
      };
      req.onerror = () => reject(req.error || new Error('Tile store unavailable'));
      req.onblocked = () => reject(new Error('Tile store blocked'));
    });
    return opening;
  }

  // Whether the store held no tile when the page started and nothing has been written through
  // this page since: then there is nothing to look up, and tiles need not wait for the store.
  let knownEmpty = false;
  let written = false;

  function noteWrite() {
    written = true;
    knownEmpty = false;
  }

  /** Counts the saved tiles once, at start. */
  function checkStoreEmpty() {
    return openTileDb().then((db) => new Promise((resolve, reject) => {
      const req = db.transaction('tiles', 'readonly').objectStore('tiles').count();
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    })).then((count) => {
      if (count === 0 && !written) knownEmpty = true;
    }, () => {});
  }

  /** Four random unsigned 32-bit numbers, joined by "-". */
  function newRevision() {
    return Array.from(crypto.getRandomValues(new Uint32Array(4))).join('-');
  }

  function sameBytes(a, b) {
    if (a === b) return true;
    if (!a || !b || a.byteLength !== b.byteLength) return false;
    const x = new Uint8Array(a.buffer || a, a.byteOffset || 0, a.byteLength);
    const y = new Uint8Array(b.buffer || b, b.byteOffset || 0, b.byteLength);
    for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
    return true;
  }

  /** Whether two tile records (or their absence) are the same stored record. */
  function sameRecord(a, b) {
    if (!a || !b) return !a && !b;
    if (a.revision || b.revision) return !!a.revision && a.revision === b.revision;
    return sameBytes(a.d, b.d);
  }

  function abortedBy(tx, fallback) {
    return tx._cause || tx.error || new Error(fallback);
  }

  /** Reads one tile record in a read-only transaction; null when there is none. */
  async function readTileRecord(key) {
    const db = await openTileDb();
    return new Promise((resolve, reject) => {
      const tx = db.transaction('tiles', 'readonly');
      const req = tx.objectStore('tiles').get(key);
      tx.oncomplete = () => resolve(req.result || null);
      tx.onabort = tx.onerror = () => reject(abortedBy(tx, 'Tile transaction aborted'));
    });
  }

  /** The failure of a save for an area that was deleted meanwhile. */
  function areaGone(areaId) {
    const err = new Error(`Offline area ${areaId} no longer exists`);
    err.code = 'AREA_DELETED';
    return err;
  }

  /**
   * Single-transaction read-modify-write of one tile record. `change(current)`
   * returns the record to store, or `current` itself to leave it untouched.
   * With `areaId`, the same transaction first checks that the area record still
   * stands and fails with AREA_DELETED when it does not, so a save racing a
   * deletion never leaves a tile listing an area that is gone.
   * Settles when the transaction completes, with the record now standing.
   */
  async function changeTileRecord(key, change, areaId = null) {
    noteWrite();
    const db = await openTileDb();
    return new Promise((resolve, reject) => {
      const tx = db.transaction(areaId == null ? 'tiles' : ['tiles', 'areas'], 'readwrite');
      const store = tx.objectStore('tiles');
      let standing = null;
      const fail = (err) => {
        tx._cause = err;
        tx.abort();
      };
      const readModifyWrite = () => {
        const get = store.get(key);
        get.onsuccess = () => {
          const current = get.result || null;
          try {
            const next = change(current);
            standing = next;
            if (next && next !== current) store.put(next);
          } catch (err) {
            fail(err);
          }
        };
      };
      if (areaId == null) {
        readModifyWrite();
      } else {
        const area = tx.objectStore('areas').count(areaId);
        area.onsuccess = () => (area.result ? readModifyWrite() : fail(areaGone(areaId)));
      }
      tx.oncomplete = () => resolve(standing);
      tx.onabort = () => reject(abortedBy(tx, 'Tile transaction aborted'));
    });
  }

  /**
   * The saved copy of a tile (source: registered id or record), verified. A copy that fails verification is
   * cleared (kept with no data) unless someone stored a newer one meanwhile,
   * which is then verified in turn. Any storage failure reads as no record.
   */
  async function readSavedTile(key, source, z, x, y) {
    // Offline, the store is always asked: another window may have saved an area meanwhile.
    if (knownEmpty && navigator.onLine !== false) return null;
    let record;
    try {
      record = await readTileRecord(key);
    } catch {
      return null;
    }
    const src = typeof source === 'string' ? (parts.sources && parts.sources.get(source)) || null : source;
    const verify = src && typeof src.verifyTile === 'function' ? src.verifyTile : null;
    while (record && record.d) {
      if (!verify) return record;
      try {
        await verify(record.d, z, x, y);
        return record;
      } catch {
        // Stored bytes no longer pass their check: clear them below.
      }
      const verified = record;
      try {
        record = await changeTileRecord(key, (current) =>
          sameRecord(current, verified) ? { ...current, d: null, revision: newRevision() } : current);
      } catch {
        return { ...verified, d: null };
      }
    }
    return record || null;
  }

  /**
   * Puts freshly fetched bytes back into a record that was cleared, when the
   * record still belongs to an area and nobody changed it since it was read.
   */
  function repairSavedTile(key, before, bytes) {
    return changeTileRecord(key, (current) =>
      current && current.a && current.a.length && sameRecord(current, before)
        ? { ...current, d: bytes, revision: newRevision() }
        : current);
  }

  /**
   * Stores a tile for an offline area, adding the area to the tile's list; fails
   * with AREA_DELETED when the area's record is gone (deleted while saving).
   */
  function saveTileForArea(key, bytes, areaId) {
    return changeTileRecord(key, (current) => {
      const areas = current && Array.isArray(current.a) ? current.a.slice() : [];
      if (!areas.includes(areaId)) areas.push(areaId);
      return { k: key, a: areas, d: bytes, revision: newRevision() };
    }, areaId);
  }

  /**
   * Deletes an area record and its tile memberships in one transaction; tiles
   * no other area holds are deleted.
   */
  async function deleteAreaTiles(areaId) {
    noteWrite();
    const db = await openTileDb();
    return new Promise((resolve, reject) => {
      const tx = db.transaction(['tiles', 'areas'], 'readwrite');
      tx.objectStore('areas').delete(areaId);
      // Keys only, and runs of neighbouring keys dropped as one range: a step per tile made a
      // 5,000-tile area take seconds. A tile listed under any other area id is shared and
      // keeps its record without this area.
      const tiles = tx.objectStore('tiles');
      const byArea = tiles.index('area');
      const reads = [
        tiles.getAllKeys(),
        byArea.getAllKeys(IDBKeyRange.only(areaId)),
        byArea.getAllKeys(IDBKeyRange.upperBound(areaId, true)),
        byArea.getAllKeys(IDBKeyRange.lowerBound(areaId, true)),
      ];
      let waiting = reads.length;
      // Plain callbacks, not promises, so every step runs while the transaction is active.
      for (const read of reads) read.onsuccess = () => { if (--waiting === 0) dropOwnTiles(...reads.map((r) => r.result)); };
      const dropOwnTiles = (all, own, below, above) => {
        const shared = new Set([...below, ...above]);
        const mine = new Set(own);
        try {
          let first = null;
          let last = null;
          const dropRun = () => { if (first !== null) tiles.delete(IDBKeyRange.bound(first, last)); first = null; };
          // The store's keys come in key order, so a run between two kept keys holds only this area's tiles.
          for (const key of all) {
            if (!mine.has(key) || shared.has(key)) {
              dropRun();
              continue;
            }
            if (first === null) first = key;
            last = key;
          }
          dropRun();
          for (const key of own) {
            if (!shared.has(key)) continue;
            tiles.get(key).onsuccess = (e) => {
              const record = e.target.result;
              if (record) tiles.put({ ...record, a: (record.a || []).filter((id) => id !== areaId) });
            };
          }
        } catch (err) {
          tx._cause = err;
          tx.abort();
        }
      };
      tx.oncomplete = () => resolve();
      tx.onabort = () => reject(abortedBy(tx, 'Offline transaction aborted'));
    });
  }

  Object.assign(parts, {
    openTileDb, checkStoreEmpty, noteWrite, newRevision, sameRecord, readTileRecord, changeTileRecord,
    readSavedTile, repairSavedTile, saveTileForArea, deleteAreaTiles,
  });
})();
