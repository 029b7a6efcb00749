// The rules sheet in Chromium: it opens by itself on the first start and only "I understand"
// closes it, for good across a restart; opened from the footer, Tab stays inside the dialog,
// Escape closes it and the focus goes back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, freshProfile } from './harness/index.js';
import { mapServers } from './harness/map-helpers.js';

// The harness drives the browser by automation, for which the sheet stays shut: look like a person.
const NOT_AUTOMATED = "Object.defineProperty(Navigator.prototype, 'webdriver', { get: () => false, configurable: true });";

async function start(t, profile) {
  const opened = await openPage(t, { profile, path: 'info/info.css' });
  await opened.context.addInitScript(NOT_AUTOMATED);
  await opened.page.goto(opened.base, { waitUntil: 'load' });
  await opened.page.waitForFunction(() => window.CV && typeof window.CV.showRules === 'function');
  return opened;
}

const shown = (page) => page.evaluate(() => !!document.getElementById('info') && !document.getElementById('info').hidden);
const focusInside = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return { inside: !!el && !!el.closest('#info'), id: el && el.id, text: el && el.textContent };
});

test('first start: only "I understand" closes the rules, for good; then keys in the dialog', async (t) => {
  await mapServers(t);
  const profile = freshProfile(t);

  const first = await start(t, profile);
  const page = first.page;
  assert.ok(await shown(page), 'the rules open by themselves');
  assert.equal(await page.locator('#infoTitle').textContent(), 'Before you head out');
  assert.ok(await page.locator('.info-close').isHidden(), 'no close button on the first start');
  assert.equal((await focusInside(page)).id, 'infoOk');

  // Tab and Shift+Tab through more stops than the dialog holds: the focus never leaves it.
  const stops = await page.locator('#info a[href], #info button:visible').count();
  for (let i = 0; i <= stops; i++) {
    await page.keyboard.press('Tab');
    assert.ok((await focusInside(page)).inside, `Tab ${i + 1} stays inside`);
  }
  for (let i = 0; i <= stops; i++) {
    await page.keyboard.press('Shift+Tab');
    assert.ok((await focusInside(page)).inside, `Shift+Tab ${i + 1} stays inside`);
  }
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 5);
  assert.ok(await shown(page), 'Escape and the backdrop do not close it on the first start');

  await page.locator('#infoOk').click();
  await page.waitForFunction(() => document.getElementById('info').hidden);
  assert.equal(await page.evaluate(() => localStorage.getItem('cv.rules')), '2');
  await first.close();

  // Next start: it stays shut; the footer opens it with a close button, and Escape closes it.
  const again = await start(t, profile);
  const next = again.page;
  await next.waitForFunction(() => window.CV.map && window.CV.map.loaded());
  assert.ok(!(await shown(next)), 'confirmed rules stay shut');
  await next.locator('#lnkRules').focus();
  await next.keyboard.press('Enter');
  await next.waitForFunction(() => !document.getElementById('info').hidden);
  assert.ok(await next.locator('.info-close').isVisible());
  await next.keyboard.press('Tab');
  assert.equal((await focusInside(next)).text, 'Close', 'Tab on the last stop wraps to the first');
  await next.keyboard.press('Shift+Tab');
  assert.equal((await focusInside(next)).id, 'infoOk', 'Shift+Tab on the first wraps to the last');
  await next.keyboard.press('Escape');
  await next.waitForFunction(() => document.getElementById('info').hidden);
  assert.equal(await next.evaluate(() => document.activeElement.id), 'lnkRules', 'the focus goes back');

  // The data sheet opens from its link and names its search sources.
  await next.locator('#lnkData').click();
  await next.waitForFunction(() => !document.getElementById('info').hidden && document.getElementById('infoTitle').textContent === 'Data and licences');
  const text = await next.locator('.info-body').textContent();
  assert.match(text, /Cadw/);
  assert.match(text, /Atlas of Hillforts/);
  await next.keyboard.press('Escape');
  await next.waitForFunction(() => document.getElementById('info').hidden);
});
