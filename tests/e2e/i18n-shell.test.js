// The page's languages in the real window: the device language on first start,
// every language through the selector (with a screenshot of each), and the
// choice kept across restarts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runShell, shellHome, removeHome, hasDisplay, repoRoot } from './harness/index.js';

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
    const home = shellHome();
    t.after(() => removeHome(home));
    const run = await runShell({ home, languages, script: describe(null) });
    assert.deepEqual(run.problems, []);
    assert.equal(run.result.lang, expected);
    assert.equal(run.result.selected, 'auto');
    assert.equal(run.result.stored, null);
    assert.equal(run.result.texts[0], label);
    assert.equal(run.result.auto, auto);
  });
}

test('each language in the window, with a screenshot, and the choice kept across restarts', { skip }, async (t) => {
  const home = shellHome();
  t.after(() => removeHome(home));
  const seen = new Map();
  let previous = null;
  for (const tag of ['cy', 'fr', 'de', 'nl', 'es', 'en-GB']) {
    const run = await runShell({ home, languages: ['de-DE'], script: describe(tag), keepOpen: true });
    try {
      if (previous) {
        assert.deepEqual(run.result.before, { lang: previous, selected: previous, stored: previous }, `restart after ${previous}`);
      } else {
        assert.deepEqual(run.result.before, { lang: 'de', selected: 'auto', stored: null }, 'first start');
      }
      assert.equal(run.result.lang, tag);
      assert.equal(run.result.stored, tag);
      seen.set(tag, run.result.texts);
      run.screenshot(`${SHOTS}${tag}.png`);
      assert.deepEqual(run.problems, []);
    } finally {
      await run.stop();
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
