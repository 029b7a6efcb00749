// The proximity notice and the coverage note in the served page, over the fixture's
// monument files: a notice's life from first warning to dismissal and back, the
// demonstration, and a copy that carries no monument data at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';
import { mapServers } from './harness/map-helpers.js';
import { withMonuments } from './harness/monument-fixture.js';
import { SQUARE, M_PER_DEG_LAT } from '../fixtures/monuments/fixture.mjs';

const MID = (SQUARE.west + SQUARE.east) / 2;
const SPOTS = {
  onSquare: [MID, 51.395],
  nearSquare: [MID, SQUARE.north + 49 / M_PER_DEG_LAT],
  onCorner: [-1.6, 51.4],
  away: [-1.5, 51.3],
};

/** What the notice shows, and what the usage counter and vibration were asked for so far. */
const state = (page) => page.evaluate(() => {
  const box = document.getElementById('smAlert');
  const note = document.getElementById('coverNote');
  return {
    title: box && !box.hidden ? box.querySelector('.sm-title').textContent : null,
    name: box && !box.hidden ? box.querySelector('.sm-name').textContent : null,
    counted: window.counted.length,
    vibrated: window.vibrated.length,
    note: note && !note.hidden ? note.textContent : null,
  };
});
const check = (page, [lng, lat], accuracy = 0) => page.evaluate(([lng, lat, accuracy]) => window.checkProtected(lng, lat, accuracy), [lng, lat, accuracy]);

async function watchedPage(t, options) {
  const { page, base } = await openPage(t, options);
  await withMonuments(page, base);
  await page.evaluate(() => {
    window.counted = [];
    window.vibrated = [];
    window.CVBeacon = { count: (name) => window.counted.push(name) };
    Object.defineProperty(navigator, 'vibrate', { configurable: true, value: (ms) => { window.vibrated.push(ms); return true; } });
  });
  return page;
}

test('the notice: new monument, same monument, dismissed, away and back, another monument', async (t) => {
  await mapServers(t);
  const page = await watchedPage(t);
  const on = 'You are on a Scheduled Monument', near50 = 'About 50 m from a Scheduled Monument';
  const square = 'Square enclosure on Test Down', barrow = 'Barrow across the cell corner';
  // step, position, what shows afterwards: title, name, alerts counted, vibrations
  const steps = [
    ['a new monument warns', SPOTS.onSquare, on, square, 1, 1],
    ['the same monument, nearer its edge, re-titles quietly', SPOTS.nearSquare, near50, square, 1, 1],
    ['dismissed', 'dismiss', null, null, 1, 1],
    ['dismissed stays silent inside its radius', SPOTS.onSquare, null, null, 1, 1],
    ['another monument still warns', SPOTS.onCorner, on, barrow, 2, 2],
    ['away from both', SPOTS.away, null, null, 2, 2],
    ['back on the first: the dismissal has lapsed', SPOTS.onSquare, on, square, 3, 3],
  ];
  for (const [label, where, title, name, counted, vibrated] of steps) {
    if (where === 'dismiss') await page.locator('#smAlert button').click();
    else await check(page, where);
    assert.deepEqual(await state(page), { title, name, counted, vibrated, note: null }, label);
  }
  assert.equal(await page.locator('#smAlert').getAttribute('role'), 'alert');
  assert.equal(await page.locator('#smAlert button').getAttribute('aria-label'), 'Dismiss');
  assert.equal(await page.locator('#smAlert button').textContent(), 'OK');

  // Hidden areas still warn, and a language change re-titles the notice.
  await page.evaluate(() => document.getElementById('smOn').click());
  await check(page, SPOTS.nearSquare);
  assert.equal((await state(page)).title, near50);
  assert.equal(await page.locator('#smNote').isVisible(), true);
  await page.evaluate(() => window.CVI18n.set('cy'));
  assert.equal((await state(page)).title, 'Tua 50 m o Heneb Gofrestredig');
  assert.equal(await page.locator('#smAlert button').textContent(), 'Iawn');

  // Location gone: the notice goes with it.
  await page.evaluate(() => window.checkProtected());
  assert.equal((await state(page)).title, null);
});

