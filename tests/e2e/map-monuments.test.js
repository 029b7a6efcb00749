// The map core's side of scheduled monuments in Chromium: red areas from zoom 11 and names
// from 14.5 drawn from the fixture's monument files, only the newest view's answer shown,
// and the protected-site alert demonstration with reduced motion and a double press.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';
import { mapServers, settled, jumpTo } from './harness/map-helpers.js';
import { withMonuments } from './harness/monument-fixture.js';

const MAIDEN = [-2.469, 50.6942];

/** How many rendered features each monument layer has in the whole view, once the view's load has run. */
async function rendered(page) {
  // The map core debounces view loads by 250 ms; give the load and a frame time to land.
  await page.waitForTimeout(600);
  await settled(page, { tiles: false });
  return page.evaluate(() => {
    const map = window.CV.map;
    const count = (id) => new Set(map.queryRenderedFeatures({ layers: [id] }).map((f) => f.properties.ListEntry)).size;
    return { fill: count('sm-fill'), line: count('sm-line'), label: count('sm-label') };
  });
}

test('monument areas show from zoom 11 and their names from 14.5', async (t) => {
  await mapServers(t);
  const { page, base } = await openPage(t, { hash: `14.6/${MAIDEN[1]}/${MAIDEN[0]}` });
  await withMonuments(page, base);
  await page.waitForFunction(() => window.CV.map.queryRenderedFeatures({ layers: ['sm-label'] }).length > 0, null, { timeout: 60000 });
  const cases = [
    [14.6, { fill: 1, line: 1, label: 1 }],
    [14.4, { fill: 1, line: 1, label: 0 }],
    [11.1, { fill: 1, line: 1, label: 0 }],
    [10.9, { fill: 0, line: 0, label: 0 }],
  ];
  for (const [zoom, expected] of cases) {
    await jumpTo(page, { center: MAIDEN, zoom });
    assert.deepEqual(await rendered(page), expected, `zoom ${zoom}`);
  }
  // Switched off, the three layers go together and the note says the law still applies.
  await page.evaluate(() => { const s = document.getElementById('smOn'); s.click(); });
  await jumpTo(page, { center: MAIDEN, zoom: 14.6 });
  assert.deepEqual(await rendered(page), { fill: 0, line: 0, label: 0 });
  assert.equal(await page.locator('#smNote').isVisible(), true);
});

test('an earlier view’s monuments arriving after a later view’s are dropped', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t);
  await settled(page, { tiles: false });
  const shown = await page.evaluate(async () => {
    const map = window.CV.map;
    const answers = [];
    window.cachedMonuments = (bounds) => new Promise((resolve) => answers.push({ bounds, resolve }));
    const area = (name) => ({ type: 'FeatureCollection', features: [{ type: 'Feature', properties: { Name: name, ListEntry: 1 },
      geometry: { type: 'Polygon', coordinates: [[[0, 0], [0.001, 0], [0.001, 0.001], [0, 0]]] } }] });
    const move = (center) => new Promise((resolve) => { map.once('moveend', resolve); map.jumpTo({ center }); });
    const asked = async (n) => { while (answers.length < n) await new Promise((r) => setTimeout(r, 50)); };
    await move([-1.60, 51.40]);
    await asked(1);
    await move([-1.50, 51.40]);
    await asked(2);
    answers[1].resolve(area('later view'));
    await new Promise((r) => setTimeout(r, 50));
    answers[0].resolve(area('earlier view'));
    await new Promise((r) => setTimeout(r, 100));
    const data = await map.getSource('sm').getData();
    return data.features.map((f) => f.properties.Name);
  });
  assert.deepEqual(shown, ['later view']);
});

test('the alert demonstration runs with reduced motion, and once for a double press', async (t) => {
  await mapServers(t);
  const { page, base } = await openPage(t);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await withMonuments(page, base);
  const probe = () => page.evaluate(() => {
    const box = document.getElementById('smAlert');
    return {
      title: box && !box.hidden ? box.querySelector('.sm-title').textContent : null,
      checks: window.demoChecks,
      dots: document.querySelectorAll('.me-dot.demo').length,
    };
  });
  await page.evaluate(() => {
    window.demoChecks = 0;
    const check = window.checkProtected;
    window.checkProtected = (...args) => { window.demoChecks++; return check(...args); };
    document.getElementById('demoAlert').click();
  });
  await page.waitForFunction(() => document.getElementById('smAlert') && !document.getElementById('smAlert').hidden, null, { timeout: 60000 });
  assert.deepEqual(await probe(), { title: 'Demo: you are on a Scheduled Monument', checks: 1, dots: 1 });

  // With motion: two presses during one flight make one check and one dot.
  await page.emulateMedia({ reducedMotion: 'no-preference' });
  await jumpTo(page, { center: [-1.6745, 51.3925], zoom: 13.5 });
  await page.evaluate(() => {
    window.demoChecks = 0;
    const button = document.getElementById('demoAlert');
    button.click();
    setTimeout(() => button.click(), 300);
  });
  await page.waitForFunction(() => window.demoChecks > 0 && !window.CV.map.isMoving(), null, { timeout: 60000 });
  await page.waitForTimeout(500);
  const after = await probe();
  assert.equal(after.checks, 1);
  assert.equal(after.dots, 1, 'a new run replaces the last run’s dot');
  assert.equal(after.title, 'Demo: you are on a Scheduled Monument');
});
