// A few searches against the built index in web/ (skipped where this checkout has
// none): a real village, hill, postcode sector and hillfort, a name with a US state, and
// a hill found by the later part of its name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { loadSearch } from './search-helpers.js';
import { webRoot } from '../page-env.js';

const built = existsSync(`${webRoot}places/index.json`) && existsSync(`${webRoot}heritage/index.json`);

test('real places, a postcode sector and a hillfort from the built index', { skip: !built && 'no built index in web/' }, async () => {
  const { CVSearch } = loadSearch({ root: webRoot });
  const first = async (text) => {
    const answer = await CVSearch.suggest(text, [-1.5, 52.5]);
    assert.equal(answer.error, false, text);
    const item = answer.items[0];
    return [item.type, item.title, item.sub];
  };
  const rows = [
    ['Avebury', ['place', 'Avebury', 'Village · Wiltshire']],
    ['scafell pike', ['place', 'Scafell Pike', 'Hill · Cumberland']],
    ['SO17 1', ['postcode', 'SO17 1', 'Postcode sector · Westwood Park, Southampton']],
    ['Hambledon Hill', ['heritage', 'Hambledon Hill', 'Hillfort · Dorset']],
    ['Portland OR', ['place', 'Portland', 'City · Oregon, USA']],
    ['Yr Wyddfa', ['place', 'Snowdon - Yr Wyddfa', 'Hill · Gwynedd']]
  ];
  for (const [text, want] of rows) assert.deepEqual(await first(text), want, text);
  const swansea = (await CVSearch.suggest('Swansea', [-3.9, 51.6])).items[0];
  assert.deepEqual([swansea.title, swansea.value], ['Swansea (Abertawe)', 'Swansea']);
  const credits = (await CVSearch.heritageCredits()).join('\n');
  assert.match(credits, /Atlas of Hillforts of Britain and Ireland \(CC BY-SA 4\.0\)/);
  assert.match(credits, /\(Cadw\), licensed under the Open Government Licence v3\.0/);
});
