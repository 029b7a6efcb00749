// The page's language in Chromium: the device's preferred languages on first
// start, the selector switching every visible text, and the choice kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, freshProfile } from './harness/index.js';

const LANGUAGES = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];

/** What the page shows: its language, the choice, and marked elements whose text is not the language's. */
function pageState(page) {
  return page.evaluate(() => {
    const wrong = [];
    const strings = window.CV_I18N[CVI18n.lang].strings;
    for (const el of document.querySelectorAll('[data-i18n]')) {
      const key = el.getAttribute('data-i18n');
      if (el.textContent !== strings[key]) wrong.push(`${key}: "${el.textContent}"`);
    }
    for (const el of document.querySelectorAll('[data-i18n-title]')) {
      const key = el.getAttribute('data-i18n-title');
      if (el.getAttribute('title') !== strings[key]) wrong.push(`title ${key}: "${el.getAttribute('title')}"`);
    }
    const select = document.getElementById('langSel');
    return {
      lang: CVI18n.lang, choice: CVI18n.choice, rootLang: document.documentElement.lang,
      label: document.querySelector('[data-i18n="lang.label"]').textContent,
      auto: select.options[0].textContent, selected: select.value,
      wrong
    };
  });
}

/**
 * Every visible text of the page by its place in the document, and the texts that
 * British English and `tag` legitimately share (same text in both packs).
 */
function visibleTexts(page, tag) {
  return page.evaluate((tag) => {
    const skip = 'script,style,select,.maplibregl-ctrl-attrib,.maplibregl-ctrl-scale';
    const place = (node) => {
      const steps = [];
      for (let n = node; n && n !== document.body; n = n.parentNode) {
        steps.push(`${n.nodeName}[${[...n.parentNode.childNodes].indexOf(n)}]`);
      }
      return steps.reverse().join('/');
    };
    const texts = {};
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      const text = node.textContent.trim();
      if (!text || el.closest(skip) || !el.checkVisibility()) continue;
      texts[place(node)] = text;
    }
    const forms = (v) => (typeof v === 'string' ? [v] : Object.values(v || {}));
    const english = window.CV_I18N['en-GB'].strings;
    const own = window.CV_I18N[tag].strings;
    const shared = Object.keys(english).flatMap((k) => forms(english[k]).filter((text) => forms(own[k]).includes(text)));
    return { texts, shared };
  }, tag);
}

for (const [languages, expected, auto] of [
  [['cy-GB', 'en-GB'], 'cy', 'Iaith y ddyfais (Cymraeg)'],
  [['de-DE', 'de', 'en-US'], 'de', 'Gerätesprache (Deutsch)'],
  [['pt-BR', 'fr-FR', 'en-US'], 'fr', 'Langue de l’appareil (Français)']
]) {
  test(`first start on a device preferring ${languages.join(', ')} shows ${expected}`, async (t) => {
    const { page } = await openPage(t, { languages });
    const state = await pageState(page);
    assert.equal(state.lang, expected);
    assert.equal(state.rootLang, expected);
    assert.equal(state.choice, 'auto');
    assert.equal(state.selected, 'auto');
    assert.equal(state.auto, auto);
    assert.deepEqual(state.wrong, []);
  });
}

test('the selector switches every visible text among the six languages', async (t) => {
  const { page } = await openPage(t, { languages: ['en-GB'] });
  const english = (await visibleTexts(page, 'en-GB')).texts;
  assert.ok(Object.keys(english).length >= 20, 'the panel shows its texts');
  const labels = new Set();
  for (const tag of [...LANGUAGES.slice(1), 'en-GB']) {
    await page.selectOption('#langSel', tag);
    const state = await pageState(page);
    assert.equal(state.lang, tag);
    assert.equal(state.rootLang, tag);
    assert.equal(state.selected, tag);
    assert.deepEqual(state.wrong, [], `${tag}: texts not in the language`);
    labels.add(state.label);
    if (tag === 'en-GB') continue;
    // A text still in English after the switch must be one the two languages share.
    const { texts, shared } = await visibleTexts(page, tag);
    const untranslated = Object.entries(texts)
      .filter(([where, text]) => english[where] === text && /\p{L}/u.test(text) && !shared.includes(text))
      .map(([, text]) => text);
    assert.deepEqual(untranslated, [], `${tag}: texts left in English`);
  }
  assert.equal(labels.size, 6, 'each language names the Language row differently');
  assert.equal(await page.evaluate(() => localStorage.getItem('cv.lang')), 'en-GB');
});

test('the choice survives a restart and outranks the device; auto follows the device again', async (t) => {
  const profile = freshProfile(t);

  const first = await openPage(t, { languages: ['de-DE'], profile });
  await first.page.selectOption('#langSel', 'nl');
  assert.equal((await pageState(first.page)).lang, 'nl');
  await first.close();

  const second = await openPage(t, { languages: ['de-DE'], profile });
  let state = await pageState(second.page);
  assert.deepEqual([state.lang, state.choice, state.selected], ['nl', 'nl', 'nl']);
  assert.equal(state.auto, 'Taal van het apparaat (Deutsch)');
  await second.page.selectOption('#langSel', 'auto');
  state = await pageState(second.page);
  assert.deepEqual([state.lang, state.choice], ['de', 'auto']);
  await second.close();

  const third = await openPage(t, { languages: ['es-ES'], profile });
  state = await pageState(third.page);
  assert.deepEqual([state.lang, state.choice], ['es', 'auto']);
  await third.close();
});

test('a stored choice that is not one of the six counts as auto', async (t) => {
  const { page } = await openPage(t, { languages: ['nl-BE'], storage: { 'cv.lang': 'it' } });
  const state = await pageState(page);
  assert.deepEqual([state.lang, state.choice], ['nl', 'auto']);
});
