// Network helpers of the tile scheme: the idle-timed fetch for slow terrain
// services, streamed bodies, and IGN's "No data found" replies.
(() => {
  'use strict';
  const { parts } = window.CVUtil.module('CVOffline');

  const IDLE_MS = 8000;
  const IGN_NO_DATA_LIMIT = 512;
  const IGN_NO_DATA_REPORT =
    '<ExceptionReport xmlns="http://www.opengis.net/ows/1.1">' +
    '<Exception exceptionCode="Not Found" >No data found</Exception></ExceptionReport>';

  function abortError() {
    return new DOMException('tile no longer needed', 'AbortError');
  }

  function isAbort(err) {
    return !!err && err.name === 'AbortError';
  }

  function terrainTimeout() {
    const err = new Error('Terrain request timed out after two attempts');
    err.name = 'TimeoutError';
    err.code = 'TERRAIN_TIMEOUT';
    return err;
  }

  /**
   * Runs `attempt(signal, progress)` at most twice under an 8-second idle
   * timer that every progress report restarts; a slow body that keeps arriving
   * is never cut off. Only a timed-out first attempt is retried.
   */
  async function fetchWithIdleTimeout(attempt, outer) {
    for (let round = 1; round <= 2; round++) {
      if (outer && outer.aborted) throw abortError();
      const controller = new AbortController();
      const onOuterAbort = () => controller.abort(abortError());
      if (outer) outer.addEventListener('abort', onOuterAbort);
      let timedOut = false;
      let timer = 0;
      const progress = () => {
        clearTimeout(timer);
        timer = setTimeout(() => {
          timedOut = true;
          controller.abort(new DOMException('idle timeout', 'AbortError'));
        }, IDLE_MS);
      };
      progress();
      try {
        return await attempt(controller.signal, progress);
      } catch (err) {
        if (outer && outer.aborted) throw abortError();
        if (!timedOut) throw err;
        if (round === 2) throw terrainTimeout();
      } finally {
        clearTimeout(timer);
        if (outer) outer.removeEventListener('abort', onOuterAbort);
      }
    }
    throw terrainTimeout();
  }

  /** The whole body as one buffer, reporting progress as chunks arrive. */
  async function readBodyWithProgress(response, progress) {
    if (progress) progress();
    const reader = response.body && typeof response.body.getReader === 'function' ? response.body.getReader() : null;
    if (!reader) return response.arrayBuffer();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      length += value.byteLength;
      if (progress) progress();
    }
    const joined = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      joined.set(chunk, at);
      at += chunk.byteLength;
    }
    return joined.buffer;
  }

  /** The body as text, or null once it grows beyond `limit` bytes. */
  async function readShortText(response, limit) {
    const reader = response.body && typeof response.body.getReader === 'function' ? response.body.getReader() : null;
    if (!reader) {
      const bytes = await response.arrayBuffer();
      return bytes.byteLength > limit ? null : new TextDecoder().decode(bytes);
    }
    const decoder = new TextDecoder();
    let text = '';
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.byteLength;
      if (length > limit) {
        reader.cancel().catch(() => {});
        return null;
      }
      text += decoder.decode(value, { stream: true });
    }
    return text + decoder.decode();
  }

  /**
   * IGN answers a tile with no elevation data with a 404 and a short OWS
   * exception report. Only that exact report counts as "no data"; anything
   * else is an ordinary failure. Yields the no-data error, or null.
   */
  async function detectIgnNoData(response, sourceId, z, x, y) {
    if (response.status !== 404) return null;
    const type = response.headers.get('content-type') || '';
    if (!/^(application|text)\/xml\b/i.test(type)) return null;
    let text;
    try {
      text = await readShortText(response, IGN_NO_DATA_LIMIT);
    } catch (err) {
      if (isAbort(err)) throw err;
      return null;
    }
    if (text === null || text.trim() !== IGN_NO_DATA_REPORT) return null;
    if (parts.recordAvailability) parts.recordAvailability(sourceId, z, x, y, 'no-data');
    const err = new Error(`${sourceId} tile 404: IGN No data found (${z}/${x}/${y})`);
    err.code = 'IGN_NO_DATA';
    Object.assign(err, { source: sourceId, z, x, y, status: 404 });
    return err;
  }

  Object.assign(parts, {
    IDLE_MS, abortError, isAbort, fetchWithIdleTimeout, readBodyWithProgress, detectIgnNoData,
  });
})();
