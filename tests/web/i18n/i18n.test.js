// The translation runtime: language choice, lookup, placeholders, plurals,
// formatting, translating marked elements, events and the language selector.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, runScript } from '../page-env.js';

const PACKS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'].map((tag) => `i18n/${tag}.js`);

function open({ languages = ['en-GB'], stored, html = '', before } = {}) {
  return loadPage([...PACKS, 'i18n/i18n.js'], {
    languages,
    html,
    before(window) {
      if (stored !== undefined) window.localStorage.setItem('cv.lang', stored);
      if (before) before(window);
    }
  });
}

/** Adds test keys to the live catalogues (the runtime keeps the same registry). */
function addStrings(window, byLanguage) {
  for (const [tag, strings] of Object.entries(byLanguage)) {
    Object.assign(window.CVI18n.catalogues[tag].strings, strings);
  }
}

function record(window, ...names) {
  const seen = [];
  for (const name of names) window.addEventListener(name, (e) => seen.push([name, e.detail.lang, e.detail.choice]));
  return seen;
}

test('device languages are matched by their primary subtag, first match wins', () => {
  const { CVI18n } = open();
  const cases = [
    [['pt-BR', 'fr-FR', 'en-US'], 'fr'],
    [['en-US'], 'en-GB'],
    [['zh-CN'], 'en-GB'],
    [['cy-GB'], 'cy'],
    [['nl_BE'], 'nl'],
    [['FR-CA'], 'fr'],
    [['de-AT', 'cy'], 'de'],
    [['it', 'es-419'], 'es'],
    [[], 'en-GB']
  ];
  for (const [list, expected] of cases) assert.equal(CVI18n.detect(list), expected, list.join(','));
});

test('an empty language list falls back to the single preferred language', () => {
  const window = open({
    languages: [],
    before(w) { Object.defineProperty(w.navigator, 'language', { get: () => 'cy', configurable: true }); }
  });
  assert.equal(window.CVI18n.device, 'cy');
  assert.equal(window.CVI18n.lang, 'cy');
});

test('the stored choice wins over the device; an unknown stored value counts as auto', () => {
  const stored = open({ languages: ['de-DE'], stored: 'nl' });
  assert.equal(stored.CVI18n.choice, 'nl');
  assert.equal(stored.CVI18n.lang, 'nl');
  assert.equal(stored.document.documentElement.getAttribute('lang'), 'nl');

  const italian = open({ languages: ['de-DE'], stored: 'it' });
  assert.equal(italian.CVI18n.choice, 'auto');
  assert.equal(italian.CVI18n.lang, 'de');
  assert.equal(italian.CVI18n.set('it'), false);
  assert.equal(italian.localStorage.getItem('cv.lang'), null);
  assert.equal(italian.CVI18n.choice, 'auto');
});

test('set stores the choice, re-translates and fires the events in order, synchronously', () => {
  const window = open({ languages: ['en-GB'], html: '<p id="p" data-i18n="common.close"></p>' });
  const seen = record(window, 'cv-languagechange', 'cv-languagechoice');
  assert.equal(window.CVI18n.set('fr'), true);
  assert.deepEqual(seen, [['cv-languagechange', 'fr', 'fr'], ['cv-languagechoice', 'fr', 'fr']]);
  assert.equal(window.document.getElementById('p').textContent, 'Fermer');
  assert.equal(window.localStorage.getItem('cv.lang'), 'fr');
  assert.equal(window.document.documentElement.getAttribute('lang'), 'fr');

  // The same language again: re-applied, the choice event only.
  seen.length = 0;
  window.document.getElementById('p').textContent = 'stale';
  assert.equal(window.CVI18n.set('fr'), false);
  assert.deepEqual(seen, [['cv-languagechoice', 'fr', 'fr']]);
  assert.equal(window.document.getElementById('p').textContent, 'Fermer');

  // Back to auto on an English device: the stored value goes, English returns.
  seen.length = 0;
  assert.equal(window.CVI18n.set('auto'), true);
  assert.equal(window.localStorage.getItem('cv.lang'), null);
  assert.deepEqual(seen, [['cv-languagechange', 'en-GB', 'auto'], ['cv-languagechoice', 'en-GB', 'auto']]);
});

test('a listener that throws does not break set', () => {
  const window = open();
  window.addEventListener('cv-languagechange', () => { throw new Error('listener fault'); });
  const errors = [];
  window.addEventListener('error', (e) => { errors.push(e); e.preventDefault?.(); });
  assert.doesNotThrow(() => window.CVI18n.set('de'));
  assert.equal(window.CVI18n.lang, 'de');
});

