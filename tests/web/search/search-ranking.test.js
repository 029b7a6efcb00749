// Which namesake answers first, and when a qualifier after a name fits, on the fixture
// index (tests/data/fixtures/search; its README tells each row's story).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadSearch, noFixture } from './search-helpers.js';

const WEYMOUTH = [-2.45, 50.61];
const first = (answer) => {
  const item = answer.items[0];
  return item && { title: item.title, sub: item.sub, fuzzy: !!item.fuzzy };
};

test('the namesake in view wins, a main name outranks another name, far larger cities stay first',
  { skip: noFixture }, async () => {
    const { CVSearch } = loadSearch();
    const rows = [
      // Text, map centre, the first answer's title and second line.
      ['Portland', WEYMOUTH, 'Isle of Portland', 'Island · Dorset'],
      ['Portland', [-122.6, 45.5], 'Portland', 'City · Oregon, USA'],
      ['Boston', [-0.03, 52.98], 'Boston', 'Town · Lincolnshire'],
      ['Boston', [-71.1, 42.4], 'Boston', 'City · Massachusetts, USA'],
      // Dayton's other name "Venice" never beats the Venice, even seen from Dayton.
      ['Venice', [-84.2, 39.76], 'Venice', 'City · Italy'],
      ['München', WEYMOUTH, 'München (Munich)', 'City · Bavaria, Germany'],
      ['Stonehenge', WEYMOUTH, 'Stonehenge', 'Ancient site · Wiltshire'],
      ['Dartmoor', WEYMOUTH, 'Dartmoor', 'National park · England'],
      ['Dartmoor National Park', WEYMOUTH, 'Dartmoor', 'National park · England'],
      ['River Severn', WEYMOUTH, 'River Severn', 'River mouth · Newport'],
      ['Pentre Ifan Burial Chamber', WEYMOUTH, 'Pentre Ifan Burial Chamber (Pentre Ifan Chambered Tomb)', 'Burial mound · Pembrokeshire'],
    ];
    for (const [text, centre, title, sub] of rows) {
      assert.deepEqual(first(await CVSearch.suggest(text, centre)), { title, sub, fuzzy: false }, `${text} at ${centre}`);
    }
    // Other names that are codes, links or in other scripts are not kept.
    for (const text of ['MUC', 'STH', 'Мюнхен']) {
      const answer = await CVSearch.suggest(text, WEYMOUTH);
      assert.ok(!answer.items.some((i) => /Munich|Stonehenge/.test(i.title) && !i.fuzzy), text);
    }
  });

test('a qualifier keeps a place only when it names the place\'s own area or one it lies in',
  { skip: noFixture }, async () => {
    const { CVSearch } = loadSearch();
    // Boston, Lincolnshire through the county's short form; never Lincoln, Massachusetts.
    const lincs = await CVSearch.suggest('Boston, Lincs', [-1.5, 52.5]);
    assert.deepEqual(first(lincs), { title: 'Boston', sub: 'Town · Lincolnshire', fuzzy: false });
    assert.ok(!lincs.items.some((i) => /Massachusetts/.test(i.sub)));
    // A qualifier no Boston fits is no confident answer: at most a "Did you mean".
    for (const text of ['Boston, Kent', 'Lincoln, Lincs']) {
      const answer = await CVSearch.suggest(text, [-1.5, 52.5]);
      assert.ok(answer.items.every((i) => i.fuzzy) && (!answer.items.length || answer.didYouMean), text);
    }
    assert.deepEqual(first(await CVSearch.suggest('Portland OR', WEYMOUTH)),
      { title: 'Portland', sub: 'City · Oregon, USA', fuzzy: false });
  });

test('a slip in the first two letters is still corrected, though it sends the query to another shard',
  { skip: noFixture }, async () => {
    const { CVSearch } = loadSearch();
    for (const text of ['Kittlehampton', 'Iltlehampton']) {
      const answer = await CVSearch.suggest(text, WEYMOUTH);
      assert.equal(answer.didYouMean, 'Littlehampton', text);
    }
  });

test('left out of the place index: Northern Ireland, administrative records, hills the hills file has, repeats',
  { skip: noFixture }, async () => {
    const { CVSearch } = loadSearch();
    const whole = async (text) => (await CVSearch.suggest(text, WEYMOUTH)).items.filter((i) => !i.fuzzy && i.title === text);
    assert.equal((await whole('Lough Neagh')).length, 0);
    assert.equal((await whole('Wiltshire')).length, 0);
    assert.deepEqual([...(await whole('The Cheviot')).map((i) => i.sub)], ['Hill · Northumberland']);
    assert.equal((await whole('Stonehenge')).length, 1);
    // A Northern Ireland postcode is named as missing from this copy rather than "No matches".
    const bt = await CVSearch.suggest('BT1 1AA', WEYMOUTH);
    assert.equal(bt.items.length, 0);
    assert.equal(bt.notice, 'search2.noNorthernIreland');
  });
