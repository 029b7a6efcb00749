// The search box's pure helpers: the bold match in a title, distances, icons,
// the merge of online results and the stored recent searches. The search box
// files share them on the search module's parts.
(() => {
  'use strict';
  const { record: S, parts } = window.CVUtil.module('CVSearch');

  const norm = (text) => (typeof S.norm === 'function' ? S.norm(String(text || '')) : String(text || '').toLowerCase().trim());
  const compact = (text) => norm(text).replace(/ /g, '');

  // ---------------------------------------------------------------- bold match

  const APOSTROPHES = new Set(["'", '’', '‘', '`', '´', 'ʼ']);
  const MARK = /^\p{M}$/u;

  /** [start, end) of the matched part of a title in UTF-16 positions, or null. */
  function boldRange(title, query) {
    const q = norm(query);
    if (!q || typeof title !== 'string') return null;
    let flat = '';
    const from = [], to = [];
    let pos = 0;
    for (const ch of title) {
      const next = pos + ch.length;
      let n = norm(ch);
      if (!n && !APOSTROPHES.has(ch) && !MARK.test(ch)) n = ' ';
      for (const c of n) {
        if (c === ' ' && (!flat || flat.endsWith(' '))) continue;
        flat += c;
        from.push(pos);
        to.push(next);
      }
      pos = next;
    }
    let at = -1;
    for (let i = flat.indexOf(q); i >= 0; i = flat.indexOf(q, i + 1)) {
      if (i === 0 || flat[i - 1] === ' ') { at = i; break; }
    }
    if (at < 0) return null;
    let end = to[at + q.length - 1];
    while (end < title.length && MARK.test(title[end])) end++;
    return [from[at], end];
  }

  // ---------------------------------------------------------------- distances

  const thousands = new Intl.NumberFormat('en-GB', { maximumFractionDigits: 0 });

  /** The distance of a result from the map centre, as the list shows it. */
  function distanceText(km) {
    if (!Number.isFinite(km) || km < 0) return '';
    if (km < 1) return `${10 * Math.round(100 * km)} m`;
    if (km < 10) return `${km.toFixed(1)} km`;
    return `${thousands.format(Math.round(km))} km`;
  }

  function hasPosition(item) {
    return !!item && Number.isFinite(item.lat) && Number.isFinite(item.lon);
  }

  // ---------------------------------------------------------------- icons

  // Line drawings on a 24-unit square; the style sheet gives the stroke.
  const ICONS = {
    recent: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18', 'M12 7v5l3.5 2'],
    postcode: ['M3 6h18v12H3z', 'M3 7l9 6l9-6'],
    grid: ['M4 4h16v16H4z', 'M9.3 4v16', 'M14.7 4v16', 'M4 9.3h16', 'M4 14.7h16'],
    coords: ['M12 3v4', 'M12 17v4', 'M3 12h4', 'M17 12h4', 'M12 7a5 5 0 1 0 0 10a5 5 0 1 0 0-10'],
    notice: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18', 'M12 7.5v6', 'M12 16.5v.5'],
    find: ['M12 3l2.6 5.6l6.1.7l-4.5 4.2l1.2 6L12 16.5l-5.4 3l1.2-6l-4.5-4.2l6.1-.7z'],
    online: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18', 'M3 12h18', 'M12 3c-3 3.5-3 14.5 0 18', 'M12 3c3 3.5 3 14.5 0 18'],
    link: ['M10 14a4.5 4.5 0 0 0 6.4 0l3-3a4.5 4.5 0 0 0-6.4-6.4l-1.2 1.2', 'M14 10a4.5 4.5 0 0 0-6.4 0l-3 3a4.5 4.5 0 0 0 6.4 6.4l1.2-1.2'],
    hillfort: ['M2 18c3-7 17-7 20 0', 'M6 18c2-4 10-4 12 0', 'M2 18h20'],
    stones: ['M5 19V9.5h3V19', 'M10.5 19V7h3v12', 'M16 19V9.5h3V19', 'M3 19h18'],
    castle: ['M4 20V8h3v3h3V8h4v3h3V8h3v12z', 'M10 20v-4a2 2 0 0 1 4 0v4'],
    heritage: ['M3 9l9-5l9 5z', 'M5 9v8', 'M9.7 9v8', 'M14.3 9v8', 'M19 9v8', 'M3 19h18'],
    town: ['M3 20V10l5-4l5 4v10', 'M13 20V8h8v12', 'M3 20h18', 'M7 14h2', 'M16 12h2', 'M16 16h2'],
    hill: ['M2 19l6.5-10l4 5.5l3-4L22 19z'],
    water: ['M3 9c3-2.5 6 2.5 9 0s6 2.5 9 0', 'M3 14c3-2.5 6 2.5 9 0s6 2.5 9 0', 'M3 19c3-2.5 6 2.5 9 0s6 2.5 9 0'],
    wood: ['M12 3l-6 9h3.5L5 18h14l-4.5-6H18z', 'M12 18v3'],
    clear: ['M6 6l12 12', 'M18 6L6 18'],
    paste: ['M8 5H6v16h12V5h-2', 'M9 3h6v4H9z', 'M9 12h6', 'M9 16h4'],
    place: ['M12 21s-6.5-6-6.5-11a6.5 6.5 0 0 1 13 0c0 5-6.5 11-6.5 11z', 'M12 7.5a2.5 2.5 0 1 0 0 5a2.5 2.5 0 1 0 0-5']
  };

  const has = (kind, words) => words.some((w) => kind.includes(w));

  /** The icon name for a result item (the first matching rule wins). */
  function iconFor(item, recent) {
    if (recent) return 'recent';
    const type = item && item.type;
    const kind = String((item && item.kind) || '').toLowerCase();
    if (['postcode', 'grid', 'coords', 'notice', 'find', 'online'].includes(type)) return type;
    if (type === 'link' || type === 'resolve') return 'link';
    if (type === 'heritage') {
      if (kind === 'hillfort' || kind === 'earthwork') return 'hillfort';
      if (kind === 'stones' || kind === 'barrow') return 'stones';
      if (kind === 'castle') return 'castle';
      return 'heritage';
    }
    if (type === 'place') {
      if (has(kind, ['city', 'town', 'village', 'suburb', 'hamlet', 'settlement'])) return 'town';
      if (has(kind, ['ancient', 'ruin', 'historic', 'fort', 'npark'])) return kind === 'fort' ? 'hillfort' : 'heritage';
      if (kind === 'castle') return 'castle';
      if (has(kind, ['hill', 'range', 'plateau', 'landform', 'headland', 'valley', 'island'])) return 'hill';
      if (has(kind, ['river', 'stream', 'canal', 'lake', 'bay', 'tidal', 'estuary', 'sea', 'channel', 'waterfall', 'water'])) return 'water';
      if (has(kind, ['wood', 'forest', 'openland', 'wetland', 'green', 'beach'])) return 'wood';
    }
    return 'place';
  }

  /** The tint of an icon: online blue, finds and recents green, the rest amber. */
  function tintOf(icon) {
    if (icon === 'online') return 'blue';
    return icon === 'find' || icon === 'recent' ? 'green' : 'amber';
  }

  // Icons are drawn as cached image addresses rather than inline drawings: the list is
  // rebuilt on every key press, and an image the web view has already decoded costs
  // far less to paint than a fresh drawing per option.
  const COLOURS = { amber: '#c27a12', green: '#2f7d4a', blue: '#2b64b5', grey: '#555b60' };
  const drawn = new Map();
  function iconAddress(name, tint) {
    const key = `${name}/${tint}`;
    if (!drawn.has(key)) {
      const paths = (ICONS[name] || ICONS.place).map((d) => `<path d="${d}"/>`).join('');
      const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="${COLOURS[tint]}" `
        + `stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">${paths}</svg>`;
      drawn.set(key, `url("data:image/svg+xml,${encodeURIComponent(svg)}")`);
    }
    return drawn.get(key);
  }

  /** An icon element; `tint` defaults to the icon's own (grey for the box's buttons). */
  function iconElement(name, tint) {
    const span = document.createElement('span');
    span.setAttribute('aria-hidden', 'true');
    const colour = tint || tintOf(name);
    span.className = `srch-icon srch-${colour}`;
    span.style.backgroundImage = iconAddress(name, colour);
    return span;
  }

  // ---------------------------------------------------------------- online merge

  /** Local items followed or led by the online items they lack. */
  function merge(local, online) {
    local = Array.isArray(local) ? local : [];
    online = Array.isArray(online) ? online : [];
    const weak = !local.length || local.every((i) => i && i.fuzzy);
    const kept = weak ? local : local.slice(0, 6);
    const km = typeof S.km === 'function' ? S.km : null;
    const fresh = online.filter((o) => !kept.some((l) => norm(l.title) === norm(o.title)
      && hasPosition(l) && hasPosition(o) && km && km([l.lon, l.lat], [o.lon, o.lat]) <= 2));
    if (!fresh.length) return local;
    return weak ? [...fresh, ...local].slice(0, 8) : [...kept, ...fresh].slice(0, 9);
  }

  // ---------------------------------------------------------------- recent searches

  const RECENT_KEY = 'cv.searchRecent';
  const RECENT_MAX = 10;

  /** The stored recent searches; unreadable content reads as none. */
  function readRecents() {
    try {
      const list = JSON.parse(localStorage.getItem(RECENT_KEY) || '[]');
      return Array.isArray(list) ? list.filter((e) => e && typeof e === 'object' && Number.isFinite(e.lat)) : [];
    } catch (e) {
      return [];
    }
  }

  const round5 = (x) => Math.round(x * 1e5) / 1e5;

  /** The stored form of a picked item. */
  function recentEntry(item) {
    return {
      title: item.title || '',
      sub: String(item.sub || '').replace(/ · from .+ link$/, ''),
      lon: round5(item.lon),
      lat: round5(item.lat),
      zoom: item.zoom,
      type: item.type === 'resolve' ? 'link' : item.type,
      kind: item.kind,
      kindKey: item.kindKey,
      areaLabel: item.areaLabel,
      description: item.description,
      short: item.short,
      value: item.value
    };
  }

  /** Puts a picked item at the head of the recent searches. Storage failures are ignored. */
  function saveRecent(item) {
    if (!item || item.type === 'notice' || !Number.isFinite(item.lat)) return;
    const entry = recentEntry(item);
    const list = readRecents().filter((e) => !(e.title === entry.title
      && Math.abs(e.lat - entry.lat) <= 0.001 && Math.abs(e.lon - entry.lon) <= 0.001));
    list.unshift(entry);
    try { localStorage.setItem(RECENT_KEY, JSON.stringify(list.slice(0, RECENT_MAX))); } catch (e) { /* full or blocked */ }
  }

  function clearRecents() {
    try { localStorage.removeItem(RECENT_KEY); } catch (e) { /* blocked */ }
  }

  // ---------------------------------------------------------------- incoming text

  const MAX_TEXT = 2000;

  /** The search text an incoming address or text stands for. */
  function incomingText(text) {
    let s = typeof text === 'string' ? text.trim() : '';
    if (/^corvanemaps:/i.test(s)) {
      const query = s.indexOf('?') >= 0 ? s.slice(s.indexOf('?') + 1).split('#')[0] : '';
      const params = new URLSearchParams(query);
      s = (params.get('q') || params.get('text') || '').trim();
    }
    return s.slice(0, MAX_TEXT);
  }

  /** The text the page's own address asks to search for at start-up, or ''. */
  function startupText(loc) {
    const params = new URLSearchParams(loc.search || '');
    const hasPoint = params.has('lat') && params.has('lon');
    if (!params.has('q') && !hasPoint) return '';
    if (/^\/at(\/|$)/.test(loc.pathname || '')) return loc.href;
    if (params.has('q')) return params.get('q');
    return `${params.get('lat')}, ${params.get('lon')}`;
  }

  Object.assign(parts, {
    norm, compact, boldRange, distanceText, hasPosition, iconFor, tintOf, iconElement, merge,
    readRecents, saveRecent, clearRecents, recentEntry, incomingText, startupText, MAX_TEXT
  });
})();
