// The offline place index of the search, part 1 of 3: reading the embedded index roots
// (places/ and heritage/) and the names' normal form. Part of the `search` module; the
// matching and ranking follow in search-rank.js, the place search in search-qualifier.js.
(() => {
  'use strict';

  const { record: CVSearch, parts } = window.CVUtil.module('CVSearch');
  const { t: tr } = window.CVUtil;
  const ROOTS = ['places/', 'heritage/'];
  const MAX_NAME = 250;

  // ---------------------------------------------------------------- normalisation

  const FOLD = {
    'ß': 'ss', 'æ': 'ae', 'œ': 'oe', 'ø': 'o', 'ł': 'l', 'đ': 'd', 'ð': 'd', 'þ': 'th', 'ı': 'i',
    'ħ': 'h', 'ŧ': 't', 'ŋ': 'n', 'ĸ': 'k', 'ŀ': 'l', 'ſ': 's'
  };
  const FOLD_CHARS = /[ßæœøłđðþıħŧŋĸŀſ]/g;

  const PLAIN = /^[a-z0-9]+(?: [a-z0-9]+)*$/;

  function norm(text) {
    let s = String(text == null ? '' : text).toLowerCase();
    // Most names are already plain words: nothing to fold or collapse.
    if (PLAIN.test(s)) return s;
    // Plain ASCII, by far the common case, skips the Unicode steps.
    if (/[^\x00-\x7f]/.test(s)) {
      s = s.replace(FOLD_CHARS, (c) => FOLD[c]).replace(/['’‘`´ʼ]/g, '')
        .normalize('NFKD').replace(/[\u0300-\u036f]/g, '');
    } else {
      s = s.replace(/['`]/g, '');
    }
    return s.replace(/[^a-z0-9]+/g, ' ').trim();
  }

  const compact = (key) => (key.indexOf(' ') < 0 ? key : key.replace(/ /g, ''));
  const sameRecord = (a, b) => a.src === b.src && a.id === b.id;

  // ---------------------------------------------------------------- kinds

  const SETTLEMENTS = new Set(['city', 'town', 'village', 'suburb', 'hamlet', 'settlement',
    'gcity', 'gtown', 'gvillage', 'gsuburb']);
  const WATERCOURSES = new Set(['river', 'stream', 'canal']);
  const PREFERRED = new Set(['ancient', 'castle', 'ruin', 'fort', 'historic', 'plateau', 'npark', 'range', 'forest',
    'natpark', 'upland', 'plain', 'region', 'monument', 'wall']);
  const LARGE = new Set(['npark', 'park', 'range', 'forest', 'plateau', 'hills', 'openland', 'islands', 'sea', 'estuary', 'wood',
    'natpark', 'upland', 'plain', 'region', 'wall']);
  const PLACE_KIND_KEYS = new Set(['city', 'town', 'village', 'suburb', 'hamlet', 'settlement', 'hills', 'hill', 'valley',
    'landform', 'headland', 'island', 'islands', 'wood', 'openland', 'wetland', 'beach', 'green', 'lake', 'bay', 'tidal',
    'estuary', 'sea', 'channel', 'waterfall', 'river', 'stream', 'canal', 'ancient', 'castle', 'ruin', 'fort', 'historic',
    'plateau', 'range', 'forest', 'npark', 'natpark', 'upland', 'plain', 'region', 'rivermouth', 'monument', 'wall']);
  const WORLD_KINDS = { gcity: 'city', gtown: 'town', gvillage: 'village', gsuburb: 'suburb' };

  // The translation key of a kind in its root, or '' when the kind shows its label.
  function kindKey(kind, root) {
    const id = WORLD_KINDS[kind.id] || kind.id;
    if (root === 'heritage/') return ['ancient', 'castle', 'settlement'].includes(id) ? 'kind.' + id : '';
    return PLACE_KIND_KEYS.has(id) ? 'kind.' + id : '';
  }

  // Leading generic words whose removal gives the specific name ("river thames" → "thames").
  const GENERIC = (function () {
    const list = ['the', 'river', 'afon', 'abhainn', 'allt', 'nant', 'loch', 'lochan', 'llyn', 'lake', 'ben', 'beinn',
      'bheinn', 'cnoc', 'carn', 'sgurr', 'meall', 'stob', 'creag', 'mynydd', 'moel', 'foel', 'bryn', 'cwm', 'coire',
      'glen', 'gleann', 'eilean', 'isle of', 'isle', 'mount'];
    const withArticles = (word) => [word + ' de', word + ' du', word + ' des'];
    list.push(...withArticles('plateau'), 'plateau', ...withArticles('foret domaniale'), ...withArticles('foret'), 'foret',
      ...withArticles('bois'), 'mont', ...withArticles('lac'), 'lac', ...withArticles('chateau'), 'chateau', 'burg',
      'schloss', 'burgruine', 'ruine', 'fort', ...withArticles('parc national'), 'parc');
    return list.map((w) => w + ' ');
  })();
  // The generic phrases by their first word, in their order, so that a key is tried
  // only against the phrases its own first word begins.
  const GENERIC_BY_WORD = new Map();
  for (const prefix of GENERIC) {
    const word = prefix.slice(0, prefix.indexOf(' '));
    if (!GENERIC_BY_WORD.has(word)) GENERIC_BY_WORD.set(word, []);
    GENERIC_BY_WORD.get(word).push(prefix);
  }

  function specific(key) {
    const space = key.indexOf(' ');
    if (space < 0) return '';
    const candidates = GENERIC_BY_WORD.get(key.slice(0, space));
    if (!candidates) return '';
    for (const prefix of candidates) {
      if (key.length > prefix.length && key.startsWith(prefix)) return key.slice(prefix.length);
    }
    return '';
  }

  const US_STATES = {
    al: 'alabama', ak: 'alaska', az: 'arizona', ar: 'arkansas', ca: 'california', co: 'colorado', ct: 'connecticut',
    de: 'delaware', dc: 'district of columbia', fl: 'florida', ga: 'georgia', hi: 'hawaii', id: 'idaho', il: 'illinois',
    in: 'indiana', ia: 'iowa', ks: 'kansas', ky: 'kentucky', la: 'louisiana', me: 'maine', md: 'maryland',
    ma: 'massachusetts', mi: 'michigan', mn: 'minnesota', ms: 'mississippi', mo: 'missouri', mt: 'montana',
    ne: 'nebraska', nv: 'nevada', nh: 'new hampshire', nj: 'new jersey', nm: 'new mexico', ny: 'new york',
    nc: 'north carolina', nd: 'north dakota', oh: 'ohio', ok: 'oklahoma', or: 'oregon', pa: 'pennsylvania',
    ri: 'rhode island', sc: 'south carolina', sd: 'south dakota', tn: 'tennessee', tx: 'texas', ut: 'utah',
    vt: 'vermont', va: 'virginia', wa: 'washington', wv: 'west virginia', wi: 'wisconsin', wy: 'wyoming'
  };

  // ---------------------------------------------------------------- reading the roots

  // Per root: file path → pending or finished read; shard key → parsed records.
  const roots = {};
  function rootState(root) {
    if (!roots[root]) roots[root] = { files: new Map(), shards: new Map(), absent: false };
    return roots[root];
  }

  class ReadError extends Error {
    constructor(message, status) { super(message); this.status = status; }
  }

  // Reads one JSON file once; a failed read is forgotten so that the next search tries again.
  function readJSON(root, name) {
    const state = rootState(root);
    const path = root + name;
    if (state.files.has(path)) return state.files.get(path);
    const pending = (async () => {
      const response = await fetch(path);
      if (!response.ok) throw new ReadError(path + ': ' + response.status, response.status);
      // The embedded file table answers a file it lacks with the page itself.
      if (/^text\/html/i.test(response.headers.get('Content-Type') || '')) throw new ReadError(path + ': not in this build', 404);
      return response.json();
    })();
    state.files.set(path, pending);
    pending.catch(() => { if (state.files.get(path) === pending) state.files.delete(path); });
    return pending;
  }

  function validIndex(index) {
    return index && typeof index === 'object' && Array.isArray(index.kinds) && Array.isArray(index.areas) &&
      index.shards && typeof index.shards === 'object';
  }

  async function readIndex(root) {
    const state = rootState(root);
    let index;
    try {
      index = await readJSON(root, 'index.json');
    } catch (error) {
      // A build without heritage names has no heritage root: that is no failure.
      if (root === 'heritage/' && error.status === 404) state.absent = true;
      throw error;
    }
    if (!validIndex(index)) {
      state.files.delete(root + 'index.json');
      throw new Error(root + 'index.json: not an index');
    }
    if (!index.__where) {
      const words = Array.isArray(index.area_words) ? index.area_words : [];
      Object.defineProperty(index, '__where', {
        value: index.areas.map((label, i) => (norm(label) + ' ' + norm(words[i] || '')).trim())
      });
    }
    return index;
  }

  const b36 = (text) => (text ? parseInt(text, 36) : 0);

  const NO_SPECS = Object.freeze(['']);

  // One record line: "name|kind|lon|lat|area|size|alt names..." (base-36 numbers).
  // Read by stepping from bar to bar: shards hold thousands of lines, read on a keystroke.
  function parseRecord(line, index, root, near, at) {
    if (typeof line !== 'string') return null;
    const b0 = line.indexOf('|');
    const b1 = b0 < 0 ? -1 : line.indexOf('|', b0 + 1);
    const b2 = b1 < 0 ? -1 : line.indexOf('|', b1 + 1);
    if (b2 < 0) return null;
    const b3 = line.indexOf('|', b2 + 1);
    const b4 = b3 < 0 ? -1 : line.indexOf('|', b3 + 1);
    const b5 = b4 < 0 ? -1 : line.indexOf('|', b4 + 1);
    const end = line.length;
    const name = line.slice(0, b0);
    const kind = index.kinds[b36(line.slice(b0 + 1, b1))];
    const lon = b36(line.slice(b1 + 1, b2)) / 10000, lat = b36(line.slice(b2 + 1, b3 < 0 ? end : b3)) / 10000;
    if (!name || !kind || !Number.isFinite(lon) || !Number.isFinite(lat)) return null;
    const areaIndex = b3 < 0 ? 0 : b36(line.slice(b3 + 1, b4 < 0 ? end : b4));
    const size = b4 < 0 ? 0 : b36(line.slice(b4 + 1, b5 < 0 ? end : b5));
    const settlement = SETTLEMENTS.has(kind.id);
    const key = norm(name);
    let names, keys, ckeys, specs;
    if (b5 < 0) {
      // Lists are only read, so one-word names share theirs and most records share NO_SPECS.
      names = [name]; keys = [key]; ckeys = key.indexOf(' ') < 0 ? keys : [compact(key)];
      const sp = settlement ? '' : specific(key);
      specs = sp ? [sp] : NO_SPECS;
    } else {
      names = [name];
      for (const alt of line.slice(b5 + 1).split('|')) if (alt) names.push(alt);
      keys = []; ckeys = []; specs = [];
      for (let i = 0; i < names.length; i++) {
        const k = i ? norm(names[i]) : key;
        keys.push(k); ckeys.push(compact(k)); specs.push(settlement ? '' : specific(k));
      }
    }
    const s = Number.isFinite(size) ? size : 0;
    return {
      // The record's line is its identity within its root.
      id: line, name, names, keys, ckeys, specs,
      kind, src: root, lon, lat,
      area: typeof index.areas[areaIndex] === 'string' ? index.areas[areaIndex] : '',
      where: index.__where[areaIndex] || '',
      s,
      cosLat: Math.cos(lat * Math.PI / 180),
      // The shard's store of distance terms, and this record's place in it.
      near: near || null, at: at || 0,
      seen: null
    };
  }

  function readShard(root, index, key) {
    const state = rootState(root);
    if (state.shards.has(key)) return state.shards.get(key);
    const pending = readJSON(root, 'n/' + key + '.json').then((lines) => {
      if (!Array.isArray(lines)) throw new Error(root + 'n/' + key + '.json: not a list of records');
      const records = [];
      const near = { lon: NaN, lat: NaN, terms: new Float64Array(lines.length) };
      for (const line of lines) {
        const record = parseRecord(line, index, root, near, records.length);
        if (record) records.push(record);
      }
      return records;
    });
    state.shards.set(key, pending);
    pending.catch(() => { if (state.shards.get(key) === pending) state.shards.delete(key); });
    return pending;
  }

  // The shard a compact query selects: two characters, longer while the shard is split.
  function shardKey(cq, shards) {
    if (typeof cq !== 'string' || cq.length < 2 || !shards) return null;
    let key = cq.slice(0, 2);
    let entry = shards[key];
    if (!entry) return null;
    while (Array.isArray(entry) && entry[2] === true && cq.length > key.length) {
      key = cq.slice(0, key.length + 1);
      entry = shards[key];
      if (!entry) return null;
    }
    return key;
  }

  /** The credit lines of the heritage names' sources, in English as their licences give them. */
  async function heritageCredits() {
    try {
      const index = await readIndex('heritage/');
      return Array.isArray(index.attribution) ? index.attribution.filter((line) => typeof line === 'string') : [];
    } catch (e) { return []; }
  }

  Object.assign(CVSearch, { heritageCredits });
  Object.assign(parts, {
    LARGE, MAX_NAME, PREFERRED, ROOTS, SETTLEMENTS, US_STATES, WATERCOURSES, compactKey: compact, kindKey,
    normName: norm, readIndex, readJSON, readShard, rootState, roots, sameRecord, shardKey, specific, tr,
  });
})();
