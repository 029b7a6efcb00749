// The six language packs (and the companion tables merged into them) must hold
// the same keys in the same groups and order, with the same placeholders and
// the plural forms each language's rules use.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { loadPage, webRoot } from '../page-env.js';

const LANGUAGES = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];
const COMPANIONS = ['companion-i18n', 'companion-detail-i18n', 'search-i18n', 'engagement-i18n', 'print-title-i18n']
  .map((name) => `i18n/${name}.js`)
  .filter((file) => existsSync(webRoot + file));

const packFiles = LANGUAGES.map((tag) => `i18n/${tag}.js`);
const packsOnly = loadPage(packFiles).CV_I18N;
const merged = loadPage([...packFiles, ...COMPANIONS, 'i18n/i18n.js']).CVI18n.catalogues;

const placeholders = (text) => [...text.matchAll(/\{([\p{L}\p{N}_]+)\}/gu)].map((m) => m[1]).sort();
const texts = (value) => (typeof value === 'string' ? [value] : Object.values(value));
const markup = (text) => [...text.matchAll(/<\/?([a-z]+)\b/g)].map((m) => m[0]).sort();

/** Plural forms a language needs: the categories its rules give to whole counts up to 1,000. */
function neededForms(tag) {
  const rules = new Intl.PluralRules(tag);
  const forms = new Set();
  for (let n = 0; n <= 1000; n++) forms.add(rules.select(n));
  return forms;
}

/** The group marker ("// -- ...") above each key, read from the pack's source text. */
function groupsOf(tag) {
  const source = readFileSync(`${webRoot}i18n/${tag}.js`, 'utf8');
  const keys = Object.keys(packsOnly[tag].strings);
  const groups = {};
  const markers = [];
  let group = null;
  let next = 0;
  for (const m of source.matchAll(/^\s*\/\/ -- (.*)$|^\s*("(?:\\.|[^"\\])*")\s*:/gm)) {
    if (m[1] !== undefined) { group = m[1].trim(); markers.push(group); continue; }
    if (next < keys.length && JSON.parse(m[2]) === keys[next]) groups[keys[next++]] = group;
  }
  return { groups, markers, found: next, total: keys.length };
}

test('every pack registers its record with the language’s own name', () => {
  const names = { 'en-GB': 'English', cy: 'Cymraeg', fr: 'Français', de: 'Deutsch', nl: 'Nederlands', es: 'Español' };
  for (const tag of LANGUAGES) {
    assert.equal(packsOnly[tag]?.meta?.name, names[tag], tag);
    assert.equal(typeof packsOnly[tag].strings, 'object', tag);
  }
  assert.equal(packsOnly['en-GB'].meta.review, 'source');
});

test('the packs hold the same keys in the same order under the same group markers', () => {
  const source = Object.keys(packsOnly['en-GB'].strings);
  const sourceGroups = groupsOf('en-GB');
  assert.equal(sourceGroups.found, sourceGroups.total, 'every en-GB key is found in its source text');
  for (const tag of LANGUAGES.slice(1)) {
    const keys = Object.keys(packsOnly[tag].strings);
    const missing = source.filter((k) => !keys.includes(k));
    const extra = keys.filter((k) => !source.includes(k));
    assert.deepEqual({ missing, extra }, { missing: [], extra: [] }, `${tag}: keys differ from en-GB`);
    assert.deepEqual(keys, source, `${tag}: keys are in a different order from en-GB`);
    const { groups, markers } = groupsOf(tag);
    assert.deepEqual(markers, sourceGroups.markers, `${tag}: group markers differ from en-GB`);
    const moved = source.filter((k) => groups[k] !== sourceGroups.groups[k]);
    assert.deepEqual(moved, [], `${tag}: keys under a different group marker`);
  }
});

test('every text keeps the placeholders and markup of British English, plurals carry the needed forms', () => {
  const problems = [];
  const english = merged['en-GB'].strings;
  for (const tag of LANGUAGES) {
    const strings = merged[tag].strings;
    const allowed = new Set(new Intl.PluralRules(tag).resolvedOptions().pluralCategories);
    const needed = neededForms(tag);
    const extra = Object.keys(strings).filter((k) => !(k in english));
    if (extra.length) problems.push(`${tag}: keys British English lacks: ${extra.join(', ')}`);
    for (const [key, value] of Object.entries(english)) {
      if (!(key in strings)) { problems.push(`${tag}: missing ${key}`); continue; }
      const own = strings[key];
      const want = texts(value).map(placeholders)[0];
      if (typeof value !== typeof own) { problems.push(`${tag}: ${key} is ${typeof own}, British English ${typeof value}`); continue; }
      if (own === null || (typeof own !== 'string' && typeof own !== 'object')) { problems.push(`${tag}: ${key} has no text`); continue; }
      for (const text of texts(own)) {
        if (typeof text !== 'string') { problems.push(`${tag}: ${key} holds a non-text form`); continue; }
        if (placeholders(text).join() !== want.join()) problems.push(`${tag}: ${key} placeholders {${placeholders(text)}} ≠ {${want}}`);
        if (markup(text).join() !== markup(texts(value)[0]).join()) problems.push(`${tag}: ${key} markup differs`);
      }
      if (typeof own === 'object') {
        const forms = Object.keys(own);
        const unknown = forms.filter((f) => !allowed.has(f));
        const lacking = [...needed].filter((f) => !forms.includes(f));
        if (unknown.length) problems.push(`${tag}: ${key} has forms ${unknown} this language does not use`);
        if (lacking.length) problems.push(`${tag}: ${key} lacks the plural forms ${lacking}`);
      }
    }
  }
  assert.deepEqual(problems, []);
});

test('a British English plural record holds exactly one and other', () => {
  const odd = Object.entries(merged['en-GB'].strings)
    .filter(([, v]) => typeof v === 'object' && Object.keys(v).sort().join() !== 'one,other')
    .map(([k]) => k);
  assert.deepEqual(odd, []);
});
