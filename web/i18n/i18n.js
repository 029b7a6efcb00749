// i18n/: the translation runtime (here) and the six language packs it reads.
//
// The translation runtime: picks the language, looks texts up with a British
// English fallback, fills placeholders, chooses plural forms, formats numbers
// and dates, and re-translates marked elements when the language changes.
(() => {
  'use strict';

  const LANGUAGES = Object.freeze(['en-GB', 'cy', 'fr', 'de', 'nl', 'es']);
  const NAMES = Object.freeze({
    'en-GB': 'English', cy: 'Cymraeg', fr: 'Français', de: 'Deutsch', nl: 'Nederlands', es: 'Español'
  });
  const SOURCE = 'en-GB';
  const STORE_KEY = 'cv.lang';
  const PLACEHOLDER = /\{([\p{L}\p{N}_]+)\}/gu;
  const ATTRIBUTES = [
    ['data-i18n-aria-label', 'aria-label'],
    ['data-i18n-title', 'title'],
    ['data-i18n-placeholder', 'placeholder'],
    ['data-i18n-alt', 'alt']
  ];

  const catalogues = window.CV_I18N = window.CV_I18N || {};
  const has = Object.prototype.hasOwnProperty;

  // Companion tables: modules with their own small translation tables queue
  // them before the runtime starts, and from then on a push applies at once:
  //   (window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({
  //     prefix: 'finds.', rows: [                           // one row a key: suffix, then the
  //       ['save', 'Save', 'Cadw', 'Enregistrer', ...],     // texts in LANGUAGES order; a row
  //       ['unit', 'm'] ],                                  // with one text is the same in all
  //     single: { 'en-GB': { 'history.imprint': '...' }, ... }, // optional whole keys
  //     derive: function (strings, lang) { return { key: text } } // optional, from texts present
  //   });
  // Tables run in load order and never overwrite a text already there.
  function addTable(table) {
    if (!table) return;
    LANGUAGES.forEach((lang) => {
      const pack = catalogues[lang] = catalogues[lang] || { meta: {}, strings: {} };
      const strings = pack.strings = pack.strings || {};
      function put(key, text) {
        if (!has.call(strings, key) && text !== undefined && text !== null) strings[key] = text;
      }
      if (Array.isArray(table.rows)) {
        const column = LANGUAGES.indexOf(lang) + 1;
        table.rows.forEach((row) => { put((table.prefix || '') + row[0], row.length === 2 ? row[1] : row[column]); });
      }
      const single = table.single && table.single[lang];
      if (single) Object.keys(single).forEach((key) => { put(key, single[key]); });
      if (typeof table.derive === 'function') {
        const derived = table.derive(strings, lang) || {};
        Object.keys(derived).forEach((key) => { put(key, derived[key]); });
      }
    });
  }
  const queued = Array.isArray(window.CV_I18N_TABLES) ? window.CV_I18N_TABLES : [];
  window.CV_I18N_TABLES = Object.freeze({ push: function () { Array.prototype.forEach.call(arguments, addTable); } });
  queued.forEach((table) => {
    try { addTable(table); } catch (e) { console.warn('Translation table skipped', e); }
  });

  // Storage may be switched off or broken; the choice then falls back to auto.
  let storage = null;
  try { storage = window.localStorage; storage.getItem(STORE_KEY); } catch (e) { storage = null; }
  function readStored() {
    try { return storage ? storage.getItem(STORE_KEY) : null; } catch (e) { return null; }
  }
  function writeStored(value) {
    try {
      if (!storage) return;
      if (value === null) storage.removeItem(STORE_KEY); else storage.setItem(STORE_KEY, value);
    } catch (e) { /* the choice just won't survive a restart */ }
  }

  function isLanguage(tag) { return LANGUAGES.indexOf(tag) >= 0; }

  function detect(list) {
    const entries = Array.prototype.slice.call(list || []);
    for (let i = 0; i < entries.length; i++) {
      const primary = String(entries[i] || '').toLowerCase().split(/[-_]/)[0];
      if (primary === 'en') return SOURCE;
      for (let j = 0; j < LANGUAGES.length; j++) {
        if (LANGUAGES[j].toLowerCase() === primary) return LANGUAGES[j];
      }
    }
    return SOURCE;
  }

  function deviceLanguages() {
    const nav = window.navigator || {};
    const list = nav.languages && nav.languages.length ? nav.languages : [nav.language];
    return list.filter(Boolean);
  }

  // -- plural rules and formatting, made once per language

  const pluralRules = {};
  function plural(lang, n) {
    if (typeof n !== 'number' || !isFinite(n)) return 'other';
    if (!has.call(pluralRules, lang)) {
      try { pluralRules[lang] = new Intl.PluralRules(lang); } catch (e) { pluralRules[lang] = null; }
    }
    const rules = pluralRules[lang];
    if (!rules) return n === 1 ? 'one' : 'other';
    try { return rules.select(n); } catch (e) { return n === 1 ? 'one' : 'other'; }
  }

  // Formatters are costly to make and asked for on every panel refresh: one per language and options.
  const numberFormats = new Map();
  function formatNumber(lang, n, options) {
    try {
      const key = options ? `${lang} ${JSON.stringify(options)}` : lang;
      let format = numberFormats.get(key);
      if (!format) {
        format = new Intl.NumberFormat(lang, options);
        numberFormats.set(key, format);
      }
      return format.format(n);
    } catch (e) {
      return String(n);
    }
  }

  function formatDate(lang, value, options, method) {
    try {
      const d = value instanceof Date ? value : new Date(value);
      if (isNaN(d.getTime())) return String(value);
      return d[method](lang, options);
    } catch (e) {
      return String(value);
    }
  }

  // -- lookup and placeholders

  function Raw(text) { this.text = text === undefined || text === null ? '' : String(text); }
  Raw.prototype.toString = function () { return this.text; };
  function raw(text) { return Object.freeze(new Raw(text)); }

  function esc(value) {
    if (value === undefined || value === null) return '';
    return String(value).replace(/[&<>"']/g, (c) => {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c];
    });
  }

  function template(key, params, lang) {
    const count = params && typeof params === 'object' ? params.count : undefined;
    const sequence = lang === SOURCE ? [lang] : [lang, SOURCE];
    for (let i = 0; i < sequence.length; i++) {
      const pack = catalogues[sequence[i]];
      const strings = pack && pack.strings;
      if (!strings || !has.call(strings, key)) continue;
      const value = strings[key];
      if (typeof value === 'string') return value;
      if (value && typeof value === 'object') {
        let form = value[plural(sequence[i], count)];
        if (typeof form !== 'string') form = value.other;
        if (typeof form === 'string') return form;
      }
    }
    return key;
  }

  function fill(text, params, lang, escape) {
    if (!params || typeof params !== 'object') return text;
    return text.replace(PLACEHOLDER, (whole, name) => {
      if (!has.call(params, name)) return whole;
      const value = params[name];
      if (value instanceof Raw) return value.text;
      const out = typeof value === 'number' && isFinite(value) ? formatNumber(lang, value)
        : value === undefined || value === null ? '' : String(value);
      return escape ? esc(out) : out;
    });
  }

  function translate(lang, key, params) { return fill(template(key, params, lang), params, lang, false); }
  function translateHtml(lang, key, params) { return fill(template(key, params, lang), params, lang, true); }

  // -- state

  const stored = readStored();
  let choice = isLanguage(stored) ? stored : 'auto';
  let current = choice === 'auto' ? detect(deviceLanguages()) : choice;

  const snapshots = {};
  function snapshot(lang) {
    lang = lang || current;
    if (!snapshots[lang]) {
      snapshots[lang] = Object.freeze({
        lang: lang,
        t: function (key, params) { return translate(lang, key, params); },
        html: function (key, params) { return translateHtml(lang, key, params); },
        number: function (n, options) { return formatNumber(lang, n, options); },
        date: function (d, options) { return formatDate(lang, d, options, 'toLocaleDateString'); },
        time: function (d, options) { return formatDate(lang, d, options, 'toLocaleTimeString'); }
      });
    }
    return snapshots[lang];
  }

  // -- translating the document

  const written = new WeakMap();
  function matching(root, attribute) {
    const found = Array.prototype.slice.call(root.querySelectorAll(`[${attribute}]`));
    if (root.matches && root.matches(`[${attribute}]`)) found.unshift(root);
    return found;
  }

  function apply(root) {
    root = root || document;
    if (!root || typeof root.querySelectorAll !== 'function') return;
    matching(root, 'data-i18n').forEach((el) => {
      const text = translate(current, el.getAttribute('data-i18n'));
      if (el.textContent !== text) el.textContent = text;
    });
    matching(root, 'data-i18n-html').forEach((el) => {
      const html = translateHtml(current, el.getAttribute('data-i18n-html'));
      // Serialised markup rarely matches the source text, so remember what was written.
      const last = written.get(el);
      if (last && last.source === html && last.result === el.innerHTML) return;
      if (el.innerHTML !== html) el.innerHTML = html;
      written.set(el, { source: html, result: el.innerHTML });
    });
    ATTRIBUTES.forEach((pair) => {
      matching(root, pair[0]).forEach((el) => {
        const text = translate(current, el.getAttribute(pair[0]));
        if (el.getAttribute(pair[1]) !== text) el.setAttribute(pair[1], text);
      });
    });
    if (root === document && document.documentElement) document.documentElement.setAttribute('lang', current);
  }

  function fire(name) {
    try {
      window.dispatchEvent(new CustomEvent(name, {
        detail: { lang: current, choice: choice, device: detect(deviceLanguages()) }
      }));
    } catch (e) { /* a listener's failure is its own */ }
  }

  function switchTo(lang) {
    const changed = lang !== current;
    current = lang;
    apply(document);
    if (changed) fire('cv-languagechange');
    return changed;
  }

  function set(value) {
    choice = isLanguage(value) ? value : 'auto';
    writeStored(choice === 'auto' ? null : choice);
    const changed = switchTo(choice === 'auto' ? detect(deviceLanguages()) : choice);
    fire('cv-languagechoice');
    return changed;
  }

  const api = {
    t: function (key, params) { return translate(current, key, params); },
    html: function (key, params) { return translateHtml(current, key, params); },
    raw: raw,
    esc: esc,
    number: function (n, options) { return formatNumber(current, n, options); },
    date: function (d, options) { return formatDate(current, d, options, 'toLocaleDateString'); },
    time: function (d, options) { return formatDate(current, d, options, 'toLocaleTimeString'); },
    snapshot: function () { return snapshot(current); },
    apply: apply,
    set: set,
    detect: detect,
    plural: plural,
    languages: LANGUAGES,
    names: NAMES,
    catalogues: catalogues
  };
  Object.defineProperties(api, {
    lang: { get: function () { return current; }, enumerable: true },
    locale: { get: function () { return current; }, enumerable: true },
    choice: { get: function () { return choice; }, enumerable: true },
    device: { get: function () { return detect(deviceLanguages()); }, enumerable: true }
  });
  window.CVI18n = Object.freeze(api);

  // -- the panel's language selector: "auto" first, then each language by its own name

  function fillSelector(select) {
    const device = detect(deviceLanguages());
    const options = ['auto'].concat(LANGUAGES).map((value) => {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = value === 'auto' ? translate(current, 'lang.device', { lang: NAMES[device] }) : NAMES[value];
      option.setAttribute('lang', value === 'auto' ? current : value);
      return option;
    });
    select.replaceChildren.apply(select, options);
    select.value = choice;
  }

  function bindSelector() {
    const select = document.getElementById('langSel');
    if (!select) return;
    function refill() { fillSelector(select); }
    refill();
    select.addEventListener('change', () => { set(select.value); });
    window.addEventListener('cv-languagechange', refill);
    window.addEventListener('cv-languagechoice', refill);
  }

  // -- start-up

  function start() {
    apply(document);
    bindSelector();
  }
  if (document.documentElement) document.documentElement.setAttribute('lang', current);
  // The page loads this file after its markup, so the texts are in the user's language before
  // the first paint rather than from the end of loading; loaded from the head, it waits for them.
  if (document.readyState === 'loading' && !document.body) {
    document.addEventListener('DOMContentLoaded', start, { once: true });
  } else {
    start();
  }
  window.addEventListener('languagechange', () => {
    if (choice === 'auto') switchTo(detect(deviceLanguages()));
    fire('cv-languagechoice');
  });
})();