test('without reachable storage the runtime follows the device and set still switches', () => {
  const window = open({
    languages: ['es-ES'],
    before(w) { Object.defineProperty(w, 'localStorage', { get() { throw new Error('denied'); }, configurable: true }); }
  });
  assert.equal(window.CVI18n.choice, 'auto');
  assert.equal(window.CVI18n.lang, 'es');
  assert.equal(window.CVI18n.set('cy'), true);
  assert.equal(window.CVI18n.lang, 'cy');
});

test('a change of device languages is followed only while the choice is auto', () => {
  const window = open({ languages: ['de-DE'] });
  const seen = record(window, 'cv-languagechange', 'cv-languagechoice');
  Object.defineProperty(window.navigator, 'languages', { get: () => ['nl-NL'], configurable: true });
  window.dispatchEvent(new window.Event('languagechange'));
  assert.equal(window.CVI18n.lang, 'nl');
  assert.deepEqual(seen.map((s) => s[0]), ['cv-languagechange', 'cv-languagechoice']);

  window.CVI18n.set('fr');
  seen.length = 0;
  Object.defineProperty(window.navigator, 'languages', { get: () => ['cy'], configurable: true });
  window.dispatchEvent(new window.Event('languagechange'));
  assert.equal(window.CVI18n.lang, 'fr');
  assert.equal(window.CVI18n.device, 'cy');
  assert.deepEqual(seen, [['cv-languagechoice', 'fr', 'fr']]);
});

test('lookup: plural forms by count, fallbacks to British English and to the key', () => {
  const window = open();
  addStrings(window, {
    'en-GB': { 'finds.countFinds': { one: '{count} find', other: '{count} finds' }, 'test.onlyEnglish': 'Only English' },
    cy: { 'finds.countFinds': { zero: '{count} canfyddiad', one: '{count} canfyddiad', two: '{count} ganfyddiad', few: '{count} chanfyddiad', many: '{count} chanfyddiad', other: '{count} canfyddiad (other)' } },
    fr: { 'finds.countFinds': { many: '{count} de trouvailles' } }
  });
  const { CVI18n } = window;
  assert.equal(CVI18n.t('finds.countFinds', { count: 1 }), '1 find');
  assert.equal(CVI18n.t('finds.countFinds', { count: 2 }), '2 finds');
  assert.equal(CVI18n.t('finds.countFinds'), '{count} finds', 'a missing count takes other');
  assert.equal(CVI18n.t('finds.countFinds', { count: 'three' }), 'three finds');
  CVI18n.set('cy');
  assert.equal(CVI18n.t('finds.countFinds', { count: 3 }), '3 chanfyddiad');
  assert.equal(CVI18n.t('finds.countFinds', { count: 2 }), '2 ganfyddiad');
  assert.equal(CVI18n.t('finds.countFinds', { count: 4 }), '4 canfyddiad (other)');
  // A plural record without the needed form or an other form falls through to English.
  CVI18n.set('fr');
  assert.equal(CVI18n.t('finds.countFinds', { count: 2 }), '2 finds');
  for (const tag of CVI18n.languages) {
    CVI18n.set(tag);
    assert.equal(CVI18n.t('test.onlyEnglish'), 'Only English', tag);
    assert.equal(CVI18n.t('test.nowhere'), 'test.nowhere', tag);
  }
});

test('placeholders are filled once, left to right, numbers in the language’s style', () => {
  const window = open();
  const { CVI18n } = window;
  assert.equal(CVI18n.t('unit.m', { n: 1234 }), '1,234 m');
  assert.equal(CVI18n.t('unit.m', { n: 1234.5 }), '1,234.5 m');
  assert.equal(CVI18n.t('unit.m'), '{n} m');
  assert.equal(CVI18n.t('unit.m', { count: 3 }), '{n} m');
  assert.equal(CVI18n.t('unit.m', { n: '{n}' }), '{n} m', 'inserted text is not scanned again');
  assert.equal(CVI18n.t('unit.m', { n: '' }), ' m');
  assert.equal(CVI18n.t('unit.m', { n: null }), ' m');
  assert.equal(CVI18n.t('unit.m', { n: NaN }), 'NaN m');
  assert.equal(CVI18n.t('lang.device', { lang: CVI18n.raw('<b>x</b>') }), 'Device default (<b>x</b>)');
  CVI18n.set('de');
  assert.equal(CVI18n.t('unit.m', { n: 1234 }), '1.234 m');
  assert.equal(CVI18n.t('unit.m', { n: 1234.5 }), '1.234,5 m');
  CVI18n.set('fr');
  assert.equal(CVI18n.t('unit.mb', { n: 12 }), '12 Mo');
});

