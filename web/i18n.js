// The translation runtime: picks the language, looks texts up with a British
// English fallback, fills placeholders, chooses plural forms, formats numbers
// and dates, and re-translates marked elements when the language changes.
(function () {
  'use strict';

  var LANGUAGES = Object.freeze(['en-GB', 'cy', 'fr', 'de', 'nl', 'es']);
  var NAMES = Object.freeze({
    'en-GB': 'English', cy: 'Cymraeg', fr: 'Français', de: 'Deutsch', nl: 'Nederlands', es: 'Español'
  });
  var SOURCE = 'en-GB';
  var STORE_KEY = 'cv.lang';
  var PLACEHOLDER = /\{([\p{L}\p{N}_]+)\}/gu;
  var ATTRIBUTES = [
    ['data-i18n-aria-label', 'aria-label'],
    ['data-i18n-title', 'title'],
    ['data-i18n-placeholder', 'placeholder'],
    ['data-i18n-alt', 'alt']
  ];

  var catalogues = window.CV_I18N = window.CV_I18N || {};
  var has = Object.prototype.hasOwnProperty;

  // Companion tables: modules with their own small translation tables queue
  // them before the runtime starts, and from then on a push applies at once:
  //   (window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({
  //     prefix: 'layers.', keys: ['opacity', ...],          // suffixes, in order
  //     texts: { 'en-GB': ['Opacity', ...], cy: [...], ... }, // one array per language
  //     single: { 'en-GB': { 'history.imprint': '...' }, ... }, // optional whole keys
  //     derive: function (strings, lang) { return { key: text } } // optional, from texts present
  //   });
  // Tables run in load order and never overwrite a text already there.
  function addTable(table) {
    if (!table) return;
    LANGUAGES.forEach(function (lang) {
      var pack = catalogues[lang] = catalogues[lang] || { meta: {}, strings: {} };
      var strings = pack.strings = pack.strings || {};
      var put = function (key, text) {
        if (!has.call(strings, key) && text !== undefined && text !== null) strings[key] = text;
      };
      var texts = table.texts && table.texts[lang];
      if (table.keys && texts) {
        table.keys.forEach(function (suffix, i) { put((table.prefix || '') + suffix, texts[i]); });
      }
      var single = table.single && table.single[lang];
      if (single) Object.keys(single).forEach(function (key) { put(key, single[key]); });
      if (typeof table.derive === 'function') {
        var derived = table.derive(strings, lang) || {};
        Object.keys(derived).forEach(function (key) { put(key, derived[key]); });
      }
    });
  }
  var queued = Array.isArray(window.CV_I18N_TABLES) ? window.CV_I18N_TABLES : [];
  window.CV_I18N_TABLES = Object.freeze({ push: function () { Array.prototype.forEach.call(arguments, addTable); } });
  queued.forEach(function (table) {
    try { addTable(table); } catch (e) { console.warn('Translation table skipped', e); }
  });

  // Storage may be switched off or broken; the choice then falls back to auto.
  var storage = null;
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
    var entries = Array.prototype.slice.call(list || []);
    for (var i = 0; i < entries.length; i++) {
      var primary = String(entries[i] || '').toLowerCase().split(/[-_]/)[0];
      if (primary === 'en') return SOURCE;
      for (var j = 0; j < LANGUAGES.length; j++) {
        if (LANGUAGES[j].toLowerCase() === primary) return LANGUAGES[j];
      }
    }
    return SOURCE;
  }

  function deviceLanguages() {
    var nav = window.navigator || {};
    var list = nav.languages && nav.languages.length ? nav.languages : [nav.language];
    return list.filter(Boolean);
  }

  // -- plural rules and formatting, made once per language

  var pluralRules = {};
  function plural(lang, n) {
    if (typeof n !== 'number' || !isFinite(n)) return 'other';
    if (!has.call(pluralRules, lang)) {
      try { pluralRules[lang] = new Intl.PluralRules(lang); } catch (e) { pluralRules[lang] = null; }
    }
    var rules = pluralRules[lang];
    if (!rules) return n === 1 ? 'one' : 'other';
    try { return rules.select(n); } catch (e) { return n === 1 ? 'one' : 'other'; }
  }

  var numberFormats = {};
  function formatNumber(lang, n, options) {
    try {
      if (options) return new Intl.NumberFormat(lang, options).format(n);
      if (!numberFormats[lang]) numberFormats[lang] = new Intl.NumberFormat(lang);
      return numberFormats[lang].format(n);
    } catch (e) {
      return String(n);
    }
  }

  function formatDate(lang, value, options, method) {
    try {
      var d = value instanceof Date ? value : new Date(value);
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
    return String(value).replace(/[&<>"']/g, function (c) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c];
    });
  }

  function template(key, params, lang) {
    var count = params && typeof params === 'object' ? params.count : undefined;
    var sequence = lang === SOURCE ? [lang] : [lang, SOURCE];
    for (var i = 0; i < sequence.length; i++) {
      var pack = catalogues[sequence[i]];
      var strings = pack && pack.strings;
      if (!strings || !has.call(strings, key)) continue;
      var value = strings[key];
      if (typeof value === 'string') return value;
      if (value && typeof value === 'object') {
        var form = value[plural(sequence[i], count)];
        if (typeof form !== 'string') form = value.other;
        if (typeof form === 'string') return form;
      }
    }
    return key;
  }

  function fill(text, params, lang, escape) {
    if (!params || typeof params !== 'object') return text;
    return text.replace(PLACEHOLDER, function (whole, name) {
      if (!has.call(params, name)) return whole;
      var value = params[name];
      if (value instanceof Raw) return value.text;
      var out = typeof value === 'number' && isFinite(value) ? formatNumber(lang, value)
        : value === undefined || value === null ? '' : String(value);
      return escape ? esc(out) : out;
    });
  }

  function translate(lang, key, params) { return fill(template(key, params, lang), params, lang, false); }
  function translateHtml(lang, key, params) { return fill(template(key, params, lang), params, lang, true); }

  // -- state

  var stored = readStored();
  var choice = isLanguage(stored) ? stored : 'auto';
  var current = choice === 'auto' ? detect(deviceLanguages()) : choice;

  var snapshots = {};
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

  var written = new WeakMap();
  function matching(root, attribute) {
    var found = Array.prototype.slice.call(root.querySelectorAll('[' + attribute + ']'));
    if (root.matches && root.matches('[' + attribute + ']')) found.unshift(root);
    return found;
  }

  function apply(root) {
    root = root || document;
    if (!root || typeof root.querySelectorAll !== 'function') return;
    matching(root, 'data-i18n').forEach(function (el) {
      var text = translate(current, el.getAttribute('data-i18n'));
      if (el.textContent !== text) el.textContent = text;
    });
    matching(root, 'data-i18n-html').forEach(function (el) {
      var html = translateHtml(current, el.getAttribute('data-i18n-html'));
      // Serialised markup rarely matches the source text, so remember what was written.
      var last = written.get(el);
      if (last && last.source === html && last.result === el.innerHTML) return;
      if (el.innerHTML !== html) el.innerHTML = html;
      written.set(el, { source: html, result: el.innerHTML });
    });
    ATTRIBUTES.forEach(function (pair) {
      matching(root, pair[0]).forEach(function (el) {
        var text = translate(current, el.getAttribute(pair[0]));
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
    var changed = lang !== current;
    current = lang;
    apply(document);
    if (changed) fire('cv-languagechange');
    return changed;
  }

  function set(value) {
    choice = isLanguage(value) ? value : 'auto';
    writeStored(choice === 'auto' ? null : choice);
    var changed = switchTo(choice === 'auto' ? detect(deviceLanguages()) : choice);
    fire('cv-languagechoice');
    return changed;
  }

  var api = {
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
    var device = detect(deviceLanguages());
    var options = ['auto'].concat(LANGUAGES).map(function (value) {
      var option = document.createElement('option');
      option.value = value;
      option.textContent = value === 'auto' ? translate(current, 'lang.device', { lang: NAMES[device] }) : NAMES[value];
      option.setAttribute('lang', value === 'auto' ? current : value);
      return option;
    });
    select.replaceChildren.apply(select, options);
    select.value = choice;
  }

  function bindSelector() {
    var select = document.getElementById('langSel');
    if (!select) return;
    var refill = function () { fillSelector(select); };
    refill();
    select.addEventListener('change', function () { set(select.value); });
    window.addEventListener('cv-languagechange', refill);
    window.addEventListener('cv-languagechoice', refill);
  }

  // -- start-up

  function start() {
    apply(document);
    bindSelector();
  }
  if (document.documentElement) document.documentElement.setAttribute('lang', current);
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start, { once: true });
  } else {
    start();
  }
  window.addEventListener('languagechange', function () {
    if (choice === 'auto') switchTo(detect(deviceLanguages()));
    fire('cv-languagechoice');
  });
})();
