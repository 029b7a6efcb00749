// The search box in the served page in Chromium, over the embedded place index and
// the fake service API: typing key by key, the combo box as assistive technology
// reads it, picking with the keyboard, recents across a restart, online results
// merged or dropped when late, Enter waiting for them, link look-ups and incoming text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, freshProfile, fakeServer } from './harness/index.js';
import { fakeApi } from './harness/fake-api.js';
import { streetTile, streetTileJson, tileOf } from './harness/map-fixtures.js';
import { settled } from './harness/map-helpers.js';

async function servers(t) {
  const api = await fakeApi();
  const street = await fakeServer('street', (req, res, r) => {
    const send = (type, body) => { res.writeHead(200, { 'Content-Type': type }); res.end(body); };
    if (r.path.startsWith('/planet/')) { const { z, x, y } = tileOf(r.url); return send('application/x-protobuf', streetTile(z, x, y)); }
    if (r.path === '/planet') return send('application/json', JSON.stringify(streetTileJson(new URL(r.url).origin)));
  });
  t.after(() => Promise.all([api.close(), street.close()]));
  return api;
}

async function ready(t, options = {}) {
  const opened = await openPage(t, options);
  await settled(opened.page, { tiles: false });
  const usable = await opened.page.evaluate(() => typeof CVSearch.suggest === 'function' && !!document.getElementById('srch-list'));
  if (!usable) t.skip('this build has no place search');
  return usable ? opened : null;
}

const titles = (page) => page.$$eval('#srch-list [role=option] .srch-title', (els) => els.map((e) => e.textContent));
const centre = (page) => page.evaluate(() => { const c = CV.map.getCenter(); return [c.lng, c.lat]; });
const moved = (page) => page.waitForFunction(() => !CV.map.isMoving() && document.querySelector('.srch-pin'), null, { timeout: 60000 });
const near = ([lon, lat], [lon2, lat2]) => Math.abs(lon - lon2) < 0.01 && Math.abs(lat - lat2) < 0.01;

test('typing, the combo box, a keyboard pick and recents after a restart', async (t) => {
  const api = await servers(t);
  const profile = freshProfile(t);
  const first = await ready(t, { profile });
  if (!first) return;
  const { page } = first;
  await page.click('#q');
  await page.keyboard.type('avebury', { delay: 60 });
  await page.waitForFunction(() => document.getElementById('srch-foot').textContent !== '', null, { timeout: 60000 });
  const listed = await titles(page);
  assert.equal(listed[0], 'Avebury');
  assert.ok(listed.includes('Maiden Newton'), `online results merged: ${listed}`);
  assert.equal(api.calls.filter((c) => c.path === '/geocode').length, 1, 'one online request for the typed word');
  assert.equal(await page.$eval('#srch-list [role=option] b', (b) => b.textContent), 'Avebury');

  await page.keyboard.press('ArrowDown');
  const combo = await page.locator('#search').ariaSnapshot();
  assert.match(combo, /combobox "Search a place, postcode or lat, lon" \[expanded\]: avebury/);
  assert.match(combo, /listbox "Search suggestions":\n\s+- option "Avebury, [^"]+" \[selected\]/);
  assert.match(combo, /button "Clear search"/);
  assert.match(combo, /button "Paste a link, place or coordinates"/);
  assert.equal(await page.getAttribute('#q', 'aria-activedescendant'), 'srch-opt-0');

  await page.keyboard.press('Enter');
  await moved(page);
  assert.ok(near(await centre(page), [-1.854, 51.428]), `flown to Avebury: ${await centre(page)}`);
  assert.equal(await page.getAttribute('#q', 'aria-expanded'), 'false');
  assert.equal(await page.$eval('.srch-pin-name', (e) => e.textContent), 'Avebury');
  await first.close();

  const second = await ready(t, { profile });
  await second.page.click('#q');
  await second.page.waitForSelector('#srch-head .srch-head-title');
  assert.equal(await second.page.textContent('#srch-head .srch-head-title'), 'Recent searches');
  assert.deepEqual(await titles(second.page), ['Avebury']);
});

test('online answers: a late one is dropped, and Enter waits for them', async (t) => {
  await servers(t);
  const opened = await ready(t);
  if (!opened) return;
  const { page } = opened;
  const stale = { results: [{ name: 'Stale Place', kind: 'village', area: 'Nowhere', lat: 51, lon: -1 }] };
  await page.route('**/geocode?**', async (route) => {
    const q = new URL(route.request().url()).searchParams.get('q');
    if (q === 'qwer') {
      await new Promise((r) => setTimeout(r, 1200));
      return route.fulfill({ status: 200, contentType: 'application/json', headers: { 'Access-Control-Allow-Origin': '*' }, body: JSON.stringify(stale) });
    }
    if (q === 'zzyzx') await new Promise((r) => setTimeout(r, 800));
    return route.continue();
  });

  await page.click('#q');
  const asked = page.waitForRequest((r) => r.url().includes('q=qwer&'));
  await page.keyboard.type('qwer', { delay: 30 });
  await asked;
  await page.keyboard.type('t');
  await page.waitForTimeout(1600);
  assert.ok(!(await titles(page)).includes('Stale Place'), 'the late answer for "qwer" is not shown');

  await page.fill('#q', '');
  await page.keyboard.type('zzyzx', { delay: 0 });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('srch-msg').textContent === 'Searching online…', null, { timeout: 60000 });
  await moved(page);
  assert.ok(near(await centre(page), [-2.4694, 50.6948]), 'flown to the first online result');
  assert.equal(await page.inputValue('#q'), 'Maiden Castle');
});

test('short map links: look-up messages, then a pick; incoming text at start-up', async (t) => {
  const api = await servers(t);
  const opened = await ready(t);
  if (!opened) return;
  const { page } = opened;
  const link = 'https://maps.app.goo.gl/xYz123';
  const reads = await page.evaluate((link) => !!window.CVLinks && (CVLinks.parse(link) || {}).type === 'short', link);
  if (reads) {
    const paste = async () => {
      await page.fill('#q', '');
      await page.focus('#q');
      await page.evaluate((link) => {
        const q = document.getElementById('q');
        q.value = link;
        q.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
      }, link);
    };
    const message = (text) => page.waitForFunction((text) => document.getElementById('srch-msg').textContent === text, text, { timeout: 60000 });
    api.answer('/resolve', 429, { times: 1 });
    await paste();
    await message('Too many look-ups: try again in a minute');
    await page.evaluate(() => localStorage.setItem('cv.searchOnline', '0'));
    await paste();
    await message('Online look-ups are turned off');
    await page.evaluate(() => localStorage.removeItem('cv.searchOnline'));
    await paste();
    await page.keyboard.press('Enter');
    await moved(page);
    assert.ok(near(await centre(page), [-1.80431, 51.09318]), 'flown to the looked-up place');
  } else {
    t.diagnostic('this build reads no short map links');
  }

  // The desktop shell hands command-line text over as the page's q parameter.
  const started = await ready(t, { path: `index.html?q=${encodeURIComponent('corvanemaps:?q=SU 12 45')}` });
  await moved(started.page);
  const shown = await started.page.evaluate(() => [document.getElementById('q').value, !!CV.map.getLayer('srch-sq')]);
  assert.deepEqual(shown, ['SU 12 45', true]);
});