test('html escapes parameter values, keeps raw values and the template’s own markup', () => {
  const window = open();
  addStrings(window, { 'en-GB': { 'rules.test': '<b>Get permission.</b> Ask {who} first. {link}' } });
  const { CVI18n } = window;
  const out = CVI18n.html('rules.test', {
    who: '<script>alert("x")</script> & co',
    link: CVI18n.raw('<a href="https://example.org/" target="_blank">the code</a>')
  });
  assert.equal(out, '<b>Get permission.</b> Ask &lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; co first. '
    + '<a href="https://example.org/" target="_blank">the code</a>');
  assert.equal(CVI18n.esc(`a&b<c>"d'`), 'a&amp;b&lt;c&gt;&quot;d&#39;');
  assert.equal(CVI18n.esc(null), '');
  assert.equal(CVI18n.esc(undefined), '');
  assert.equal(CVI18n.t('rules.test', { who: '<i>', link: 'x' }), '<b>Get permission.</b> Ask <i> first. x');
});

test('apply translates text, markup and attributes, the subtree root included, writing only changes', async () => {
  const window = open({
    html: `<section id="s">
             <button id="b" data-i18n-title="common.close" data-i18n-aria-label="common.notNow"></button>
             <input id="i" data-i18n-placeholder="lang.label">
             <img id="g" data-i18n-alt="panel.map">
             <p id="h" data-i18n-html="test.html"></p>
           </section>`
  });
  addStrings(window, { 'en-GB': { 'test.html': '<b>Bold</b> and plain' }, de: { 'test.html': '<b>Fett</b> und schlicht' } });
  const { document, CVI18n } = window;
  const root = document.getElementById('s');
  root.setAttribute('data-i18n-title', 'common.cancel');
  CVI18n.apply(root);
  assert.equal(root.getAttribute('title'), 'Cancel', 'the root itself');
  assert.equal(document.getElementById('b').getAttribute('title'), 'Close');
  assert.equal(document.getElementById('b').getAttribute('aria-label'), 'Not now');
  assert.equal(document.getElementById('i').getAttribute('placeholder'), 'Language');
  assert.equal(document.getElementById('g').getAttribute('alt'), 'Map');
  assert.equal(document.getElementById('h').innerHTML, '<b>Bold</b> and plain');

  // A second pass in the same language writes nothing.
  const mutations = [];
  const observer = new window.MutationObserver((list) => mutations.push(...list));
  observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  CVI18n.apply(document);
  await new Promise((resolve) => window.setTimeout(resolve, 0));
  assert.deepEqual(mutations.map((m) => m.target.id || m.target.nodeName), []);

  CVI18n.set('de');
  assert.equal(document.getElementById('h').innerHTML, '<b>Fett</b> und schlicht');
  assert.equal(document.getElementById('b').getAttribute('title'), 'Schließen');

  // A text element whose own root carries the mark.
  const span = document.createElement('span');
  span.setAttribute('data-i18n', 'common.close');
  CVI18n.apply(span);
  assert.equal(span.textContent, 'Schließen');
  assert.doesNotThrow(() => CVI18n.apply({}));
});

