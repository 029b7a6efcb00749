// Every translation key the page uses must have a text in all six languages:
// the data-i18n* attributes of the markup, every t('...') call, every other
// key-shaped string of a namespace the packs know, and keys put together from
// a prefix at run time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { loadPage, runScript, webRoot } from '../page-env.js';

const LANGUAGES = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];

// The quoted words of a list a module declares (`const NAME = [...]` or `new Set([...])`).
function listIn(file, name) {
  const source = readFileSync(webRoot + file, 'utf8');
  const at = source.indexOf(`const ${name} =`);
  const body = source.slice(at, source.indexOf(']', at));
  return [...body.matchAll(/'([^']+)'/g)].map((m) => m[1]);
}

// The layer packs write their own `layers.` table in six languages and build names
// from pack and entry ids; tests/web/layers/layers-registry.test.js holds that table to
// every language, so its prefixes are left to it. The finds log's table names its prefix once
// (tests/web/finds/finds.test.js holds its rows to every language), and the information sheets' table
// names its prefixes too; the keys themselves are checked where used.
const OWN_TABLES = new Set(['layers.', 'layers.layerNames.', 'layers.national.', 'layers.licences.',
  'layers.countries.', 'finds.', 'rules.', 'history.', 'data.', 'foot.']);

// Keys built from a prefix at run time, and every ending the page can give them.
const DYNAMIC = {
  'kind.': listIn('search/search-index.js', 'PLACE_KIND_KEYS'),
  'search.online.': listIn('search/search.js', 'ONLINE_KINDS'),
  'pin.from.': listIn('pins/pins.js', 'DIRECTIONS'),
  'note.': ['national', 'hillshade', 'detail', 'slrm', 'svf', 'combined'],
  'demo.': ['maiden', 'caesars', 'hambledon', 'oldsarum', 'avebury', 'hod', 'danebury', 'cissbury', 'grimes',
    'wharram', 'savernake', 'serpent', 'newark', 'mesa', 'gergovie'],
  // The prefixes of modules' own tables: each row's key is held to all six languages here.
  'graphics.': ['title', 'lostTitle', 'window', 'browser', 'still'],
  'cover.': ['outsideNone'],
};

// Key-shaped strings in a known namespace that are no translation keys.
const NOT_KEYS = [
  /^cv\./, // storage keys
];

const KEY = /^[a-z][a-zA-Z0-9]*(?:\.[a-zA-Z0-9]+)+$/;
const PREFIX = /^[a-z][a-zA-Z0-9]*(?:\.[a-zA-Z0-9]+)*\.$/;
const MARKED = /\bdata-i18n(?:-[a-z-]+)?=["']([^"']+)["']/g;

/**
 * The string literals of a script, outside comments and regular expressions:
 * [{ text, joined, called }] where `joined` marks a template's head that is
 * followed by an expression (so it is only the start of a longer string) and
 * `called` a literal that is the first argument of a call to t().
 */
