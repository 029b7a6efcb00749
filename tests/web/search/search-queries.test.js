// The table of realistic searches (search-queries.table.js) against the built index in
// web/: landscapes, waters, islands, named sites, other-language names, first-letter
// slips, namesakes near and far, qualifiers and typed positions, each judged by how far
// the first answer lies from where the place really is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { loadSearch } from './search-helpers.js';
import { webRoot } from '../page-env.js';
import { scoreQueries } from './search-queries.js';

const built = existsSync(`${webRoot}places/index.json`) && existsSync(`${webRoot}heritage/index.json`);
// The searches the index does not yet answer well, kept in the table so that a score
// change either way shows.
const KNOWN_MISSES = 3;

test('realistic searches land near the real place', { skip: !built && 'no built index in web/' }, async () => {
  const { CVSearch } = loadSearch({ root: webRoot });
  const { total, passed, misses } = await scoreQueries(CVSearch);
  console.log(`search table: ${passed}/${total}${misses.length ? '\n  ' + misses.join('\n  ') : ''}`);
  assert.ok(misses.length <= KNOWN_MISSES, misses.join('\n'));
});
