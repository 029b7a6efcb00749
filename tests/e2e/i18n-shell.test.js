// The page's languages in the real window: the device language on first start,
// every language through the selector (with a screenshot of each), and the
// choice kept across restarts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { freshUser, startShell, hasDisplay, repoRoot } from './harness/index.js';

const skip = hasDisplay ? false : 'needs a display (run under xvfb-run)';
const SHOTS = `${repoRoot}test-results/i18n-shell/`;

// Page script: optionally choose a language through the selector, then describe the panel.
const describe = (choose) => `
  const select = document.getElementById('langSel');
  const before = { lang: document.documentElement.lang, selected: select.value, stored: localStorage.getItem('cv.lang') };
  if (${JSON.stringify(choose)}) {
    select.value = ${JSON.stringify(choose)};
    select.dispatchEvent(new Event('change'));
  }
  // Show the end of the panel too: the language row and the footer notes.
  const sheet = document.getElementById('sheet');
  if (sheet) sheet.scrollTop = sheet.scrollHeight;
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await new Promise((resolve) => setTimeout(resolve, 500));
  const text = (key) => document.querySelector('[data-i18n="' + key + '"]').textContent;
  return {
    before,
    lang: document.documentElement.lang, selected: select.value, stored: localStorage.getItem('cv.lang'),
    texts: ['lang.label', 'panel.view', 'view.national', 'panel.strength', 'foot.safety'].map(text),
    auto: select.options[0].textContent
  };
`;

for (const [languages, expected, label, auto] of [
  [['cy', 'en-GB'], 'cy', 'Iaith', 'Iaith y ddyfais (Cymraeg)'],
  [['de-DE', 'de', 'en-US'], 'de', 'Sprache', 'Gerätesprache (Deutsch)']
]) {
  test(`first start in the window on a device preferring ${languages.join(', ')} shows ${expected}`, { skip }, async (t) => {
    const user = freshUser(t, { languages });
    const shell = startShell(user, { script: describe(null) });
    const result = await shell.result;
    await shell.exited;
    assert.deepEqual(shell.problems, []);
    assert.equal(result.lang, expected);
    assert.equal(result.selected, 'auto');
    assert.equal(result.stored, null);
    assert.equal(result.texts[0], label);
    assert.equal(result.auto, auto);
  });
}

test('each language in the window, with a screenshot, and the choice kept across restarts', { skip }, async (t) => {
  const user = freshUser(t, { languages: ['de-DE'] });
  const seen = new Map();
  let previous = null;
  for (const tag of ['cy', 'fr', 'de', 'nl', 'es', 'en-GB']) {
    const shell = startShell(user, { script: describe(tag), quit: false });
    try {
      const result = await shell.result;
      if (previous) {
        assert.deepEqual(result.before, { lang: previous, selected: previous, stored: previous }, `restart after ${previous}`);
      } else {
        assert.deepEqual(result.before, { lang: 'de', selected: 'auto', stored: null }, 'first start');
      }
      assert.equal(result.lang, tag);
      assert.equal(result.stored, tag);
      seen.set(tag, result.texts);
      shell.screenshot(`${SHOTS}${tag}.png`);
      assert.deepEqual(shell.problems, []);
    } finally {
      await shell.stop();
    }
    previous = tag;
  }
  // Every text differs from the British English one in at least most languages.
  const english = seen.get('en-GB');
  assert.deepEqual(english, ['Language', 'View', 'Standard', 'Strength',
    'Relief shows the shape of the ground, not what is allowed there. Check access and protection before you visit, detect or dig.']);
  for (const [tag, texts] of seen) {
    if (tag === 'en-GB') continue;
    assert.notEqual(texts[0], english[0], tag);
    assert.notEqual(texts[4], english[4], tag);
  }
});