test('number, date and time use the effective language; failures give the plain input', () => {
  const { CVI18n } = open({ languages: ['de'] });
  assert.equal(CVI18n.number(0.85, { style: 'percent' }), '85\u00a0%');
  assert.equal(CVI18n.number(1234.5), '1.234,5');
  assert.equal(CVI18n.number(3, { style: 'no-such-style' }), '3');
  const day = new Date(Date.UTC(2024, 4, 9, 12, 0));
  assert.equal(CVI18n.date(day, { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' }), '9. Mai 2024');
  assert.equal(CVI18n.time(day, { hour: '2-digit', minute: '2-digit', timeZone: 'UTC' }), '12:00');
  assert.equal(CVI18n.date('not a date'), 'not a date');
  CVI18n.set('en-GB');
  assert.equal(CVI18n.number(0.85, { style: 'percent' }), '85%');
  assert.equal(CVI18n.date(day, { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' }), '9 May 2024');
});

test('plural categories follow CLDR, with one/other when the platform has no rules', () => {
  const { CVI18n } = open();
  assert.deepEqual([0, 1, 2, 3, 6, 7].map((n) => CVI18n.plural('cy', n)), ['zero', 'one', 'two', 'few', 'many', 'other']);
  assert.deepEqual([0, 1, 2].map((n) => CVI18n.plural('fr', n)), ['one', 'one', 'other']);
  assert.equal(CVI18n.plural('de', 1), 'one');
  assert.equal(CVI18n.plural('de', undefined), 'other');

  const bare = open({ before(w) { w.eval('Intl.PluralRules = function () { throw new Error("no rules"); }'); } });
  assert.equal(bare.CVI18n.plural('cy', 1), 'one');
  assert.equal(bare.CVI18n.plural('cy', 2), 'other');
  assert.equal(bare.CVI18n.plural('cy', 0), 'other');
});

test('a snapshot stays in its language across a switch and is made once per language', () => {
  const { CVI18n } = open({ languages: ['fr'] });
  const snap = CVI18n.snapshot();
  assert.ok(Object.isFrozen(snap));
  assert.equal(snap, CVI18n.snapshot());
  CVI18n.set('de');
  assert.equal(snap.lang, 'fr');
  assert.equal(snap.t('common.close'), 'Fermer');
  assert.equal(snap.number(1234.5), '1\u202f234,5');
  assert.equal(snap.html('unit.m', { n: '<1>' }), '&lt;1&gt; m');
  assert.equal(CVI18n.snapshot().t('common.close'), 'Schließen');
  assert.equal(CVI18n.locale, 'de');
});

test('companion tables fill every language in load order and overwrite nothing', () => {
  const table = {
    prefix: 'layers.',
    rows: [
      ['germany', 'Germany', 'Yr Almaen', 'Allemagne', 'Deutschland', 'Duitsland', 'Alemania'],
      ['terrain', 'terrain', 'tirwedd', 'terrain', 'Gelände', 'terrein', 'terreno'],
      ['opacity', 'Opacity', 'Didreiddedd', 'Opacité', 'Deckkraft', 'Dekking', 'Opacidad'],
    ],
    single: { 'en-GB': { 'common.close': 'Overwritten?', 'history.imprint': 'Imprint' } },
    derive: (strings) => ({ 'layers.national.nrw': `${strings['layers.germany']} · ${strings['layers.terrain']}` })
  };
  const window = loadPage([...PACKS, { source: `(window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push(${serialise(table)});` }, 'i18n/i18n.js'], { languages: ['de'] });
  const { CVI18n } = window;
  assert.equal(CVI18n.t('layers.opacity'), 'Deckkraft');
  assert.equal(CVI18n.t('layers.national.nrw'), 'Deutschland · Gelände');
  assert.equal(CVI18n.t('history.imprint'), 'Imprint', 'single keys of one language fall back for the others');
  CVI18n.set('en-GB');
  assert.equal(CVI18n.t('common.close'), 'Close', 'a pack text is never overwritten');

  // A table pushed after start-up is visible at once; a row gives one key in every language,
  // and a row of one text is that text everywhere.
  runScript(window, { source: `window.CV_I18N_TABLES.push({ single: { 'en-GB': { 'terrain.noData': 'No terrain data here' } } });` });
  assert.equal(CVI18n.t('terrain.noData'), 'No terrain data here');
  runScript(window, { source: `window.CV_I18N_TABLES.push({ prefix: 'finds.', rows: [
    ['save', 'Save', 'Cadw', 'Enregistrer', 'Speichern', 'Opslaan', 'Guardar'], ['unit', 'm']] });` });
  assert.equal(CVI18n.t('finds.save'), 'Save');
  CVI18n.set('cy');
  assert.deepEqual([CVI18n.t('finds.save'), CVI18n.t('finds.unit')], ['Cadw', 'm']);
});

function serialise(table) {
  const { derive, ...data } = table;
  return `Object.assign(${JSON.stringify(data)}, { derive: ${derive.toString()} })`;
}

test('the language selector lists auto and the six languages and drives set', () => {
  const window = open({ languages: ['de-DE'], stored: 'en-GB', html: '<select id="langSel"></select>' });
  const select = window.document.getElementById('langSel');
  const options = () => [...select.options].map((o) => [o.value, o.textContent, o.getAttribute('lang')]);
  assert.deepEqual(options(), [
    ['auto', 'Device default (Deutsch)', 'en-GB'],
    ['en-GB', 'English', 'en-GB'], ['cy', 'Cymraeg', 'cy'], ['fr', 'Français', 'fr'],
    ['de', 'Deutsch', 'de'], ['nl', 'Nederlands', 'nl'], ['es', 'Español', 'es']
  ]);
  assert.equal(select.value, 'en-GB');

  select.value = 'auto';
  select.dispatchEvent(new window.Event('change'));
  assert.equal(window.CVI18n.choice, 'auto');
  assert.equal(window.CVI18n.lang, 'de');
  assert.equal(select.value, 'auto');
  assert.deepEqual(options()[0], ['auto', 'Gerätesprache (Deutsch)', 'de']);

  // The device label follows a device change even when the language stays.
  window.CVI18n.set('cy');
  Object.defineProperty(window.navigator, 'languages', { get: () => ['es'], configurable: true });
  window.dispatchEvent(new window.Event('languagechange'));
  assert.deepEqual(options()[0], ['auto', 'Iaith y ddyfais (Español)', 'cy']);
  assert.equal(select.value, 'cy');
});
