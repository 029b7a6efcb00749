// The map without its graphics: a browser with WebGL switched off, and a WebGL context
// lost and given back while the map runs. The page says why the map is empty and what to
// try, and everything that needs no map keeps working.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';
import { mapServers, settled } from './harness/map-helpers.js';

const notice = (page) => page.evaluate(() => {
  const box = document.getElementById('graphicsNotice');
  return box && !box.hidden ? box.innerText : null;
});

test('with WebGL switched off the page says so, and search and the panel still work', async (t) => {
  await mapServers(t);
  const { page, problems } = await openPage(t, { args: ['--disable-webgl', '--disable-3d-apis'], languages: ['fr'] });
  await page.waitForFunction(() => !!document.getElementById('graphicsNotice'), null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => !!window.CV && !('map' in window.CV)), true, 'no map on CV');
  const text = await notice(page);
  assert.match(text, /WebGL/);
  assert.match(text, /accélération matérielle/, 'a browser is told to turn on WebGL or hardware acceleration');

  // Every later module loaded: the search box answers and a pick does not throw.
  await page.evaluate(() => CVI18n.set('en-GB'));
  assert.match(await notice(page), /hardware acceleration/);
  assert.equal(await page.evaluate(() => typeof CV.toast), 'function');
  await page.click('#q');
  await page.keyboard.type('avebury', { delay: 30 });
  await page.waitForFunction(() => [...document.querySelectorAll('#srch-list [role=option] .srch-title')]
    .some((e) => e.textContent === 'Avebury'), null, { timeout: 60000 });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('q').value.startsWith('Avebury'), null, { timeout: 60000 });

  // The panel still answers, and the sample sites that would fly nowhere are hidden.
  await page.locator('#view [data-v="slrm"]').evaluate((b) => b.click());
  await page.locator('#op').evaluate((op) => { op.value = '40'; op.dispatchEvent(new Event('input')); });
  assert.equal(await page.textContent('#opv'), '40%');
  assert.equal(await page.getAttribute('#view [data-v="slrm"]', 'aria-pressed'), 'true');
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('.row.demos')].every((r) => r.hidden)), true);
  // The test build is a production build: the start-up that removes the badge still ran.
  assert.equal(await page.evaluate(() => !!document.getElementById('badge')), false);
  assert.deepEqual(problems, []);
});

test('a lost graphics context shows the notice, and a restored one clears it and draws again', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t);
  await settled(page);
  assert.equal(await notice(page), null);
  await page.evaluate(() => {
    const canvas = CV.map.getCanvas();
    const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
    window.__lose = gl.getExtension('WEBGL_lose_context');
    return new Promise((resolve) => { CV.map.once('webglcontextlost', resolve); window.__lose.loseContext(); });
  });
  assert.match(await notice(page), /graphics have stopped[\s\S]*WebGL/);
  // Panel changes while the context is gone must not reach the absent style.
  await page.evaluate(() => { const op = document.getElementById('op'); op.value = '40'; op.dispatchEvent(new Event('input')); });

  await page.evaluate(() => new Promise((resolve) => {
    CV.map.once('webglcontextrestored', resolve);
    window.__lose.restoreContext();
  }));
  assert.equal(await notice(page), null);
  await settled(page);
  const opacity = await page.evaluate(() => CV.map.getPaintProperty(NATIONAL[0].id, 'raster-opacity'));
  assert.equal(opacity, 0.4, 'the panel holds again once the style is back');
});
