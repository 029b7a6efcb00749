// Where finds and their photos are kept: the object database "cv-finds" (stores "finds" and
// "files"), or a memory store when the page offers none or it fails at load. A save writes
// the new photo files, the record and the removal of dropped photos in ONE transaction, so a
// stop at any moment leaves the record whole or as it was; files no record names are swept
// at the next start.
(() => {
  'use strict';

  const { parts } = CVUtil.module('CVFinds');

  const DB_NAME = 'cv-finds';
  const FINDS = 'finds';
  const FILES = 'files';

  const fileKeys = (key) => [`photos/${key}`, `thumbs/${key}`];
  const failure = (error) => (error instanceof Error ? error : new Error((error && error.message) || 'storage error'));

  /** One transaction: resolves with `body`'s answer once it commits, rejects with its error. */
  function transact(db, stores, mode, body) {
    return new Promise((resolve, reject) => {
      let tx, answer;
      try {
        tx = db.transaction(stores, mode);
        answer = body(tx);
      } catch (e) {
        try { if (tx) tx.abort(); } catch (ignored) { /* already ended */ }
        reject(failure(e));
        return;
      }
      tx.oncomplete = () => resolve(typeof answer === 'function' ? answer() : answer);
      tx.onerror = () => reject(failure(tx.error));
      tx.onabort = () => reject(failure(tx.error));
    });
  }

  function openDatabase(factory) {
    return new Promise((resolve, reject) => {
      let request;
      try { request = factory.open(DB_NAME, 1); } catch (e) { reject(failure(e)); return; }
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(FINDS)) db.createObjectStore(FINDS, { keyPath: 'id' });
        if (!db.objectStoreNames.contains(FILES)) db.createObjectStore(FILES);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(failure(request.error));
      request.onblocked = () => reject(new Error('storage error'));
    });
  }

  // Stored files are blobs; an older or foreign value that holds bytes is read as a JPEG.
  function asBlob(value) {
    if (value instanceof Blob) return value;
    if (value instanceof ArrayBuffer || ArrayBuffer.isView(value)) return new Blob([value], { type: 'image/jpeg' });
    return null;
  }

  function databaseStore(db) {
    return {
      kind: 'database',
      loadAll: () => transact(db, [FINDS], 'readonly', (tx) => {
        const request = tx.objectStore(FINDS).getAll();
        return () => request.result || [];
      }),
      /** Record, new files ([key, blob]) and files to drop, in one transaction. */
      save: (record, files, dropKeys) => transact(db, [FINDS, FILES], 'readwrite', (tx) => {
        const store = tx.objectStore(FILES);
        for (const [key, blob] of files) store.put(blob, key);
        tx.objectStore(FINDS).put(record);
        for (const key of dropKeys) for (const k of fileKeys(key)) store.delete(k);
      }),
      remove: (id, dropKeys) => transact(db, [FINDS, FILES], 'readwrite', (tx) => {
        tx.objectStore(FINDS).delete(id);
        const store = tx.objectStore(FILES);
        for (const key of dropKeys) for (const k of fileKeys(key)) store.delete(k);
      }),
      getFile: (key) => transact(db, [FILES], 'readonly', (tx) => {
        const request = tx.objectStore(FILES).get(key);
        return () => asBlob(request.result);
      }).catch(() => null),
      /** Deletes files whose photo key no stored record names; answers how many went. */
      sweep: (namedKeys) => transact(db, [FILES], 'readwrite', (tx) => {
        const named = new Set(namedKeys);
        let removed = 0;
        const store = tx.objectStore(FILES);
        const request = store.getAllKeys();
        request.onsuccess = () => {
          for (const key of request.result || []) {
            const m = /^(?:photos|thumbs)\/(.*)$/.exec(String(key));
            if (!m || !named.has(m[1])) { store.delete(key); removed++; }
          }
        };
        return () => removed;
      }),
    };
  }

  /** Records and files for as long as the page is open. */
  function memoryStore() {
    const records = new Map();
    const files = new Map();
    const later = (fn) => Promise.resolve().then(fn);
    return {
      kind: 'memory',
      loadAll: () => later(() => [...records.values()].map((r) => JSON.parse(JSON.stringify(r)))),
      save: (record, newFiles, dropKeys) => later(() => {
        for (const [key, blob] of newFiles) files.set(key, blob);
        records.set(record.id, JSON.parse(JSON.stringify(record)));
        for (const key of dropKeys) for (const k of fileKeys(key)) files.delete(k);
      }),
      remove: (id, dropKeys) => later(() => {
        records.delete(id);
        for (const key of dropKeys) for (const k of fileKeys(key)) files.delete(k);
      }),
      getFile: (key) => later(() => files.get(key) || null),
      sweep: () => later(() => 0),
    };
  }

  /**
   * Opens the database and reads every stored record: { store, stored } where `stored` is
   * every record as kept (valid or not). Falls back to the memory store with nothing stored.
   */
  // Right after a crash the database can refuse for a moment while the browser lets go of the
  // dead page's connection; a log that gave up at once would hide every saved find and keep new
  // ones in memory only, so it asks again a few times first.
  const OPEN_WAITS_MS = [250, 750, 2000];

  async function openStore(factory = window.indexedDB, waits = OPEN_WAITS_MS) {
    if (!factory || typeof factory.open !== 'function') {
      console.warn('finds: browser storage unavailable');
      return { store: memoryStore(), stored: [] };
    }
    for (let attempt = 0; ; attempt++) {
      try {
        const store = databaseStore(await openDatabase(factory));
        const stored = await store.loadAll();
        return { store, stored: Array.isArray(stored) ? stored : [] };
      } catch (e) {
        if (attempt >= waits.length) {
          console.warn('finds: browser storage unavailable', e && e.message);
          return { store: memoryStore(), stored: [] };
        }
        await new Promise((resolve) => setTimeout(resolve, waits[attempt]));
      }
    }
  }

  Object.assign(parts, { openStore, memoryStore, fileKeys, DB_NAME });
})();
