// Coverage answers stay put when the form of the outline data changes: every ring set's
// decoded points and its predicate's answers on seeded points, against the record kept in
// tests/fixtures/coverage-answers.json. After a deliberate change of the outlines themselves,
// rewrite the record with CORVANE_RECORD_COVERAGE=1 node --test tests/web/coverage/coverage-answers.test.js
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { loadPage } from '../page-env.js';

const RECORD = fileURLToPath(new URL('../../fixtures/coverage-answers.json', import.meta.url));
const SETS = [
  ['us-lower48', 'US_LOWER48', 'inUSLower48'], ['nl-ahn', 'NL_AHN', 'inNetherlands'], ['nl-abroad', 'NL_ABROAD', 'nearAbroadNL'],
  ['nz-linz', 'NZ_LINZ', 'inNewZealand'], ['ca-hrdem', 'CA_HRDEM', 'inCanadaHRDEM'], ['ca-land', 'CA_LAND', 'inCanadaLand'],
  ['dk-dhm', 'DK_DHM', 'inDenmark'], ['dk-abroad', 'DK_ABROAD', 'nearAbroadDK'], ['at-als', 'AT_ALS', 'inAustria'],
  ['at-abroad', 'AT_ABROAD', 'nearAbroadAT'],
];

// Seeded points over the box grown by a tenth on each side, so the edges and the outside
// are asked too; answers as a string of 0 and 1.
function answers(inside, [w, s, e, n], count = 6000) {
  let seed = 20261213;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const dx = (e - w) / 10, dy = (n - s) / 10;
  let out = '';
  for (let k = 0; k < count; k++) out += inside(w - dx + (e - w + 2 * dx) * next(), s - dy + (n - s + 2 * dy) * next()) ? '1' : '0';
  return out;
}

// Fresh pages, so the predicates are asked before anything reads the data records.
function current() {
  const result = {};
  for (const [file, data, predicate] of SETS) {
    const page = loadPage(['coverage/ring-set.js', `coverage/data/${file}.js`]);
    const box = readBox(file);
    const said = answers(page[predicate], box);
    const set = page[data];
    result[data] = {
      points: createHash('sha256').update(JSON.stringify({ bbox: [...set.bbox], rings: set.rings })).digest('hex'),
      inside: createHash('sha256').update(said).digest('hex'),
      hits: said.split('1').length - 1,
    };
  }
  return result;
}

// The box as the module states it, read without touching the data record.
function readBox(file) {
  const text = readFileSync(fileURLToPath(new URL(`../../../web/coverage/data/${file}.js`, import.meta.url)), 'utf8');
  return JSON.parse(/bbox: (\[[^\]]*\])/.exec(text)[1]);
}

test('every ring set unpacks to the recorded points and answers as recorded', () => {
  const now = current();
  if (process.env.CORVANE_RECORD_COVERAGE === '1') writeFileSync(RECORD, `${JSON.stringify(now, null, 2)}\n`);
  const recorded = JSON.parse(readFileSync(RECORD, 'utf8'));
  for (const [, data] of SETS) {
    assert.ok(now[data].hits > 0, `${data}: no seeded point inside`);
    assert.deepEqual(now[data], recorded[data], data);
  }
});