function stringsOf(source) {
  const out = [];
  let i = 0;
  let last = ''; // the last significant character of code, to tell a division from a regular expression
  const called = () => /(?:^|[^\w$])t\(\s*$/.test(source.slice(Math.max(0, i - 20), i));
  const readQuoted = (quote) => {
    let text = '';
    for (i++; i < source.length && source[i] !== quote; i++) {
      if (source[i] === '\\') { i++; text += source[i] === '\n' ? '' : source[i]; } else text += source[i];
    }
    i++;
    return text;
  };
  const readTemplate = () => {
    const start = called();
    let text = '';
    let head = true;
    for (i++; i < source.length && source[i] !== '`'; i++) {
      if (source[i] === '\\') { text += source[++i]; continue; }
      if (source[i] === '$' && source[i + 1] === '{') {
        out.push({ text, joined: head, called: head && start });
        head = false;
        text = '';
        i += 2;
        code('}');
        i--; // the loop steps past the closing brace
        continue;
      }
      text += source[i];
    }
    i++;
    out.push({ text, joined: false, called: head && start });
  };
  const skipRegex = () => {
    let inClass = false;
    for (i++; i < source.length; i++) {
      const c = source[i];
      if (c === '\\') { i++; continue; }
      if (c === '[') inClass = true;
      else if (c === ']') inClass = false;
      else if (c === '/' && !inClass) break;
    }
    i++;
    while (/[a-z]/.test(source[i] || '')) i++;
  };
  function code(end) {
    let depth = 0;
    while (i < source.length) {
      const c = source[i];
      if (end && c === end && depth === 0) { i++; last = ')'; return; }
      if (c === '{') depth++;
      if (c === '}') depth--;
      if (c === '/' && source[i + 1] === '/') { while (i < source.length && source[i] !== '\n') i++; continue; }
      if (c === '/' && source[i + 1] === '*') { i = source.indexOf('*/', i + 2) + 2 || source.length; continue; }
      if (c === '"' || c === "'") { const call = called(); out.push({ text: readQuoted(c), joined: false, called: call }); last = '"'; continue; }
      if (c === '`') { readTemplate(); last = '"'; continue; }
      if (c === '/') {
        const word = /(?:return|typeof|case|of|in|void|throw|else|delete)\s*$/.test(source.slice(Math.max(0, i - 8), i));
        if (!last || '(,=:[!&|?{};+-*%<>~^'.includes(last) || word) { skipRegex(); last = '"'; continue; }
      }
      if (!/\s/.test(c)) last = c;
      i++;
    }
  }
  code(null);
  return out;
}

/** Page scripts that use texts: everything under web/ but the renderer, generated data and the text tables. */
function pageScripts(dir = '') {
  const files = [];
  for (const entry of readdirSync(webRoot + dir, { withFileTypes: true })) {
    const path = dir + entry.name;
    if (entry.isDirectory()) {
      if (!['vendor', 'coverage/data'].includes(path)) files.push(...pageScripts(`${path}/`));
    } else if (path.endsWith('.js') && !/^i18n\/(?!i18n\.js$)/.test(path)) {
      files.push(path);
    }
  }
  return files;
}

/**
 * Keys used by the page: { key: [where] }, and the run-time prefixes the DYNAMIC
 * table lacks. `namespaces` are the first segments of the keys the packs hold.
 */
function usedKeys(namespaces) {
  const used = {};
  const unlisted = [];
  const use = (key, where) => { (used[key] = used[key] || new Set()).add(where); };
  const markup = (text, where) => { for (const m of text.matchAll(MARKED)) use(m[1], where); };
  markup(readFileSync(`${webRoot}index.html`, 'utf8'), 'index.html');
  for (const file of pageScripts()) {
    // A module's own text table names its prefix once; the keys under it are its rows.
    if (/(?:^|\/)strings-[\w-]+\.js$/.test(file)) continue;
    for (const { text, joined, called } of stringsOf(readFileSync(webRoot + file, 'utf8'))) {
      markup(text, file);
      if (NOT_KEYS.some((re) => re.test(text))) continue;
      if (!called && !namespaces.has(text.split('.')[0])) continue;
      if (PREFIX.test(text)) {
        if (DYNAMIC[text]) DYNAMIC[text].forEach((end) => use(text + end, file));
        else if (OWN_TABLES.has(text)) continue;
        else unlisted.push(`${file}: "${text}…"`);
      } else if (!joined && KEY.test(text)) {
        use(text, file);
      }
    }
  }
  return { used, unlisted };
}

/** The texts of each language as the page has them: packs, companion tables and the tables modules add at load. */
function catalogues() {
  const window = loadPage(LANGUAGES.map((tag) => `i18n/${tag}.js`));
  const companions = readdirSync(`${webRoot}i18n`).filter((f) => f.endsWith('-i18n.js')).map((f) => `i18n/${f}`);
  for (const file of [...companions, ...pageScripts().filter((f) => f !== 'i18n/i18n.js')]) {
    if (!readFileSync(webRoot + file, 'utf8').includes('CV_I18N_TABLES')) continue;
    try { runScript(window, file); } catch { /* only its table matters here */ }
  }
  runScript(window, 'i18n/i18n.js');
  return window.CVI18n.catalogues;
}

test('the key finder reads literals, templates and markup, and skips comments and regular expressions', () => {
  const found = stringsOf([
    "t('a.b'); // t('c.d')",
    '/* "e.f" */ x = /[\'"]g.h/g.test(s) ? `i.j` : `note.${v}`;',
    "y = a / 2 / b + 'k.l';",
    "z = CVI18n.t(`hd.${x}`) + at('m.n');",
  ].join('\n')).map((s) => s.text + (s.joined ? '…' : '') + (s.called ? ' (t)' : ''));
  assert.deepEqual(found, ['a.b (t)', 'i.j', 'note.…', '', 'k.l', 'hd.… (t)', '', 'm.n']);
});

test('every key the page uses has a text in all six languages', () => {
  const texts = catalogues();
  const namespaces = new Set(LANGUAGES.flatMap((tag) => Object.keys(texts[tag].strings).map((k) => k.split('.')[0])));
  const { used, unlisted } = usedKeys(namespaces);
  assert.deepEqual(unlisted, [], 'keys built at run time need their endings in DYNAMIC');
  assert.ok(Object.keys(used).length > 50 && used['panel.view'] && used['note.slrm'], 'the finder sees the page');
  const missing = [];
  for (const [key, where] of Object.entries(used)) {
    const lacking = LANGUAGES.filter((tag) => !Object.prototype.hasOwnProperty.call(texts[tag].strings, key));
    if (lacking.length) missing.push(`${key} (${[...where].join(', ')}): ${lacking.join(' ')}`);
  }
  assert.deepEqual(missing, []);
});
