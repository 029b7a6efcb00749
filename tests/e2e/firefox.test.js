// The served page in a second browser: Debian's Firefox ESR driven over WebDriver BiDi.
// It starts, creates the map, and a search answers and flies there, with no page error.
// Headless Firefox has no WebGL, so under a display (xvfb-run) it runs with a window; with
// no WebGL at all the page must say so instead, and the test checks that notice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { servePage } from './harness/index.js';
import { mapServers } from './harness/map-helpers.js';

const FIREFOX = process.env.CORVANE_FIREFOX || '/usr/bin/firefox-esr';

// Page errors and unhandled rejections, kept in the page for the test to read.
const WATCH_SCRIPT = `(() => {
  const seen = window.__cvProblems = [];
  window.addEventListener('error', (e) => seen.push('page error: ' + (e.error && e.error.stack || e.message)));
  window.addEventListener('unhandledrejection', (e) => seen.push('unhandled rejection: ' + (e.reason && (e.reason.stack || e.reason.message) || e.reason)));
  document.addEventListener('securitypolicyviolation', (e) => seen.push('csp: ' + e.violatedDirective + ' blocked ' + e.blockedURI));
})();`;

test('Firefox: the page starts, the map is created, and a search answers and flies', { skip: !existsSync(FIREFOX) && `no ${FIREFOX}` }, async (t) => {
  await mapServers(t);
  const base = await servePage();
  const profile = mkdtempSync(join(tmpdir(), 'cv-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: !process.env.DISPLAY, userDataDir: profile,
    extraPrefsFirefox: { 'intl.accept_languages': 'en-GB', 'intl.locale.requested': 'en-GB' }
  });
  t.after(async () => {
    await browser.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  await page.evaluateOnNewDocument(WATCH_SCRIPT);
  await page.setViewport({ width: 1280, height: 860 });
  await page.goto(base, { waitUntil: 'load' });

  await page.waitForFunction(() => window.CV && (window.CV.map || document.getElementById('graphicsNotice')),
    { timeout: 60000, polling: 100 });
  const hasMap = await page.evaluate(() => !!window.CV.map);
  if (!hasMap) {
    // No WebGL in this Firefox: the page says so, and search still answers.
    t.diagnostic('this Firefox has no WebGL here: checking the notice instead of the map');
    assert.match(await page.$eval('#graphicsNotice', (e) => e.innerText), /WebGL[\s\S]*hardware acceleration/);
  } else {
    await page.waitForFunction(() => CV.map.isStyleLoaded() && CV.map.loaded(), { timeout: 60000, polling: 100 });
  }
  assert.equal(await page.evaluate(() => CVPlatform.name), 'web');

  await page.click('#q');
  await page.keyboard.type('avebury', { delay: 30 });
  await page.waitForFunction(() => [...document.querySelectorAll('#srch-list [role=option] .srch-title')]
    .some((e) => e.textContent === 'Avebury'), { timeout: 20000, polling: 100 });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  if (hasMap) {
    await page.waitForFunction(() => !CV.map.isMoving() && document.querySelector('.srch-pin'), { timeout: 30000, polling: 100 });
    const [lon, lat] = await page.evaluate(() => { const c = CV.map.getCenter(); return [c.lng, c.lat]; });
    assert.ok(Math.abs(lon + 1.854) < 0.01 && Math.abs(lat - 51.428) < 0.01, `flown to Avebury: ${lon}, ${lat}`);
  } else {
    await page.waitForFunction(() => document.getElementById('q').value.startsWith('Avebury'), { timeout: 60000 });
  }
  errors.push(...await page.evaluate(() => window.__cvProblems));
  assert.deepEqual(errors, []);
});