test('the demonstration flies to Maiden Castle and shows a demo notice', async (t) => {
  await mapServers(t);
  const page = await watchedPage(t);
  await page.locator('#demoAlert').evaluate((b) => b.click());
  await page.waitForFunction(() => document.getElementById('smAlert') && !document.getElementById('smAlert').hidden, null, { timeout: 60000 });
  const s = await state(page);
  assert.deepEqual(s, { title: 'Demo: you are on a Scheduled Monument', name: 'Hillfort at Maiden Castle', counted: 1, vibrated: 1, note: null });
  assert.equal(await page.locator('.me-dot.demo').getAttribute('title'), 'Demo position');
  // A real fix at the same monument afterwards keeps the notice as it is: same monument, not new.
  await check(page, [-2.4675, 50.6942]);
  assert.equal((await state(page)).title, 'Demo: you are on a Scheduled Monument');
  await check(page, SPOTS.away);
  await check(page, [-2.4675, 50.6942]);
  assert.equal((await state(page)).title, 'You are on a Scheduled Monument');
});

test('a copy without monument data says so in England and never gives an all-clear', async (t) => {
  await mapServers(t);
  const { page, base } = await openPage(t);
  await withMonuments(page, base, null);
  const missing = 'This copy has no protected-site data for England. Check the official map (Historic England) before detecting or digging.';
  await page.waitForFunction(() => document.getElementById('coverNote') && !document.getElementById('coverNote').hidden);
  assert.equal(await page.locator('#coverNote').textContent(), missing);
  assert.equal(await page.locator('#smMissing').textContent(),
    'Not included in this copy: it carries no Scheduled Monument data. Check Historic England’s map before detecting or digging.');
  assert.equal(await page.locator('#smOn').isDisabled(), true);
  assert.equal(await page.locator('#smOn').isChecked(), false, 'drawn off');
  assert.equal(await page.evaluate(() => window.CVSafety.dataState()), 'missing');

  // Over Wales the usual note, back over England the missing-data note.
  const jump = (center) => page.evaluate((center) => new Promise((r) => {
    window.CV.map.once('moveend', r);
    window.CV.map.jumpTo({ center, zoom: 12 });
  }), center);
  await jump([-3.6, 52.3]);
  assert.equal(await page.locator('#coverNote').textContent(),
    'This copy has no protected-site data. In Wales check Cadw, Scotland HES, NI DfC.');
  await jump([-1.6, 51.4]);
  assert.equal(await page.locator('#coverNote').textContent(), missing);
  // No monument areas are drawn, so the map credits no monument data.
  assert.equal(await page.evaluate(() => window.CV.map.getLayoutProperty('sm-fill', 'visibility')), 'none');
  await page.evaluate(() => new Promise((r) => { window.CV.map.once('idle', r); window.CV.map.triggerRepaint(); }));
  assert.doesNotMatch(await page.locator('.maplibregl-ctrl-attrib-inner').textContent(), /Historic England/);

  assert.equal(await page.locator('#demoAlert').isHidden(), true, 'no sample notice that could only fly in silence');
  await check(page, [-2.4675, 50.6942]);
  assert.equal(await page.locator('#smAlert').count(), 0, 'no notice, and no quiet all-clear either');
  assert.equal(await page.locator('#coverNote').textContent(), missing);
  assert.equal(await page.evaluate(() => window.CV.monumentNear(-2.4675, 50.6942)), null);

  // Switching language translates the missing-data note.
  await page.evaluate(() => window.CVI18n.set('es'));
  assert.equal(await page.locator('#coverNote').textContent(),
    'Esta copia no tiene datos de sitios protegidos de Inglaterra. Comprueba el mapa oficial (Historic England) antes de detectar o excavar.');
});
