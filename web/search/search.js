// The search: suggestions for the search box from positions, postcodes, the user's
// finds, the offline place index, addresses and shared map links, plus the online
// place search and short-link look-ups through the service API (CVApi).
// Builds on search-index.js (same module) and calls the coordinate readers and
// CVLinks when they are present.
(() => {
  'use strict';

  const { record: S, parts } = window.CVUtil.module('CVSearch');
  if (!parts.nameSearch) return;
  const { nameSearch, placeResults, displayItem, readIndex, readJSON, prepareRecent, validCentre, US_STATES, tr } = parts;
  const norm = S.norm, shortName = S.shortName, km = S.km;
  const compact = (text) => norm(text).replace(/ /g, '');
  const LIMIT = 8;
  const validPoint = (lat, lon) => Number.isFinite(lat) && Number.isFinite(lon) && Math.abs(lat) <= 90 && Math.abs(lon) <= 180;

  function apiFailure(code) {
    const error = new Error(code === 'off' ? 'online search unavailable' : code);
    error.code = code;
    return error;
  }

  // ---------------------------------------------------------------- postcodes

  function parsePostcode(text) {
    if (typeof text !== 'string' || text.length > 40) return null;
    const s = text.toUpperCase().replace(/[^A-Z0-9 ]/g, ' ').replace(/ +/g, ' ').trim();
    let m = /^([A-Z]{1,2}\d[A-Z\d]?) ?(\d)([A-Z]{1,2})$/.exec(s);
    const areaOf = (outward) => /^[A-Z]+/.exec(outward)[0];
    if (m) {
      const sector = m[1] + ' ' + m[2];
      return { form: 'unit', area: areaOf(m[1]), outward: m[1], sector, unit: sector + m[3] };
    }
    m = /^([A-Z]{1,2}\d[A-Z\d]?) (\d)$/.exec(s);
    if (m) return { form: 'sector', area: areaOf(m[1]), outward: m[1], sector: m[1] + ' ' + m[2] };
    m = /^([A-Z]{1,2})\d[A-Z\d]{0,2}$/.exec(s);
    if (m) return { form: 'outward', area: m[1], outward: s };
    return null;
  }

  const postcodeFiles = new Map();

  // The districts and sectors of one postcode area, or null when the index has no such area.
  async function postcodeArea(area) {
    const index = await readIndex('places/');
    const key = area.toLowerCase();
    if (!index.postcodes || !Object.prototype.hasOwnProperty.call(index.postcodes, key)) return null;
    if (postcodeFiles.has(key)) return postcodeFiles.get(key);
    const raw = await readJSON('places/', 'pc/' + key + '.json');
    if (!raw || typeof raw !== 'object' || !Array.isArray(raw.d) || !Array.isArray(raw.s)) {
      throw new Error('places/pc/' + key + '.json: not a postcode file');
    }
    const read = (lines) => {
      const map = new Map();
      for (const line of lines) {
        if (typeof line !== 'string') continue;
        const [code, lon, lat, ...label] = line.split('|');
        const entry = { code, lon: parseInt(lon, 36) / 10000, lat: parseInt(lat, 36) / 10000, label: label.join('|') };
        if (code && validPoint(entry.lat, entry.lon)) map.set(code, entry);
      }
      return map;
    };
    const parsed = { d: read(raw.d), s: read(raw.s) };
    postcodeFiles.set(key, parsed);
    return parsed;
  }

  function naturalCompare(a, b) {
    const pa = a.match(/\d+|\D+/g) || [], pb = b.match(/\d+|\D+/g) || [];
    for (let i = 0; i < Math.min(pa.length, pb.length); i++) {
      if (pa[i] === pb[i]) continue;
      const na = /^\d/.test(pa[i]), nb = /^\d/.test(pb[i]);
      if (na && nb) return Number(pa[i]) - Number(pb[i]);
      return pa[i] < pb[i] ? -1 : 1;
    }
    return pa.length - pb.length;
  }

  function postcodeItem(entry, line, zoom, extra) {
    const label = entry.label || '';
    const firstPart = label.split(', ')[0].split(' / ')[0];
    return Object.assign({
      type: 'postcode', title: entry.code, value: entry.code,
      short: shortName(firstPart || entry.code),
      sub: [line, label].filter(Boolean).join(' · '),
      lon: entry.lon, lat: entry.lat, zoom, kind: 'postcode'
    }, extra);
  }
  const districtItem = (e) => postcodeItem(e, tr('search.district'), 13);
  const sectorItem = (e) => postcodeItem(e, tr('search.sector'), 15);

  // Items for a parsed postcode; rejects when the postcode file cannot be read.
  async function lookupPostcode(pc) {
    if (!pc || !pc.area) return [];
    const file = await postcodeArea(pc.area);
    if (!file) return [];
    const items = [];
    if (pc.form === 'unit') {
      const sector = file.s.get(pc.sector), district = file.d.get(pc.outward);
      if (sector) {
        items.push(postcodeItem(sector, tr('search.unitSector', { unit: pc.unit }), 15,
          { title: tr('search.near', { code: sector.code }), value: pc.unit, centreOf: 'sector' }));
        if (district) items.push(districtItem(district));
      } else if (district) {
        items.push(postcodeItem(district, tr('search.unitDistrict', { unit: pc.unit }), 13,
          { title: tr('search.near', { code: district.code }), value: pc.unit, centreOf: 'district' }));
      }
    } else if (pc.form === 'sector') {
      const sector = file.s.get(pc.sector), district = file.d.get(pc.outward);
      if (sector) items.push(sectorItem(sector));
      if (district) items.push(districtItem(district));
    } else {
      const text = pc.outward;
      const exact = file.d.get(text);
      if (exact) items.push(districtItem(exact));
      if (/\d$/.test(text)) {
        const sector = file.s.get(text.slice(0, -1) + ' ' + text.slice(-1));
        if (sector) items.push(sectorItem(sector));
      }
      const others = [...file.d.keys()].filter((code) => code !== text && code.startsWith(text))
        .sort((a, b) => (a.length - b.length) || naturalCompare(a, b));
      for (const code of others) {
        if (items.length >= LIMIT) break;
        items.push(districtItem(file.d.get(code)));
      }
    }
    return items.slice(0, LIMIT);
  }

  // ---------------------------------------------------------------- finds

  const findDate = (t) => {
    try {
      return new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' }).format(new Date(t));
    } catch (e) {
      return '';
    }
  };

  function findItems(text, centre, finds) {
    const q = norm(text);
    if (q.replace(/ /g, '').length < 2 || !Array.isArray(finds)) return [];
    const words = [...new Set(q.split(' '))];
    const ranked = [];
    for (const find of finds) {
      if (!find || !validPoint(find.lat, find.lon)) continue;
      const title = norm(find.title || '');
      const spaced = ' ' + title;
      const score = title.startsWith(q) ? 2 : words.every((w) => spaced.includes(' ' + w)) ? 1 : 0;
      if (!score) continue;
      const rank = 10 * score - (validCentre(centre) ? Math.log10(1 + km(centre, [find.lon, find.lat])) : 0);
      ranked.push({ find, rank });
    }
    ranked.sort((a, b) => b.rank - a.rank);
    return ranked.slice(0, 3).map(({ find }) => {
      const title = typeof find.title === 'string' && find.title ? find.title : tr('search.find');
      return {
        type: 'find', title, value: title, short: shortName(title), id: find.id,
        sub: [tr('search.yourFind'), findDate(find.t)].filter(Boolean).join(' · '),
        lon: find.lon, lat: find.lat, zoom: 17, kind: 'find'
      };
    });
  }

  // ---------------------------------------------------------------- addresses

  const UNIT_IN_TEXT = /(?:^|[^A-Za-z0-9])([A-Za-z]{1,2}\d[A-Za-z\d]?) *(\d[A-Za-z]{2})(?![A-Za-z0-9])/;
  const STATE_NAMES = new Set(Object.values(US_STATES));

  async function addressItem(text, centre, options) {
    const words = text.trim().split(/\s+/);
    const unit = words.length > 2 && text.length <= 400 ? UNIT_IN_TEXT.exec(text) : null;
    if (unit) {
      const pc = parsePostcode(unit[1] + ' ' + unit[2]);
      if (pc && pc.form === 'unit') {
        const [item] = await lookupPostcode(pc);
        if (item) return Object.assign(item, { sub: item.sub + ' · ' + tr('search.fromAddress'), fromAddress: true });
      }
      return null;
    }
    const parts = text.length <= 400 ? text.split(',') : [];
    if (parts.length < 2) return null;
    const last = /^([a-z]+(?: [a-z]+)*?)(?: (\d{5})(?: (\d{4}))?)?$/.exec(norm(parts[parts.length - 1]));
    if (!last) return null;
    const state = US_STATES[last[1]] || (STATE_NAMES.has(last[1]) ? last[1] : '');
    if (!state) return null;
    const town = parts[parts.length - 2];
    const { results } = await nameSearch(town, centre, 50, { fuzzy: false, recent: options.recent });
    const found = results.find((r) => !r.fuzzy && r.level === 3 && r.record.where.includes(state + ' usa'));
    if (!found) return null;
    const item = displayItem(found);
    item.sub += ' · ' + tr('search.townFromAddress');
    item.fromAddress = true;
    return item;
  }

  // ---------------------------------------------------------------- positions

  // Decimal pairs that read both ways: both readings, the one nearer the map centre first.
  const PAIR_NUMBER = '[-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)';
  const DECIMAL_PAIR = new RegExp('^(' + PAIR_NUMBER + ')(?:\\s*[,;]\\s*|\\s+)(' + PAIR_NUMBER + ')$');
  const DECIMAL_COMMAS = /^([-+]?\d{1,3}),(\d+)(?:\s*;\s*|\s+)([-+]?\d{1,3}),(\d+)$/;

  function bothWays(text, items, centre) {
    if (typeof S.coordItem !== 'function' || text.length > 200) return items;
    let s = text.trim().replace(/\s+/g, ' ').replace(/\u2212/g, '-');
    const commas = DECIMAL_COMMAS.exec(s);
    if (commas) s = `${commas[1]}.${commas[2]}, ${commas[3]}.${commas[4]}`;
    const m = DECIMAL_PAIR.exec(s);
    if (!m) return items;
    const x = Number(m[1]), y = Number(m[2]);
    if (x === y || !(Math.abs(x) <= 90 && Math.abs(y) <= 90)) return items;
    const at = items.findIndex((i) => i.type === 'coords' && i.lat === x && i.lon === y);
    if (at < 0) return items;
    const decimals = (t) => (t.includes('.') ? t.length - t.indexOf('.') - 1 : 0);
    const swapped = S.coordItem(y, x, Math.max(decimals(m[1]), decimals(m[2])), { key: 'search.lonLatAlt' });
    const pair = [items[at], swapped];
    if (validCentre(centre) && km(centre, [swapped.lon, swapped.lat]) < km(centre, [items[at].lon, items[at].lat])) pair.reverse();
    return [...items.slice(0, at), ...pair, ...items.slice(at + 1)];
  }

  // The coordinate readers, in their order; each reader is looked up when it is needed.
  async function positions(text, centre) {
    if (typeof S.readPositions === 'function') {
      const read = await S.readPositions(text, centre);
      return { items: bothWays(text, read.items || [], centre), error: !!read.error, matched: !!read.matched };
    }
    const items = [];
    let error = false;
    const coords = typeof S.parseCoords === 'function' ? S.parseCoords(text) : null;
    if (coords) items.push(coords);
    const pc = parsePostcode(text);
    if (pc) {
      try { items.push(...await lookupPostcode(pc)); } catch (e) { error = true; }
    }
    const grid = typeof S.parseGrid === 'function' ? S.parseGrid(text) : null;
    if (grid) items.push(grid);
    return { items: bothWays(text, items, centre), error, matched: !!(coords || pc || grid) };
  }

  // ---------------------------------------------------------------- links

  const SOURCE_NAMES = {
    google: 'Google Maps', 'google-earth': 'Google Earth', apple: 'Apple Maps', osm: 'OpenStreetMap',
    bing: 'Bing Maps', waze: 'Waze', what3words: 'what3words', geohack: 'Wikipedia', corvane: 'Corvane Maps'
  };

  function sourceName(source) {
    if (!source || source === 'geo') return tr('link.map');
    if (SOURCE_NAMES[source]) return SOURCE_NAMES[source];
    const links = window.CVLinks;
    if (links && typeof links.plusCodesHost === 'function' && links.plusCodesHost() && source === links.plusCodesHost()) {
      return 'Plus Codes';
    }
    return String(source).replace(/^www\./, '');
  }

  function coordBase(lat, lon) {
    if (typeof S.coordItem === 'function') return S.coordItem(lat, lon, 5);
    const text = `${Math.round(lat * 1e5) / 1e5}, ${Math.round(lon * 1e5) / 1e5}`;
    return { title: text, short: `${lat.toFixed(4)}, ${lon.toFixed(4)}` };
  }

  function linkItem(point, line) {
    const base = coordBase(point.lat, point.lon);
    const label = typeof point.label === 'string' && point.label ? point.label : '';
    const zoom = Number.isFinite(point.zoom)
      ? Math.min(18, Math.max(point.exact ? 15 : 10, point.zoom)) : (point.exact ? 16 : 14);
    const name = sourceName(point.source);
    const sub = line || tr(point.exact ? 'link.source' : 'link.view', { source: name }) + ' · ' + base.title;
    return {
      type: 'link', title: label || base.title, value: label || base.title,
      short: label ? shortName(label) : base.short, sub,
      lon: point.lon, lat: point.lat, zoom, kind: 'link', source: point.source || '', exact: !!point.exact
    };
  }

  function viewRadius(point) {
    if (!Number.isFinite(point.zoom)) return 3;
    return Math.min(300, Math.max(3, 60112.5 * Math.cos(point.lat * Math.PI / 180) / Math.pow(2, point.zoom)));
  }

  // The items a link intent stands for, with the error and did-you-mean of its searches.
  async function linkResult(intent, centre, options) {
    const name = sourceName(intent.source);
    if (intent.type === 'point') return { items: [linkItem(intent)], error: false, didYouMean: '' };
    if (intent.type === 'query') {
      const near = intent.near && validPoint(intent.near.lat, intent.near.lon) ? [intent.near.lon, intent.near.lat] : centre;
      const answer = await suggestText(intent.q, near, Object.assign({}, options, { noLinks: true }));
      const from = tr('link.from', { source: name });
      let items = answer.items.map((item) => {
        const copy = Object.assign({}, item, { sub: [item.sub, from].filter(Boolean).join(' · '), fromLink: name });
        if (Array.isArray(item.description)) copy.description = [...item.description, { key: 'link.from', params: { source: name } }];
        return copy;
      });
      if (intent.fallback) {
        const f = intent.fallback, radius = viewRadius(f);
        items = items.filter((i) => validPoint(i.lat, i.lon) && km([f.lon, f.lat], [i.lon, i.lat]) <= radius);
        if (!items.length) items = [linkItem(Object.assign({}, f, { label: intent.q, exact: false }))];
      }
      return { items, error: answer.error, didYouMean: answer.didYouMean };
    }
    if (intent.type === 'short' || intent.type === 'osm') {
      const label = intent.label || '';
      const items = [{
        type: 'resolve', intent,
        title: label || tr('link.source', { source: name }), value: label,
        short: shortName(label || name), kind: 'link',
        sub: intent.type === 'osm' ? tr('link.osm', { kind: intent.osm, id: intent.id }) : tr('link.short', { source: name })
      }];
      if (intent.fallback) items.push(linkItem(intent.fallback));
      if (label) {
        try {
          const answer = await suggestText(label, centre, Object.assign({}, options, { noLinks: true }));
          items.push(...answer.items.slice(0, 3));
        } catch (e) { /* the look-up item is the answer */ }
      }
      return { items, error: false, didYouMean: '' };
    }
    if (intent.type === 'w3w') {
      const links = window.CVLinks;
      const title = '///' + intent.words;
      return {
        items: [{
          type: 'notice', title, value: title, short: shortName(title), kind: 'link', sub: tr('link.w3w'),
          url: links && typeof links.what3wordsPage === 'function' ? links.what3wordsPage(intent.words) : ''
        }],
        error: false, didYouMean: ''
      };
    }
    return {
      items: [{
        type: 'notice', title: tr('link.none'), value: '', short: '', kind: 'link',
        sub: tr('link.noneSub', { source: name }), url: /^https?:/i.test(intent.url || '') ? intent.url : ''
      }],
      error: false, didYouMean: ''
    };
  }

  // A short link or an OpenStreetMap object, looked up through the service API.
  async function resolve(itemOrIntent, options = {}) {
    const intent = itemOrIntent && itemOrIntent.intent ? itemOrIntent.intent : itemOrIntent;
    const api = window.CVApi;
    if (!api || !api.on()) throw apiFailure('off');
    if (!intent || typeof intent !== 'object') return { items: [] };
    const signal = options.signal;
    const centre = validCentre(options.center) ? options.center : null;
    if (intent.type === 'osm') {
      const answer = await api.geocodeOsm(String(intent.osm || 'n')[0].toUpperCase(), intent.id, { signal });
      const hit = answer && Array.isArray(answer.results) ? answer.results[0] : null;
      if (!hit || !validPoint(hit.lat, hit.lon)) return { items: [] };
      return {
        items: [linkItem({ type: 'point', lat: hit.lat, lon: hit.lon, exact: true, source: 'osm',
          label: intent.label || (typeof hit.name === 'string' ? hit.name : ''),
          zoom: Number.isFinite(hit.zoom) ? hit.zoom : undefined })]
      };
    }
    if (typeof intent.url !== 'string' || !intent.url) return { items: [] };
    const answer = await api.resolve(intent.url, { signal });
    if (answer && validPoint(answer.lat, answer.lon)) {
      return {
        items: [linkItem({ type: 'point', lat: answer.lat, lon: answer.lon, exact: true, source: intent.source,
          label: intent.label || (typeof answer.name === 'string' ? answer.name : '') })]
      };
    }
    const links = window.CVLinks;
    if (answer && typeof answer.url === 'string' && links) {
      const next = links.parse(answer.url);
      if (next && next.type !== 'short' && next.type !== 'unsupported') {
        if (next.type === 'point' && !next.label && intent.label) next.label = intent.label;
        const result = await linkResult(next, centre, {});
        return { items: result.items.slice(0, LIMIT) };
      }
    }
    return { items: [] };
  }

  // ---------------------------------------------------------------- suggestions

  async function suggestText(input, centre, options = {}) {
    const text = typeof input === 'string' ? input.trim() : '';
    const answer = { items: [], error: false, didYouMean: '' };
    if (!text) return answer;
    const opts = Object.assign({}, options);
    opts.recent = Array.isArray(options.recent) ? options.recent.slice() : [];
    opts.__recent = options.__recent || prepareRecent(opts.recent);
    const errors = Array.isArray(options.errors) ? options.errors : [];
    opts.errors = errors;
    if (!validCentre(centre)) centre = null;

    if (!options.noLinks && window.CVLinks) {
      const link = window.CVLinks.parse(text);
      if (link) {
        const result = await linkResult(link, centre, opts);
        return { items: result.items.slice(0, LIMIT), error: !!result.error, didYouMean: result.didYouMean || '', link };
      }
    }

    const read = await positions(text, centre);
    answer.items = read.items;
    answer.error = read.error;

    const q = norm(text);
    if (!answer.items.length && /[a-z]/.test(q)) {
      const finds = findItems(text, centre, options.finds);
      let places = { results: [], fuzzy: false };
      try {
        places = await placeResults(text, centre, opts);
      } catch (error) {
        answer.error = true;
      }
      const display = places.results.map((r) => Object.assign(displayItem(r), places.fuzzy ? { fuzzy: true } : {}));
      if (places.fuzzy && display.length) answer.didYouMean = display[0].value;
      let address = null;
      if (!display.some((d) => !d.fuzzy && norm(d.value) === q)) {
        try {
          address = await addressItem(text, centre, opts);
        } catch (error) {
          errors.push(error);
        }
      }
      if (address) answer.didYouMean = '';
      const kept = address
        ? display.filter((d) => !(d.title === address.title && km([d.lon, d.lat], [address.lon, address.lat]) <= 1))
        : display;
      answer.items = [...(address ? [address] : []), ...finds, ...kept];
    }
    if (errors.length) answer.error = true;
    answer.items = answer.items.slice(0, LIMIT);
    // Northern Ireland's postcodes (BT) are not in this copy: say so rather than "No matches".
    const code = answer.items.length ? null : parsePostcode(text);
    if (code && code.area === 'BT') answer.notice = 'search2.noNorthernIreland';
    return answer;
  }

  async function suggest(text, centre, options) {
    try {
      return await suggestText(text, centre, options || {});
    } catch (error) {
      console.warn('search: suggestion failed', error);
      return { items: [], error: true, didYouMean: '' };
    }
  }

  // ---------------------------------------------------------------- online search

  const ONLINE_KINDS = ['city', 'town', 'village', 'hamlet', 'suburb', 'locality', 'house', 'street', 'county', 'state',
    'country', 'district', 'archaeological_site', 'castle', 'ruins', 'peak', 'hill', 'wood', 'forest', 'water', 'river',
    'park', 'monument', 'memorial', 'fort'];

  function onlineKindLabel(kind) {
    if (ONLINE_KINDS.includes(kind)) return tr('search.online.' + kind);
    const s = String(kind || '').replace(/_/g, ' ');
    return s ? s[0].toUpperCase() + s.slice(1) : '';
  }

  async function online(text, centre, options = {}) {
    if (typeof text !== 'string' || compact(text).length < 3) return [];
    const api = window.CVApi;
    if (!api) throw apiFailure('off');
    const where = validCentre(centre) ? { lat: centre[1], lon: centre[0] } : {};
    const answer = await api.geocode(text, Object.assign(where, { signal: options.signal }));
    const results = answer && Array.isArray(answer.results) ? answer.results : [];
    return results.filter((r) => r && validPoint(r.lat, r.lon)).map((r) => {
      const name = typeof r.name === 'string' ? r.name : String(r.name == null ? '' : r.name);
      const kind = typeof r.kind === 'string' ? r.kind : '';
      const item = {
        type: 'online', title: name, value: name, short: shortName(name),
        sub: [onlineKindLabel(kind), typeof r.area === 'string' ? r.area : ''].filter(Boolean).join(' · '),
        lon: r.lon, lat: r.lat, zoom: Number.isFinite(r.zoom) ? r.zoom : 15, kind: kind || 'online'
      };
      if (r.osm) item.osm = String(r.osm);
      return item;
    });
  }

  Object.assign(S, {
    suggest,
    parsePostcode,
    lookupPostcode,
    online,
    resolve,
    sourceName,
    reset() {
      if (window.CVApi && typeof window.CVApi.reset === 'function') window.CVApi.reset();
    }
  });
})();
