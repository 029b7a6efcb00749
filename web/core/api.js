// Service API: the one place that talks to Corvane's own server.
// Every feature that needs the server calls CVApi; none builds its own request.
//
// Failures carry a short `code`:
//   "off"     no API configured
//   "missing" the endpoint answered 404 or 501 (remembered per path until reset())
//   "busy"    429, the server asks us to slow down
//   "failed"  anything else: other statuses, network failure, own time-out, bad JSON
// An abort of the caller's signal is passed on unchanged (name "AbortError").
(() => {
  'use strict';

  const config = window.CORVANE || {};
  const base = typeof config.api === 'string' && config.api ? config.api.replace(/\/+$/, '') : null;
  const tilesOrigin = config.origins && typeof config.origins.tiles === 'string'
    ? config.origins.tiles.replace(/\/+$/, '') : null;

  // Endpoint paths (without query) that answered 404 or 501.
  const missing = new Set();

  const MESSAGES = { off: 'online search unavailable', missing: 'not on this server yet', busy: 'server busy' };

  function apiError(code, message, status) {
    const error = new Error(message || MESSAGES[code] || code);
    error.code = code;
    if (status !== undefined) error.status = status;
    return error;
  }

  // Text for a query value: at most `max` UTF-16 units, never ending inside a
  // surrogate pair; null when the text holds a lone surrogate (it cannot be sent).
  function queryText(value, max) {
    let text = String(value);
    if (/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(text)) return null;
    if (max && text.length > max) {
      text = text.slice(0, max);
      if (/[\uD800-\uDBFF]$/.test(text)) text = text.slice(0, -1);
    }
    return text;
  }

  function endpointOf(path) {
    const cut = path.search(/[?#]/);
    return cut < 0 ? path : path.slice(0, cut);
  }

  function abortReason(signal) {
    return signal.reason || new DOMException('The request was aborted.', 'AbortError');
  }

  // The caller's signal and our own time-out as one signal.
  function combinedSignal(signal, timeoutMs) {
    if (!timeoutMs) return { signal, timedOut: () => false, done() {} };
    const controller = new AbortController();
    let expired = false;
    const timer = setTimeout(() => { expired = true; controller.abort(); }, timeoutMs);
    const follow = () => controller.abort(abortReason(signal));
    if (signal) {
      if (signal.aborted) follow();
      else signal.addEventListener('abort', follow, { once: true });
    }
    return {
      signal: controller.signal,
      timedOut: () => expired,
      done() { clearTimeout(timer); if (signal) signal.removeEventListener('abort', follow); },
    };
  }

  /**
   * Sends one request to base + path and answers the Response.
   * Fails with "off" without a base and "failed" on a network failure or time-out.
   */
  async function send(path, { method = 'GET', headers, body, signal, timeout, keepalive, cache, credentials, origin } = {}) {
    const root = origin || base;
    if (!root) throw apiError('off');
    const wait = combinedSignal(signal, timeout);
    const init = { method, signal: wait.signal };
    if (headers) init.headers = headers;
    if (body !== undefined) init.body = body;
    if (keepalive) init.keepalive = true;
    if (cache) init.cache = cache;
    if (credentials) init.credentials = credentials;
    try {
      const response = await fetch(root + path, init);
      // A caller that gave up never sees a late answer.
      if (signal && signal.aborted) throw abortReason(signal);
      return response;
    } catch (error) {
      if (signal && signal.aborted) throw abortReason(signal);
      if (wait.timedOut()) throw apiError('failed', 'timed out');
      if (error && error.name === 'AbortError') throw error;
      throw apiError('failed', error && error.message ? error.message : 'network failure');
    } finally {
      wait.done();
    }
  }

  // Maps a non-success answer to its code; 404 and 501 mark the endpoint missing.
  function failureFor(response, path) {
    const status = response.status;
    if (status === 404 || status === 501) {
      missing.add(endpointOf(path));
      return apiError('missing', undefined, status);
    }
    if (status === 429) return apiError('busy', undefined, status);
    return apiError('failed', `server ${status}`, status);
  }

  /** GET base + path as JSON (Accept: application/json), with the failure codes above. */
  async function getJSON(path, { signal, timeout } = {}) {
    if (!base) throw apiError('off');
    if (missing.has(endpointOf(path))) throw apiError('missing');
    const response = await send(path, { headers: { Accept: 'application/json' }, signal, timeout });
    if (!response.ok) throw failureFor(response, path);
    try {
      return await response.json();
    } catch (error) {
      if (signal && signal.aborted) throw abortReason(signal);
      throw apiError('failed', 'bad answer');
    }
  }

  /** Seconds of a Retry-After header (seconds or an HTTP date) as milliseconds, or 0. */
  function retryAfterMs(response) {
    const value = response.headers.get('Retry-After');
    if (!value) return 0;
    if (/^\s*\d+\s*$/.test(value)) return Number(value) * 1000;
    const when = Date.parse(value);
    return Number.isFinite(when) ? Math.max(0, when - Date.now()) : 0;
  }

  // The origin tile templates hang off: the API base, or the page's own origin without one.
  function tileOrigin() {
    return base || window.location.origin;
  }

  window.CVApi = Object.freeze({
    /** The configured base address without a trailing slash, or null (features that need it stay off). */
    base,
    /** True when an API base is configured. */
    on: () => !!base,
    /** The full address of a path on the API, or null without a base. */
    url: (path) => (base ? base + path : null),

    /** Tile template of one enhanced view (same for every area). */
    proTemplate: (view) => `${tileOrigin()}/pro/${view}/{z}/{x}/{y}.webp`,
    /** Tile template of one high-detail set. */
    highDetailTemplate: (setId) => `${tileOrigin()}/highdetail/${encodeURIComponent(setId)}/{z}/{x}/{y}.webp`,
    /** Tile template of one historic map pack version, on the service tile origin. */
    layerTemplate: (packId, version) => tilesOrigin
      ? `${tilesOrigin}/layers/${encodeURIComponent(packId)}/${encodeURIComponent(version)}/{z}/{x}/{y}.png`
      : null,

    /** Online place search: resolves to the answer record ({ results: [...] }). */
    async geocode(text, { lat, lon, signal } = {}) {
      const q = queryText(text, 200);
      if (q === null) throw apiError('failed', 'text cannot be sent');
      let path = `/geocode?q=${encodeURIComponent(q)}`;
      if (Number.isFinite(lat) && Number.isFinite(lon)) {
        path += `&lat=${Math.round(lat * 10) / 10}&lon=${Math.round(lon * 10) / 10}`;
      }
      return getJSON(`${path}&limit=6`, { signal });
    },
    /** One OpenStreetMap object by kind letter (N, W or R) and id. */
    async geocodeOsm(kind, id, { signal } = {}) {
      const letter = String(kind).toUpperCase();
      const text = queryText(id);
      if (!/^[NWR]$/.test(letter) || text === null) throw apiError('failed', 'not an OpenStreetMap object');
      return getJSON(`/geocode?osm=${letter}${encodeURIComponent(text)}`, { signal });
    },
    /** What a short map link points at: a position or a long address. */
    async resolve(link, { signal } = {}) {
      const text = queryText(link);
      if (text === null) throw apiError('failed', 'link cannot be sent');
      return getJSON(`/resolve?url=${encodeURIComponent(text)}`, { signal });
    },

    /** The high-detail catalogue document (5-second time-out). */
    highDetailCatalogue({ signal } = {}) {
      return getJSON('/highdetail/catalogue.json', { signal, timeout: 5000 });
    },

    /**
     * One print image: kind "preview" or "a3", query = the print request text. Without an
     * API the program draws prints itself, on the page's own origin, like the enhanced views.
     * Resolves to { blob, printTitle } (printTitle: the X-Print-Title header or null).
     */
    async print(kind, query, { noStore = false, signal } = {}) {
      if (kind !== 'preview' && kind !== 'a3') throw apiError('failed', 'unknown print kind');
      const path = `/print/${kind}?${query}`;
      const response = await send(path, { signal, cache: noStore ? 'no-store' : undefined, origin: tileOrigin() });
      if (!response.ok) throw failureFor(response, path);
      return { blob: await response.blob(), printTitle: response.headers.get('X-Print-Title') };
    },

    /**
     * Posts one day's usage counts (text/plain JSON, keep-alive so it may outlive the page).
     * Resolves to the answer's status; rejects ("off", "failed") when no answer came.
     */
    async postCounts(report) {
      const response = await send('/b', {
        method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: JSON.stringify(report), keepalive: true,
      });
      return response.status;
    },

    /**
     * Posts one feedback report (application/json, no credentials, 10-second time-out).
     * `key` (the queued report's own random id) goes as the Idempotency-Key header, so the
     * service keeps a report sent again after an unanswered try once.
     * Resolves to { status, ok, retryAfterMs }; rejects ("off", "failed") when no answer came.
     */
    async postFeedback(payload, { signal, key } = {}) {
      const headers = { 'Content-Type': 'application/json' };
      if (key) headers['Idempotency-Key'] = key;
      const response = await send('/feedback', {
        method: 'POST', headers, body: JSON.stringify(payload),
        credentials: 'omit', timeout: 10000, signal,
      });
      return { status: response.status, ok: response.ok, retryAfterMs: retryAfterMs(response) };
    },

    /** Forgets which endpoints were missing, so they are asked again. */
    reset() { missing.clear(); },
  });
})();
