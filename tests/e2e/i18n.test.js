// The page's language in Chromium: the device's preferred languages on first
// start, the selector switching every visible text, and the choice kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { openPage, freshProfile } from './harness/index.js';

const LANGUAGES = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];

/** What the page shows: its language, the choice, and each visible text that no translation key produced. */
function pageState(page) {
  return page.evaluate(() => {
    const marked = '[data-i18n],[data-i18n-html],select,output,script,style';
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const unmarked = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (!node.textContent.trim() || el.closest(marked) || !el.checkVisibility()) continue;
      unmarked.push(node.textContent.trim());
    }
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
      unmarked, wrong
    };
  });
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
  const labels = new Set();
  for (const tag of [...LANGUAGES.slice(1), 'en-GB']) {
    await page.selectOption('#langSel', tag);
    const state = await pageState(page);
    assert.equal(state.lang, tag);
    assert.equal(state.rootLang, tag);
    assert.equal(state.selected, tag);
    assert.deepEqual(state.wrong, [], `${tag}: texts not in the language`);
    assert.deepEqual(state.unmarked, [], `${tag}: visible texts without a translation key`);
    labels.add(state.label);
  }
  assert.equal(labels.size, 6, 'each language names the Language row differently');
  assert.equal(await page.evaluate(() => localStorage.getItem('cv.lang')), 'en-GB');
});

test('the choice survives a restart and outranks the device; auto follows the device again', async (t) => {
  const profile = freshProfile();
  t.after(() => rmSync(profile, { recursive: true, force: true }));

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
});

test('a stored choice that is not one of the six counts as auto', async (t) => {
  const { page } = await openPage(t, { languages: ['nl-BE'], storage: { 'cv.lang': 'it' } });
  const state = await pageState(page);
  assert.deepEqual([state.lang, state.choice], ['nl', 'auto']);
});
