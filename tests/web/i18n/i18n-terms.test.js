// The reviewed terms of the translated packs (docs/i18n-glossary.md): a rejected
// term must not creep back into any text of its pack, and the keys that carry
// the chosen term must keep it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const TRANSLATED = ['cy', 'fr', 'de', 'nl', 'es'];
const packs = loadPage(['en-GB', ...TRANSLATED].map((tag) => `i18n/${tag}.js`)).CV_I18N;

const texts = (value) => (typeof value === 'string' ? [value] : Object.values(value ?? {}));
const NNBSP = '\u202f';

// language, term rejected anywhere in the pack, term used instead, keys that carry it
const TERMS = [
  ['cy', /golygon manwl/i, 'golygon gwell', ['demos.enhanced']],
  ['cy', /yn dangos (yn y cyfamser|yma)\b/, 'i’w gweld', ['note.proOffline', 'note.proOutside.at']],
  ['cy', /ddim ar gael/, 'Nid yw’r lleoliad ar gael', ['map.locUnavailable']],
  ['cy', /safle demo/i, 'Lleoliad demo', ['demo.position']],
  ['fr', /vue du ciel/i, 'iel visible', ['view.svf', 'note.svf', 'note.combined']],
  ['fr', /terrassement/i, ' en terre', ['note.detail', 'demo.newark']],
  ['fr', /Combiné(?!e)/, 'Combinée', ['view.combined', 'note.combined']],
  ['fr', /agence cartographique/i, 'institut cartographique', ['note.national']],
  ['fr', /instant à venir/, 'à s’afficher', ['note.proFirst']],
  ['de', /Schattierung/, 'Schummerung', ['view.hillshade', 'note.hillshade', 'note.combined']],
  ['de', /Vermessungsverwaltung/, 'Vermessungsbehörde', ['note.national']],
  ['de', /, flach$/, 'ohne Neigung', ['map.northUp']],
  ['nl', /(^|[^\p{L}])(je|jij|jouw)(?![\p{L}])/iu, 'Uw ', ['loc.https']],
  ['nl', /om het te zien/, 'om deze weergave te zien', ['note.proZoom']],
  ['es', /movimientos de tierra/i, 'estructuras de tierra', ['note.detail']],
  ['es', /agencia cartográfica/i, 'instituto cartográfico', ['note.national']],
  ['es', /en plano/, 'sin inclinación', ['map.northUp']],
];

test('rejected terms stay out of their pack and the chosen terms stay in', () => {
  const problems = [];
  for (const [tag, rejected, chosen, keys] of TERMS) {
    const strings = packs[tag].strings;
    for (const [key, value] of Object.entries(strings)) {
      // A name that British English carries as well (a data credit) is not a translation slip.
      const english = texts(packs['en-GB'].strings[key]).join('\n');
      if (texts(value).some((text) => rejected.test(text)) && !rejected.test(english))
        problems.push(`${tag} ${key}: uses ${rejected}`);
    }
    for (const key of keys) {
      if (!texts(strings[key]).some((text) => text.includes(chosen)))
        problems.push(`${tag} ${key}: lacks “${chosen}”`);
    }
  }
  assert.deepEqual(problems, []);
});

test('French notes put a narrow no-break space before every colon and semicolon', () => {
  const notes = Object.entries(packs.fr.strings).filter(([key]) => key.startsWith('note.'));
  assert.ok(notes.some(([, value]) => texts(value).some((text) => /[:;]/.test(text))), 'the French notes hold colons');
  const problems = [];
  for (const [key, value] of notes) {
    for (const text of texts(value)) {
      for (const m of text.matchAll(/[:;]/g)) {
        if (text[m.index - 1] !== NNBSP) problems.push(`${key}: “${text.slice(Math.max(0, m.index - 12), m.index + 1)}”`);
      }
    }
  }
  assert.deepEqual(problems, []);
});

test('every translated pack keeps its mark of awaiting native review', () => {
  for (const tag of TRANSLATED) assert.match(packs[tag].meta.review, /awaiting review by a native speaker/, tag);
});
