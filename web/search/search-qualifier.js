// The offline place index of the search, part 3 of 3: the place search of the search box,
// a name alone or a name with a county, country or US state after it. Part of the `search`
// module; it reads the name search of search-rank.js from the module's parts.
(() => {
  'use strict';

  const { parts } = window.CVUtil.module('CVSearch');
  if (!parts.nameSearch) return;
  const { LARGE, SETTLEMENTS, US_STATES, compactKey: compact, km, nameSearch, normName: norm, sameRecord } = parts;

  // ---------------------------------------------------------------- place search with qualifiers

  function qualifierRadius(kind) {
    const id = kind.id;
    if (id === 'city' || id === 'gcity') return 25;
    if (id === 'town' || id === 'gtown') return 12;
    if (SETTLEMENTS.has(id)) return 6;
    return 5;
  }
  function fitRadius(record) {
    if (Number(record.kind.fit) === 1 || LARGE.has(record.kind.id)) {
      return Math.min(60, 0.3 * Math.pow(2, Math.min(record.s, 8)) + 5);
    }
    return qualifierRadius(record.kind);
  }

  function splitsOf(text) {
    const splits = [];
    const comma = text.lastIndexOf(',');
    if (comma > 0) splits.push([text.slice(0, comma), norm(text.slice(comma + 1))]);
    const words = norm(text).split(' ').filter(Boolean);
    const n = words.length;
    for (let k = 1; k <= 3 && k < n; k++) splits.push([words.slice(0, n - k).join(' '), words.slice(n - k).join(' ')]);
    for (let k = 1; k <= 2 && k < n; k++) splits.push([words.slice(k).join(' '), words.slice(0, k).join(' ')]);
    return splits;
  }

  // The usual short forms of county names ("Boston, Lincs").
  const COUNTY_SHORT = {
    beds: 'bedfordshire', berks: 'berkshire', bucks: 'buckinghamshire', cambs: 'cambridgeshire',
    ches: 'cheshire', derbys: 'derbyshire', glos: 'gloucestershire', hants: 'hampshire', herefs: 'herefordshire',
    herts: 'hertfordshire', lancs: 'lancashire', leics: 'leicestershire', lincs: 'lincolnshire',
    northants: 'northamptonshire', northumb: 'northumberland', notts: 'nottinghamshire', oxon: 'oxfordshire',
    salop: 'shropshire', shrops: 'shropshire', som: 'somerset', staffs: 'staffordshire', warks: 'warwickshire',
    wilts: 'wiltshire', worcs: 'worcestershire', yorks: 'yorkshire', pembs: 'pembrokeshire', carms: 'carmarthenshire'
  };

  // The qualifier's words as typed, and with a US state or county short form written out.
  function expandQualifier(words) {
    const expanded = words.map((w) => COUNTY_SHORT[w] || w);
    const last = words[words.length - 1];
    const country = ['usa', 'us', 'america'].includes(last);
    if (words.length === 1 && US_STATES[last]) expanded[0] = US_STATES[last];
    else if (country && words.length > 1) {
      for (let i = 0; i < words.length - 1; i++) if (US_STATES[words[i]]) expanded[i] = US_STATES[words[i]];
    }
    if (last === 'us' || last === 'america') expanded[expanded.length - 1] = 'usa';
    return expanded.join(' ').split(' ');
  }

  const startsSomeWord = (where, word) => (' ' + where).includes(' ' + word);
  const byScore = (a, b) => (a.fuzzy - b.fuzzy) || (b.score - a.score);

  /**
   * The place search of the search box: { results, fuzzy } where results are
   * name-search results (best first, at most 8).
   */
  async function placeResults(text, centre, options = {}) {
    const base = await nameSearch(text, centre, 8, options);
    // Words found scattered through a long name ("Paris, Wales" in "... Parish ... Wales")
    // answer a text with a comma only when no place fits its qualifier, and then as a guess.
    const scattered = text.includes(',') && base.results.every((r) => r.fuzzy || r.level < 2);
    if (!scattered && base.results.some((r) => !r.fuzzy)) return { results: base.results, fuzzy: false };
    // A whole name typed with errors answers, unless a place plus a qualifier matches
    // exactly ("Portland OR" is Portland in Oregon, not "Portland Port").
    const wholes = base.results.filter((r) => r.fuzzy && r.whole);

    const words = norm(text).split(' ').filter(Boolean);
    let remembered = null;
    if (text.length <= 80 && words.length <= 8) {
      for (const [placeText, qualifier] of splitsOf(text)) {
        if (!qualifier || compact(norm(placeText)).length < 2) continue;
        let places;
        try {
          places = (await nameSearch(placeText, centre, 200, Object.assign({}, options, { fuzzy: options.fuzzy }))).results;
        } catch (error) {
          continue;
        }
        if (!places.length) continue;
        const typed = qualifier.split(' ').filter(Boolean);
        const expanded = expandQualifier(typed);
        const passes = (r, list) => list.every((w) => startsSomeWord(r.record.where, w));
        let kept = places.filter((r) => passes(r, typed) || passes(r, expanded));
        if (expanded.join(' ') !== typed.join(' ')) {
          const strict = places.filter((r) => passes(r, expanded));
          if (strict.length) kept = strict;
        }
        // Otherwise a place passes only when it lies inside a place named exactly by the
        // qualifier (a town's suburb, an island's village), never merely near a namesake.
        if (compact(qualifier).length >= 3) {
          let anchors;
          try {
            anchors = (await nameSearch(qualifier, centre, 6, Object.assign({}, options, { fuzzy: false, errors: null }))).results
              .filter((a) => a.level === 3);
          } catch (error) {
            anchors = [];
          }
          for (const r of places) {
            if (kept.includes(r)) continue;
            const near = anchors.some((a) => !sameRecord(a.record, r.record) &&
              km([a.record.lon, a.record.lat], [r.record.lon, r.record.lat]) <= fitRadius(a.record));
            if (near) kept.push(Object.assign({}, r, { score: r.score + 6 }));
          }
        }
        if (!kept.length) continue;
        kept.sort(byScore);
        if (kept.some((r) => !r.fuzzy && r.level >= 2)) return { results: kept.slice(0, 8), fuzzy: false };
        if (!remembered) remembered = kept.slice(0, 8);
      }
    }
    if (wholes.length) return { results: wholes, fuzzy: true };
    // Only words found inside longer names ("Paris" in "Parish"): a guess, offered as one.
    if (remembered) return { results: remembered, fuzzy: remembered.every((r) => r.fuzzy || r.level < 2) };
    return { results: base.results.map((r) => (scattered ? Object.assign({}, r, { fuzzy: true }) : r)), fuzzy: base.results.length > 0 };
  }

  Object.assign(parts, { placeResults });
})();
