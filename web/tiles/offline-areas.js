// Offline areas, saving: the area records of the tile store and the download run
// that fills them. Four workers share one queue; request starts to one provider
// are spaced 500 ms apart, failed tiles are tried three times, and a provider
// that says it is busy (or when to come back) is left alone for that long.
//
// Nothing half-done reads as done: an area is stored unfinished before its first
// tile and marked done only at the end of a run, and every store of the record
// replaces only a record that still exists, so an area deleted while it saves
// stays deleted and keeps no tiles.
//
// CVOffline: saveArea, retryMissing, deleteArea, listAreas, cancelRun, running.
(() => {
  'use strict';
  const { record, parts } = CVUtil.module('CVOffline');
  const scheme = parts.areaDownload;
  const { planFor } = record;

  const WORKERS = 4;
  const HOST_SPACING_MS = 500;
  const TRY_WAITS_MS = [1500, 4000, 0];
  const BUSY_WAIT_MS = 10000;
  // A provider's own "come back later" is honoured, up to this long per try.
  const RETRY_AFTER_LIMIT_MS = 120000;
  const CHECKPOINT_EVERY = 100;

  // ---- area records

  function areaTx(mode, work) {
    return scheme.openTileDb().then((db) => new Promise((resolve, reject) => {
      const tx = db.transaction('areas', mode);
      let result;
      work(tx.objectStore('areas'), (value) => { result = value; });
      tx.oncomplete = () => resolve(result);
      tx.onabort = tx.onerror = () => reject(tx.error || new Error('Offline area transaction failed'));
    }));
  }

  /** Stores a new area record. */
  const addArea = (area) => areaTx('readwrite', (store) => store.add(area));

  /** Replaces an area record only when it still exists; yields whether it did. */
  function replaceArea(area) {
    return areaTx('readwrite', (store, done) => {
      const count = store.count(area.id);
      count.onsuccess = () => {
        done(count.result > 0);
        if (count.result > 0) store.put(area);
      };
    });
  }

  /** All area records, newest first. */
  async function listAreas() {
    const all = await areaTx('readonly', (store, done) => {
      const req = store.getAll();
      req.onsuccess = () => done(req.result || []);
    });
    return all.filter((a) => a && typeof a.id === 'string').sort((a, b) => (b.created || 0) - (a.created || 0));
  }

  const deleteArea = (areaId) => scheme.deleteAreaTiles(areaId);

  // ---- failures

  function isQuotaError(err) {
    for (let e = err, depth = 0; e && depth < 4; e = e.inner || e.cause, depth++) {
      if (e.name === 'QuotaExceededError' || /quota/i.test(String(e.message || ''))) return true;
    }
    return false;
  }

  function tryFailure(response) {
    const busy = response.status === 403 || response.status === 429 || response.status === 503;
    const err = new Error(busy ? 'busy' : String(response.status));
    const after = retryAfterMs(response.headers.get('retry-after'));
    if (after != null) err.retryAfter = after;
    return err;
  }

  /** Retry-After as milliseconds from now (seconds or an HTTP date), or null. */
  function retryAfterMs(value) {
    if (value == null || value === '') return null;
    const text = String(value).trim();
    const ms = /^\d+$/.test(text) ? Number(text) * 1000 : Date.parse(text) - Date.now();
    return Number.isFinite(ms) ? Math.min(Math.max(ms, 0), RETRY_AFTER_LIMIT_MS) : null;
  }

  // ---- the run

  let run = null;

  /** Waits `ms`, ending early (with false) when the run is aborted. */
  function pause(state, ms) {
    if (state.abort) return Promise.resolve(false);
    if (ms <= 0) return Promise.resolve(true);
    return new Promise((resolve) => {
      const wake = () => { clearTimeout(timer); state.sleepers.delete(wake); resolve(!state.abort); };
      const timer = setTimeout(wake, ms);
      state.sleepers.add(wake);
    });
  }

  function abortRun(state, quota = false) {
    state.abort = true;
    if (quota) state.quota = true;
    for (const wake of [...state.sleepers]) wake();
  }

  /**
   * Waits until this host's last request started 500 ms ago and takes the start. The start is
   * stamped when it happens, not booked ahead: a timer that fires late on a busy machine would
   * otherwise bring the next booked start closer than 500 ms to it.
   */
  async function hostSlot(state, host) {
    for (;;) {
      const now = Date.now();
      const next = (state.hosts.get(host) || 0) + HOST_SPACING_MS;
      if (next <= now) {
        state.hosts.set(host, now);
        return !state.abort;
      }
      if (!(await pause(state, next - now))) return false;
    }
  }

  /** Keeps every worker off a host that asked to be left alone until `until`. */
  function holdHost(state, host, until) {
    const next = until - HOST_SPACING_MS;
    if ((state.hosts.get(host) || 0) < next) state.hosts.set(host, next);
  }

  function fetchAttempt(src, url, job) {
    return async (signal, progress) => {
      const response = await fetch(url, { signal, cache: 'no-store' });
      if (src.availability === 'ign-wmts') {
        const noData = await scheme.detectIgnNoData(response, src.id, job.z, job.x, job.y);
        if (noData) throw noData;
      }
      const plain = !src.indexed && !src.availability;
      const discard = () => { if (response.body && !response.bodyUsed) response.body.cancel().catch(() => {}); };
      if (plain && (response.status === 404 || response.status === 204)) {
        discard();
        return null;
      }
      if (plain ? !response.ok : response.status !== 200) {
        discard();
        throw tryFailure(response);
      }
      return scheme.readBodyWithProgress(response, progress);
    };
  }

  function counted(state, bytes) {
    state.area.tiles += 1;
    state.area.bytes += bytes.byteLength;
  }

  /** One job: 'done', 'skip' (no such tile), or 'missing'. */
  async function processJob(state, job) {
    const src = scheme.sources.get(job.src) || null;
    if (src && src.coverage) {
      const [lng, lat] = parts.tileCentre(job.z, job.x, job.y);
      if (!src.coverage(job.z, job.x, job.y) || (src.inside && !src.inside(lng, lat, job.z, job.x, job.y))) return 'skip';
    }
    const key = scheme.tileKey(job.src, job.z, job.x, job.y);
    const areaId = state.area.id;
    const saved = await scheme.readSavedTile(key, src, job.z, job.x, job.y);
    if (saved && saved.d) {
      if (!(saved.a || []).includes(areaId)) await scheme.saveTileForArea(key, saved.d, areaId);
      counted(state, saved.d);
      return 'done';
    }
    if (navigator.onLine === false || !src) return 'missing';
    let url, host;
    try {
      url = await scheme.resolveTileUrl(src, job.z, job.x, job.y);
      host = new URL(url, location.href).host;
    } catch {
      return 'missing';
    }
    for (let attempt = 0; attempt < TRY_WAITS_MS.length; attempt++) {
      // Every try takes its turn at the host, so no request to it starts within 500 ms of another.
      if (!(await hostSlot(state, host))) return 'missing';
      try {
        const bytes = await scheme.fetchWithIdleTimeout(fetchAttempt(src, url, job), null);
        if (!bytes) return 'skip';
        if (src.verifyTile) await src.verifyTile(bytes, job.z, job.x, job.y);
        await scheme.saveTileForArea(key, bytes, areaId);
        counted(state, bytes);
        return 'done';
      } catch (err) {
        if (err && (err.code === 'IGN_NO_DATA' || err.code === 'TERRAIN_TIMEOUT')) return 'missing';
        if (err && err.code === 'AREA_DELETED') throw err;
        if (isQuotaError(err)) {
          abortRun(state, true);
          return 'missing';
        }
        let wait = err && err.message === 'busy' ? BUSY_WAIT_MS : TRY_WAITS_MS[attempt];
        if (err && err.retryAfter != null) wait = Math.max(wait, err.retryAfter);
        if (attempt === TRY_WAITS_MS.length - 1) break;
        if (err && (err.message === 'busy' || err.retryAfter != null)) holdHost(state, host, Date.now() + wait);
        if (!(await pause(state, wait))) return 'missing';
      }
    }
    return 'missing';
  }

  async function worker(state) {
    while (state.queue.length && !state.abort) {
      const job = state.queue.shift();
      try {
        const outcome = await processJob(state, job);
        if (outcome === 'missing') state.missing.push(job);
      } catch (err) {
        state.missing.push(job);
        if (err && err.code === 'AREA_DELETED') {
          state.deleted = true;
          abortRun(state);
        } else if (isQuotaError(err)) {
          abortRun(state, true);
        } else {
          console.warn('offline tile', job, err);
        }
      }
      state.finished += 1;
      state.onProgress(state.finished, state.total);
      if (state.finished % CHECKPOINT_EVERY === 0 && !state.deleted) {
        replaceArea({ ...state.area, done: false }).catch(() => {});
      }
    }
  }

  /**
   * Runs the download of `jobs` into `area`. Yields the stored record, or null
   * when a new area was cancelled (and removed) or the area was deleted meanwhile.
   */
  async function download(area, jobs, isNew, onProgress, cancelled = false) {
    const state = {
      area: { ...area }, queue: jobs.slice(), total: jobs.length, finished: 0, missing: [], hosts: new Map(),
      abort: cancelled, quota: false, deleted: false, sleepers: new Set(), onProgress: onProgress || (() => {}),
    };
    run = state;
    try {
      state.onProgress(0, state.total);
      await Promise.all(Array.from({ length: WORKERS }, () => worker(state)));
      if (state.deleted) return null;
      if (isNew && state.abort && !state.quota) {
        await deleteArea(area.id);
        return null;
      }
      const missingJobs = state.missing.concat(state.abort ? state.queue : []);
      const result = { ...state.area, missingJobs, missing: missingJobs.length, quota: state.quota, done: true };
      return (await replaceArea(result)) ? result : null;
    } finally {
      if (run === state) run = null;
    }
  }

  /** A new area id: "a" and the creation time in base 36, never one already given out. */
  let lastIdTime = 0;
  function newAreaId(now) {
    lastIdTime = Math.max(now, lastIdTime + 1);
    return `a${lastIdTime.toString(36)}`;
  }

  function historySnapshots(packIds) {
    const pack = window.CV && window.CV.history;
    if (!packIds || !packIds.length) return [];
    const snapshots = pack && typeof pack.selected === 'function' ? pack.selected(packIds) || [] : [];
    if (!snapshots.length) throw new Error('History source unavailable');
    if (typeof pack.jobs !== 'function') throw new Error('History source unavailable');
    return snapshots;
  }

  /** Saves a new area; yields the finished record, or null when the user cancelled. */
  async function saveArea(bbox, name, views = [], packIds = [], terrain = true, onProgress = null) {
    if (run) return null;
    if (!parts.validBbox(bbox)) throw new Error('Area exceeds 25 km²');
    const snapshots = historySnapshots(packIds);
    if (snapshots.length && !(CV.history.jobs(bbox, snapshots) || []).length) {
      throw new Error('Outside Berlin–Hancock history coverage');
    }
    const H = CVUtil.later('CVHighDetail');
    let provenance = [];
    try {
      provenance = H && typeof H.provenance === 'function' ? H.provenance(bbox) || [] : [];
    } catch (err) {
      console.warn('high-detail provenance', err);
    }
    const now = Date.now();
    const area = {
      id: newAreaId(now), name: String(name || ''), bbox: bbox.slice(), proViews: (views || []).slice(),
      sourceSnapshot: snapshots, terrain: terrain !== false, created: now, tiles: 0, bytes: 0, done: false,
      highDetailProvenance: provenance, missingJobs: [], missing: 0, quota: false, repairError: null,
    };
    // Claim the run before the first wait, so a second save cannot start beside this one.
    run = { abort: false, sleepers: new Set(), claim: true };
    const claim = run;
    try {
      await addArea(area);
    } catch (err) {
      if (run === claim) run = null;
      throw err;
    }
    if (claim.abort) {
      if (run === claim) run = null;
      await deleteArea(area.id);
      return null;
    }
    return download(area, planFor(area.bbox, area.proViews, snapshots, area.terrain), true, onProgress);
  }

  function markRepair(area) {
    const broken = { ...area, done: false, repairError: 'history-snapshot-integrity' };
    return replaceArea(broken).then(() => broken);
  }

  /** Checks an area's historic snapshots with the pack; false when they no longer hold. */
  async function snapshotsHold(area) {
    const snaps = Array.isArray(area.sourceSnapshot) ? area.sourceSnapshot : [];
    if (!snaps.length) return true;
    const pack = window.CV && window.CV.history;
    try {
      if (pack && pack.ready) await pack.ready;
      return !!(pack && typeof pack.jobs === 'function' && (pack.jobs(area.bbox, snaps) || []).length);
    } catch {
      return false;
    }
  }

  /** Fetches what an area lacks: its missing tiles, or all of it after an interrupted run. */
  async function retryMissing(area, onProgress = null) {
    if (run) throw new Error('busy');
    run = { abort: false, sleepers: new Set(), claim: true };
    const claim = run;
    let plan;
    let start;
    try {
      if (!(await snapshotsHold(area))) {
        await markRepair(area);
        throw new Error('history-snapshot-integrity');
      }
      if (area.done) {
        start = { ...area };
        plan = Array.isArray(area.missingJobs) ? area.missingJobs.slice() : [];
      } else {
        start = { ...area, repairError: null, tiles: 0, bytes: 0 };
        plan = planFor(area.bbox, area.proViews || [], area.sourceSnapshot || [], area.terrain !== false);
      }
    } finally {
      if (run === claim) run = null;
    }
    return download(start, plan, false, onProgress, claim.abort);
  }

  /** Stops the run under way: queued jobs and jobs waiting their turn end as missing. */
  function cancelRun() {
    if (run) abortRun(run);
  }

  const running = () => !!run;

  Object.assign(parts, { isQuotaError, retryAfterMs, replaceArea, snapshotsHold, markRepair });
  Object.assign(record, { saveArea, retryMissing, deleteArea, listAreas, cancelRun, running });
})();
