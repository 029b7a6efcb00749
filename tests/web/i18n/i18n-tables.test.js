// Every string table the page loads, language pack or module table, read file by file:
// French sets a narrow no-break space before : ; ! ? and inside « », and Dutch says u.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadPage, runScript, webRoot } from '../page-env.js';

const LANGS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];
const NNBSP = '\u202f';

const html = readFileSync(webRoot + 'index.html', 'utf8');
const scripts = [...html.matchAll(/<script src="([^"]+)"/g)].map((m) => m[1]);
const RUNTIME = 'i18n/i18n.js';
const registers = (file) => file !== RUNTIME && !file.startsWith('vendor/') && file !== 'config.js'
  && /CV_I18N/.test(readFileSync(webRoot + file, 'utf8'));

const texts = (value) => (value && typeof value === 'object' ? Object.values(value) : [value]).filter((v) => typeof v === 'string');

/** What one file registers, run on its own page: language → key → value, plus its derived keys. */
function tableOf(file) {
  const window = loadPage([], { before(w) { w.CV_I18N = {}; w.CV_I18N_TABLES = []; } });
  // A module that also does other work may stop once its table is in; the table is what counts here.
  try { runScript(window, file); } catch { /* its table was queued first */ }
  const strings = Object.fromEntries(LANGS.map((lang) => [lang, { ...window.CV_I18N[lang]?.strings }]));
  const derives = [];
  for (const table of window.CV_I18N_TABLES) {
    LANGS.forEach((lang, i) => {
      for (const row of table.rows || []) strings[lang][(table.prefix || '') + row[0]] = row.length === 2 ? row[1] : row[i + 1];
      Object.assign(strings[lang], table.single?.[lang]);
    });
    if (typeof table.derive === 'function') derives.push(table.derive);
  }
  window.happyDOM.abort();
  return { file, strings, derives };
}

const tables = scripts.filter(registers).map(tableOf);
// The catalogue as the runtime builds it (the first text of a key wins); derived keys come from it.
const merged = Object.fromEntries(LANGS.map((lang) => [lang, Object.assign({}, ...tables.map((t) => t.strings[lang]).reverse())]));
for (const t of tables) {
  for (const derive of t.derives) for (const lang of LANGS) Object.assign(t.strings[lang], derive(merged[lang], lang));
}

/** [file, key, text] of one language's translated texts (a text the same as British English is a name or credit). */
function translated(lang) {
  const out = [];
  for (const { file, strings } of tables) {
    for (const [key, value] of Object.entries(strings[lang])) {
      const english = new Set(texts(merged['en-GB'][key]));
      for (const text of texts(value)) if (!english.has(text)) out.push([file, key, text]);
    }
  }
  return out;
}

/**
 * The French spacing faults of one text. Addresses, markup, entities, placeholders and numbers
 * such as 12:30 or 1:25 000 keep their own characters.
 */
function frenchFaults(text) {
  const plain = text
    .replace(/\b[a-z][a-z0-9+.-]*:\/\/[^\s<>"]*|\bmailto:[^\s<>"]*/gi, (m) => '_'.repeat(m.length))
    .replace(/<[^>]*>|&#?\w+;|\{\w+\}/g, (m) => '_'.repeat(m.length))
    .replace(/\d[:]\d/g, '0_0');
  const faults = [];
  const around = (i) => `“${text.slice(Math.max(0, i - 12), i + 2)}”`;
  for (const m of plain.matchAll(/[:;!?»]/g)) {
    const before = plain[m.index - 1];
    // "?!" and the like: the space goes before the first mark only.
    if (m[0] !== '»' && /[!?]/.test(before)) continue;
    if (before !== NNBSP || /\s/.test(plain[m.index - 2] ?? '')) faults.push(`${m[0]} ${around(m.index)}`);
  }
  for (const m of plain.matchAll(/«/g)) if (plain[m.index + 1] !== NNBSP) faults.push(`« ${around(m.index)}`);
  return faults;
}

test('the walk finds the page’s tables, and the check catches what it should', () => {
  const files = tables.map((t) => t.file);
  for (const file of ['i18n/fr.js', 'i18n/nl.js', 'i18n/offline-i18n.js', 'layers/strings-layers.js', 'info/strings-info.js', 'tiles/terrain-status.js']) {
    assert.ok(files.includes(file), file);
  }
  // A file that names the registry but gives this walk nothing registers its texts some other way.
  for (const t of tables) assert.ok(LANGS.some((lang) => Object.keys(t.strings[lang]).length > 0), `${t.file}: no texts found`);
  for (const lang of LANGS.slice(1)) assert.ok(translated(lang).length > 500, `${lang}: too few texts found`);
  // The check itself: what it passes and what it catches.
  assert.deepEqual(['Distance\u202f: {d}', 'À 12:30 ; voir https://a.test/?q=1:2', 'Tapez « ok »', 'Rien\u202f!?', 'Ouvert\u202f?', 'Quoi \u202f?']
    .map((text) => frenchFaults(text).length), [0, 1, 2, 0, 0, 1]);
});

test('French texts set a narrow no-break space before : ; ! ? and inside « »', () => {
  const problems = translated('fr').flatMap(([file, key, text]) => frenchFaults(text).map((f) => `${file} ${key}: ${f}`));
  assert.deepEqual(problems, []);
});

test('Dutch texts say u and uw, never je, jij, jouw or jullie', () => {
  const informal = /(^|[^\p{L}])(je|jij|jou|jouw|jouwe|jezelf|jullie)(?![\p{L}])/iu;
  const problems = translated('nl').filter(([, , text]) => informal.test(text)).map(([file, key, text]) => `${file} ${key}: ${text}`);
  assert.deepEqual(problems, []);
});
