// The offline place index of the search, part 2 of 3: matching and ranking names and the
// name search (the place search with a qualifier after the name follows in
// search-qualifier.js). Part of the `search` module; its members join the CVSearch record.
(() => {
  'use strict';

  const { record, parts } = window.CVUtil.module('CVSearch');
  const {
    LARGE, MAX_NAME, PREFERRED, ROOTS, SETTLEMENTS, US_STATES, WATERCOURSES, compactKey: compact, kindKey,
    normName: norm, readIndex, readJSON, readShard, rootState, sameRecord, shardKey, specific, tr,
  } = parts;

  // ---------------------------------------------------------------- matching and ranking

  function matchKey(k, ck, sp, q, cq, spaced) {
    if (k === q || ck === cq || (sp && sp === q)) return 3;
    if (k.startsWith(q) || ck.startsWith(cq) || (sp && sp.startsWith(q))) return 2;
    if (k.includes(spaced)) return 1;
    return 0;
  }

  // The best level of a record's names against the query, and the first name reaching it.
  // A query prepared once per search: its compact form, " " + text, and its words.
  function queryOf(q) {
    const words = [...new Set(q.split(' '))];
    return { q, cq: compact(q), spaced: ' ' + q, words, spacedWords: words.map((w) => ' ' + w) };
  }

  // The best level of a record's names against the query and the first name reaching
  // it, packed as level × 1024 + name index (nothing is allocated per record).
  function matchRecord(record, query) {
    const { q, cq, spaced } = query;
    let level = 0, at = 0;
    for (let i = 0; i < record.keys.length; i++) {
      const l = matchKey(record.keys[i], record.ckeys[i], record.specs[i], q, cq, spaced);
      if (l > level) { level = l; at = i; if (l === 3) break; }
    }
    // No name has that many words: a longer text cannot match word by word.
    const words = query.words;
    if (!level && words.length > 1 && words.length <= 16) {
      for (let i = 0; i < record.keys.length; i++) {
        const key = record.keys[i];
        let all = true;
        for (let j = 0; all && j < words.length; j++) all = key.startsWith(words[j]) || key.includes(query.spacedWords[j]);
        if (all) return 1024 + i;
      }
    }
    return level * 1024 + at;
  }

  function km(a, b) {
    if (!a || !b) return NaN;
    const rad = Math.PI / 180;
    const dLat = (b[1] - a[1]) * rad, dLon = (b[0] - a[0]) * rad;
    const h = Math.sin(dLat / 2) ** 2 + Math.cos(a[1] * rad) * Math.cos(b[1] * rad) * Math.sin(dLon / 2) ** 2;
    return 12742 * Math.asin(Math.min(1, Math.sqrt(h)));
  }

  // km from the centre to a record, with the record's cosine of latitude kept from parsing.
  function distanceTo(c, record) {
    if (record.cosLat === undefined) return km(c, [record.lon, record.lat]);
    const rad = Math.PI / 180;
    const sLat = Math.sin((record.lat - c[1]) * rad / 2), sLon = Math.sin((record.lon - c[0]) * rad / 2);
    const h = sLat * sLat + Math.cos(c[1] * rad) * record.cosLat * sLon * sLon;
    return 12742 * Math.asin(Math.min(1, Math.sqrt(h)));
  }

  const validCentre = (c) => Array.isArray(c) && Number.isFinite(c[0]) && Number.isFinite(c[1]);

  function recentBoost(record, recent) {
    if (!recent || !recent.length) return 0;
    for (const entry of recent) {
      if (Math.abs(entry.lon - record.lon) <= 0.002 && Math.abs(entry.lat - record.lat) <= 0.002 &&
          (entry.__title !== undefined ? entry.__title : norm(entry.title || '')).includes(record.keys[0])) return 12;
    }
    return 0;
  }

  function baseScore(k, s) {
    return (Number(k.weight) || 0) + Math.max(0, s - (Number(k.offset) || 0)) * (Number(k.bonus) || 0);
  }

  // 8 · log10(1 + km) from the centre. A parsed shard keeps these for the centre it was
  // last asked about (NaN: not yet worked out), so keystrokes over an unmoved map skip
  // the trigonometry; kept apart from the records, which stay small.
  function distanceTerm(record, centre) {
    const near = record.near;
    if (!near) return 8 * Math.log10(1 + distanceTo(centre, record));
    if (near.lon !== centre[0] || near.lat !== centre[1]) {
      near.terms.fill(NaN);
      near.lon = centre[0];
      near.lat = centre[1];
    }
    let term = near.terms[record.at];
    if (term !== term) term = near.terms[record.at] = 8 * Math.log10(1 + distanceTo(centre, record));
    return term;
  }

  const ALT_WORLD = 25;
  function scoreOf(record, level, at, centre, recent) {
    let score = baseScore(record.kind, record.s);
    score += level === 3 ? 18 : level === 2 ? 6 : -6;
    // A world place's other names come untagged and noisy ("Venice" also names Dayton): a
    // main-name match outranks any of them, and size decides within each.
    if (at > 0) score -= Number(record.kind.offset) > 0 ? ALT_WORLD : 1;
    if (validCentre(centre)) score -= distanceTerm(record, centre);
    return score + recentBoost(record, recent);
  }

  // Optimal string alignment distance of q against the start of t, in three fixed rows.
  // Only the band of cells within L of the diagonal is computed: a cell outside it is
  // over L anyway, so the answers are those of the full table.
  const ROW = 80;
  const rows = [new Int32Array(ROW + 1), new Int32Array(ROW + 1), new Int32Array(ROW + 1)];
  // Packed answer of the pass below: prefix × 128 + whole, so the pass over a shard allocates nothing.
  function fuzzyPacked(q, t, L) {
    const over = L + 1;
    const none = over * 128 + over;
    const n = q.length;
    const w = Math.min(t.length, n + L);
    // A target shorter than n − L cannot come within L, whole or as a prefix.
    if (n > 60 || w > 78 || t.length < n - L) return none;
    let before = rows[0], prev = rows[1], cur = rows[2];
    for (let j = 0; j <= Math.min(w, L); j++) prev[j] = j;
    if (L + 1 <= w) prev[L + 1] = over;
    for (let i = 1; i <= n; i++) {
      const lo = i - L > 1 ? i - L : 1;
      const hi = i + L < w ? i + L : w;
      cur[lo - 1] = lo === 1 ? i : over;
      let least = lo === 1 && i <= L ? i : over;
      const qc = q.charCodeAt(i - 1), qb = i > 1 ? q.charCodeAt(i - 2) : -1;
      for (let j = lo; j <= hi; j++) {
        const tc = t.charCodeAt(j - 1);
        let d = prev[j - 1] + (qc === tc ? 0 : 1);
        const up = prev[j] + 1, left = cur[j - 1] + 1;
        if (up < d) d = up;
        if (left < d) d = left;
        if (j > 1 && qb === tc && qc === t.charCodeAt(j - 2) && before[j - 2] + 1 < d) d = before[j - 2] + 1;
        cur[j] = d;
        if (d < least) least = d;
      }
      if (hi + 1 <= w) cur[hi + 1] = over;
      if (least > L) return none;
      const spare = before;
      before = prev;
      prev = cur;
      cur = spare;
    }
    let prefix = over;
    for (let j = Math.max(0, n - L); j <= w; j++) if (prev[j] < prefix) prefix = prev[j];
    const whole = t.length <= w && prev[t.length] < over ? prev[t.length] : over;
    return prefix * 128 + whole;
  }

  function fuzzy(q, t, L) {
    const packed = fuzzyPacked(String(q), String(t), L);
    return { prefix: packed >> 7, whole: packed & 127 };
  }

  // ---------------------------------------------------------------- name search

  function variantsOf(q) {
    const list = [q];
    if (q.startsWith('st ')) list.push('saint ' + q.slice(3));
    else if (q.startsWith('saint ')) list.push('st ' + q.slice(6));
    return list;
  }

  function sharesName(a, b) {
    const ra = a.record, rb = b.record;
    if (ra.keys[0] === rb.keys[0] || rb.keys.includes(ra.keys[0]) || ra.keys.includes(rb.keys[0])) return true;
    return (ra.specs[0] && ra.specs[0] === rb.keys[0]) || (rb.specs[0] && rb.specs[0] === ra.keys[0]);
  }

  function mergeRadius(a, b) {
    const ka = a.kind.id, kb = b.kind.id;
    if ((ka === kb && WATERCOURSES.has(ka)) || (ka === 'earthwork' && kb === 'earthwork')) return 40;
    return LARGE.has(ka) || LARGE.has(kb) ? 5 : 1;
  }

  function prepareRecent(recent) {
    if (!Array.isArray(recent)) return [];
    return recent.filter((e) => e && Number.isFinite(e.lat) && Number.isFinite(e.lon))
      .map((e) => ({ lon: e.lon, lat: e.lat, __title: norm(e.title || '') }));
  }

  // Per parsed shard, the last query searched in it and the records that matched it.
  // A record that matches a text also matches every start of it (each way of matching
  // holds for a shorter query too), so a query that goes on from the last one, as
  // typing does, need only look at those records, in their shard order.
  const lastMatch = new WeakMap();
  function candidatesFor(records, q) {
    const last = lastMatch.get(records);
    return last && q.startsWith(last.q) ? last.matched : records;
  }

  /**
   * Name search over both roots. Resolves to { results, failed } where each result
   * holds the record, its level, matched name, score and flags; rejects only when
   * every root that was tried failed and nothing matched.
   */
  async function nameSearch(text, centre, limit, options = {}) {
    const q = norm(text);
    const cq = compact(q);
    const errors = options.errors;
    // Shorter than any name key, or longer than any name: nothing to look up.
    if (cq.length < 2 || q.length > MAX_NAME) return { results: [], failed: false };
    const recent = options.__recent || prepareRecent(options.recent);
    const variants = variantsOf(q);
    // Results in discovery order. Only the two spellings of "st"/"saint" can meet one
    // record twice (stored in two shards), so only then are results kept by id.
    // Kept column by column: a two-letter query matches whole shards, and only the
    // best part of them ever becomes result records.
    const found = { records: [], levels: [], ats: [], scores: [], fuzzy: [], whole: [] };
    const add = (record, level, at, score, fuzzy, whole) => {
      found.records.push(record); found.levels.push(level); found.ats.push(at);
      found.scores.push(score); found.fuzzy.push(fuzzy); found.whole.push(whole);
    };
    const byId = variants.length > 1 ? new Map() : null;
    const read = [];
    let tried = 0, failed = 0;
    // Both roots' files are asked for at once; their records are still taken in root order.
    const pending = ROOTS.filter((root) => !rootState(root).absent).map((root) => {
      const shards = readIndex(root).then((index) => Promise.all(variants.map((variant) => {
        const key = shardKey(compact(variant), index.shards);
        return key ? readShard(root, index, key) : null;
      })));
      shards.catch(() => {});
      return { root, shards };
    });
    for (const { root, shards } of pending) {
      tried++;
      try {
        const lists = await shards;
        for (let v = 0; v < variants.length; v++) {
          const variant = variants[v];
          const records = lists[v];
          if (!records) continue;
          read.push(records);
          const query = queryOf(variant);
          // Two letters match nearly a whole shard: not worth keeping as a list.
          const matched = query.cq.length > 2 ? [] : null;
          for (const record of candidatesFor(records, variant)) {
            const packed = matchRecord(record, query);
            if (packed < 1024) continue;
            if (matched) matched.push(record);
            const level = packed >> 10, at = packed & 1023;
            const score = scoreOf(record, level, at, centre, recent);
            if (byId) {
              const earlier = byId.get(root + record.id);
              if (earlier !== undefined) {
                if (found.levels[earlier] < level || (found.levels[earlier] === level && found.scores[earlier] < score)) {
                  found.records[earlier] = record; found.levels[earlier] = level;
                  found.ats[earlier] = at; found.scores[earlier] = score;
                }
                continue;
              }
              byId.set(root + record.id, found.records.length);
            }
            add(record, level, at, score, false, false);
          }
          if (matched) lastMatch.set(records, { q: variant, matched });
          else lastMatch.delete(records);
        }
      } catch (error) {
        if (rootState(root).absent) { tried--; continue; }
        failed++;
        if (Array.isArray(errors)) errors.push(error);
        console.warn('search: could not read the ' + root + ' index', error);
      }
    }
    if (tried && failed === tried && !found.records.length) {
      const error = new Error('search data unavailable');
      error.code = 'unavailable';
      throw error;
    }

    const L = cq.length >= 8 ? 2 : cq.length >= 4 ? 1 : 0;
    const fuzzyOver = (lists, stamp) => {
      for (const records of lists) {
        for (const record of records) {
          if (record.seen === stamp) continue;
          record.seen = stamp;
          // Best key: the smaller distance, then the higher level, then the earlier key.
          let bestDistance = L + 1, bestLevel = 0, bestAt = -1;
          for (let i = 0; i < record.ckeys.length; i++) {
            const packed = fuzzyPacked(cq, record.ckeys[i], L);
            const whole = packed & 127, prefix = packed >> 7;
            let distance, level;
            if (whole <= L) { distance = whole; level = 3; } else if (prefix <= L) { distance = prefix; level = 2; } else continue;
            if (distance < bestDistance || (distance === bestDistance && level > bestLevel)) {
              bestDistance = distance; bestLevel = level; bestAt = i;
            }
          }
          if (bestAt < 0 || bestDistance === 0) continue;
          const score = scoreOf(record, bestLevel, bestAt, centre, recent) - 7 * bestDistance - 3;
          const whole = bestLevel === 3 && record.keys[bestAt].split(' ').length === q.split(' ').length;
          add(record, bestLevel, bestAt, score, true, whole);
        }
      }
    };
    if (L && options.fuzzy !== false && found.records.length < 4) {
      // This pass runs without a pause, so a mark of this search on a record cannot be
      // overwritten by another search meanwhile. (One record read from two shards is two
      // objects; the merge below joins them.)
      const stamp = {};
      for (const record of found.records) record.seen = stamp;
      fuzzyOver(new Set(read), stamp);
      // A slip in the first letters sends the query to another shard: read the shards of
      // the likely corrections, but only when nothing answers well.
      const answered = found.records.some((_, i) => !found.fuzzy[i] && found.levels[i] >= 2);
      if (!answered && cq.length >= 6) {
        const more = await typoShards(cq, read);
        const wanted = [cq.slice(2, 5), cq.slice(3, 6)];
        fuzzyOver(more.map((records) => candidatesAfterSlip(records, wanted)), stamp);
      }
    }

    let kept = mergeResults(preferNearer(rankedResults(found, limit * 25), centre), limit);
    // Merging could in principle leave too few from the best part alone.
    if (kept.length < limit && found.records.length > limit * 25) {
      kept = mergeResults(preferNearer(rankedResults(found, Infinity), centre), limit);
    }
    return { results: kept, failed: failed > 0 };
  }

  // Keys next to each other on a keyboard, and letters that sound alike at a word's start.
  const NEAR_KEYS = {
    q: 'wa', w: 'qes', e: 'wrd', r: 'etf', t: 'ryg', y: 'ituh', u: 'yij', i: 'yuok', o: 'ipl', p: 'ob', a: 'eqsz',
    s: 'cazdwx', d: 'sefxc', f: 'vdgrc', g: 'jfhtbv', h: 'gjybn', j: 'ghkun', k: 'cjlim', l: 'kop', z: 'sax',
    x: 'zsdc', c: 'ksxdfv', v: 'fcgbw', b: 'pvghn', n: 'mbhj', m: 'njk'
  };
  const TYPO_SHARDS = 8;

  // Per parsed shard, its records by the three letters one to four characters into each
  // compact name: after a slip in the first letters the rest of a name still fits there.
  const middles = new WeakMap();
  function candidatesAfterSlip(records, wanted) {
    let map = middles.get(records);
    if (!map) {
      map = new Map();
      for (const record of records) {
        for (const ck of record.ckeys) {
          for (let k = 1; k <= 4 && k + 3 <= ck.length; k++) {
            const m = ck.substr(k, 3);
            const list = map.get(m);
            if (!list) map.set(m, [record]); else if (list[list.length - 1] !== record) list.push(record);
          }
        }
      }
      middles.set(records, map);
    }
    const out = new Set();
    for (const m of wanted) for (const record of map.get(m) || []) out.add(record);
    return out;
  }

  // The shards a compact query would have chosen had its first two letters been typed
  // otherwise: swapped, one too many, one doubled letter short ("Lanberis"), or a
  // neighbouring key first. Parsed shards of the places root, not yet read by this search.
  async function typoShards(cq, read) {
    const [a, b] = cq;
    const corrected = [b + a + cq.slice(2), a + cq[2] + b + cq.slice(3), cq.slice(1), a + cq.slice(2), a + cq];
    for (const n of NEAR_KEYS[a] || '') corrected.push(n + cq.slice(1));
    const lists = [];
    try {
      const index = await readIndex('places/');
      const keys = new Set();
      for (const text of corrected) {
        const key = shardKey(text, index.shards);
        if (key && keys.size < TYPO_SHARDS) keys.add(key);
      }
      for (const key of keys) {
        const records = await readShard('places/', index, key);
        if (!read.includes(records)) lists.push(records);
      }
    } catch (error) {
      // Only a better guess is lost.
    }
    return lists;
  }

  // A farther namesake keeps its place when it is far larger: a settlement three size
  // steps or more above a nearer settlement (ten times the people, or more), a city of a
  // million or more over anything that is no city or town, a feature over a suburb or hamlet.
  const FAR_LARGER = 15;
  const MILLION_STEP = 12;
  const CITY_KINDS = new Set(['city', 'town', 'gcity', 'gtown']);
  const worldAlternate = (r) => r.at > 0 && Number(r.record.kind.offset) > 0;
  const MINOR_PLACES = new Set(['suburb', 'hamlet', 'settlement', 'gsuburb']);
  function farLarger(a, b) {
    // An island, lake or landscape is larger than a street or hamlet named after it.
    if (!SETTLEMENTS.has(a.kind.id)) return MINOR_PLACES.has(b.kind.id) && a.kind.id !== 'hill';
    if (a.s >= MILLION_STEP && !CITY_KINDS.has(b.kind.id)) return true;
    return SETTLEMENTS.has(b.kind.id) && baseScore(a.kind, a.s) - baseScore(b.kind, b.s) >= FAR_LARGER;
  }

  // Whole-name matches: those through a world place's main name go before those through
  // its untagged other names ("Venice" is also a name of Dayton), unless the other-name
  // place is three size steps larger ("Cologne" is Köln before the village of Cologne);
  // then a nearer namesake goes before a farther one that is not far larger ("Portland"
  // over Weymouth is Portland, Dorset, not Oregon).
  function preferNearer(results, centre) {
    if (results.length < 2) return results;
    const whole = (r) => !r.fuzzy && r.level === 3;
    const slots = [];
    results.forEach((r, i) => { if (whole(r)) slots.push(i); });
    const ordered = slots.map((i) => results[i]).filter((r) => !worldAlternate(r));
    for (const alt of slots.map((i) => results[i]).filter(worldAlternate)) {
      const at = ordered.findIndex((p) => !worldAlternate(p) && Number(p.record.kind.offset) > 0 && alt.record.s - p.record.s >= 3);
      if (at < 0) ordered.push(alt); else ordered.splice(at, 0, alt);
    }
    if (validCentre(centre)) {
      const distance = ordered.map((r) => distanceTo(centre, r.record));
      for (let i = 1; i < ordered.length; i++) {
        const r = ordered[i], d = distance[i];
        let j = i;
        const passes = (before, far) => worldAlternate(r) === worldAlternate(before) &&
          ((far && !farLarger(before.record, r.record)) || farLarger(r.record, before.record));
        while (j > 0 && passes(ordered[j - 1], distance[j - 1] > d)) j--;
        if (j < i) {
          ordered.splice(i, 1); ordered.splice(j, 0, r);
          distance.splice(i, 1); distance.splice(j, 0, d);
        }
      }
    }
    // The whole matches take the places whole matches held; the rest keep theirs.
    const out = results.slice();
    slots.forEach((slot, k) => { out[slot] = ordered[k]; });
    return out;
  }

  // The best `top` results in rank order (exact before fuzzy, higher score, earlier
  // found) as result records. A numeric pass finds the score that admits the best
  // `top`, so that only those are sorted.
  function rankedResults(found, top) {
    const n = found.records.length;
    const key = (i) => (found.fuzzy[i] ? found.scores[i] - 1e6 : found.scores[i]);
    let chosen = [];
    if (n <= top) {
      for (let i = 0; i < n; i++) chosen.push(i);
    } else {
      const keys = new Float64Array(n);
      for (let i = 0; i < n; i++) keys[i] = key(i);
      keys.sort();
      const bar = keys[n - top];
      for (let i = 0; i < n; i++) if (key(i) >= bar) chosen.push(i);
    }
    chosen = chosen.sort((a, b) => (found.fuzzy[a] - found.fuzzy[b]) || (found.scores[b] - found.scores[a]) || (a - b));
    return chosen.map((i) => ({
      record: found.records[i], level: found.levels[i], at: found.ats[i], score: found.scores[i],
      fuzzy: found.fuzzy[i], whole: found.whole[i], order: i
    }));
  }

  function mergeResults(sorted, limit) {
    const kept = [];
    for (const result of sorted) {
      if (kept.length >= limit) break;
      const into = kept.find((k) => sameRecord(k.record, result.record) || (sharesName(k, result) &&
        km([k.record.lon, k.record.lat], [result.record.lon, result.record.lat]) < mergeRadius(k.record, result.record)));
      if (!into) { kept.push(Object.assign({}, result)); continue; }
      if (into.record.src !== result.record.src) {
        const place = into.record.src === 'places/' ? into.record : result.record;
        const keepPlace = SETTLEMENTS.has(place.kind.id) || PREFERRED.has(place.kind.id);
        const holder = keepPlace ? place : (place === into.record ? result.record : into.record);
        // The replacing record brings its name; the slot keeps its rank and score.
        if (holder !== into.record) {
          into.record = result.record;
          into.at = result.at;
          into.whole = result.whole;
        }
      }
      into.fuzzy = into.fuzzy && result.fuzzy;
    }
    return kept;
  }

  // ---------------------------------------------------------------- display items

  function shortName(text) {
    const s = String(text == null ? '' : text);
    if ([...s].length <= 28) return s;
    let cut = [...s].slice(0, 27).join('');
    const space = cut.lastIndexOf(' ');
    if (space > 14) cut = cut.slice(0, space);
    return cut.replace(/[\s,;:([{-]+$/, '') + '…';
  }

  function displayItem(result) {
    const r = result.record;
    const main = r.name;
    const matched = r.names[result.at] !== undefined ? r.names[result.at] : main;
    const mk = r.keys[result.at] || r.keys[0];
    const ck = r.ckeys[result.at] || r.ckeys[0];
    const isMain = result.at <= 0 || mk.startsWith(r.keys[0]) || r.keys[0].startsWith(mk) || r.ckeys[0].startsWith(ck);
    const title = isMain ? main : matched + ' (' + main + ')';
    const value = isMain ? main : matched;
    const key = kindKey(r.kind, r.src);
    const areaLabel = r.area && r.area !== main ? r.area : '';
    const zoom = Number(r.kind.fit) === 1
      ? Math.max(9, Math.min(Number(r.kind.zoom), 16 - r.s)) : Number(r.kind.zoom);
    const item = {
      type: r.src === 'heritage/' ? 'heritage' : 'place',
      title, value, short: shortName(value),
      sub: [key ? tr(key) : r.kind.label, areaLabel].filter(Boolean).join(' · '),
      lon: r.lon, lat: r.lat, zoom, kind: r.kind.id, name: main
    };
    if (key) item.kindKey = key;
    if (areaLabel) item.areaLabel = areaLabel;
    if (result.fuzzy) item.fuzzy = true;
    if (result.whole) item.whole = true;
    return item;
  }

  /** Display items for the plus-code reader and others: name search with fuzzy matching. */
  async function placeSearch(text, centre, options = {}) {
    const { results } = await nameSearch(text, centre, 8, options);
    return results.map(displayItem);
  }

  function warm() {
    for (const root of ROOTS) if (!rootState(root).absent) readIndex(root).catch(() => {});
  }

  Object.assign(parts, { nameSearch, km, displayItem, readIndex, readJSON, rootState, prepareRecent, validCentre, US_STATES, tr });
  Object.assign(record, {
    norm,
    match(name, query) {
      const q = norm(query), rec = typeof name === 'string'
        ? { keys: [norm(name)], ckeys: [compact(norm(name))], specs: [specific(norm(name))] } : name;
      return matchRecord(rec, queryOf(q)) >> 10;
    },
    score: scoreOf,
    fuzzy,
    shardKey,
    shortName,
    km,
    warm,
    placeSearch,
  });
})();
