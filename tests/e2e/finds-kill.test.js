// The finds log in Chromium, killed while a save's transaction holds four photos and the
// record: first the whole browser, then only the page's renderer processes. Started here (not
// through playwright's launcher) so that the test owns the browser's process and can kill it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { servePage, freshProfile, CHROMIUM } from './harness/index.js';
import { mapServers } from './harness/map-helpers.js';
import { PAGE_HELPERS } from './harness/finds-helpers.js';

const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--no-default-browser-check', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--remote-debugging-port=0', '--lang=en-GB'];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Chromium on `profile` with the page open: { child, browser, page }. */
async function launch(profile, url) {
  const portFile = join(profile, 'DevToolsActivePort');
  rmSync(portFile, { force: true });
  // Its own process group: the helpers of a browser killed outright live on, and are ended with it.
  const child = spawn(CHROMIUM, [...ARGS, `--user-data-dir=${profile}`, 'about:blank'], { stdio: 'ignore', detached: true });
  const exited = new Promise((r) => child.on('exit', r));
  for (let i = 0; i < 600 && !existsSync(portFile); i++) await sleep(100);
  const port = readFileSync(portFile, 'utf8').split('\n')[0];
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
  const context = browser.contexts()[0];
  const page = context.pages()[0] || await context.newPage();
  await page.goto(url, { waitUntil: 'load' });
  const stop = async () => {
    await browser.close().catch(() => {});
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    await Promise.race([exited, sleep(15000)]);
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    await exited;
    try { process.kill(-child.pid, 'SIGKILL'); } catch (e) { /* the group is gone */ }
  };
  return { child, browser, page, exited, stop };
}

const run = (page, body) => page.evaluate(`(async () => { ${PAGE_HELPERS}\nawait loaded();\n${body} })()`);

const START_HELD_SAVE = (title) => `
  const pics = [];
  for (let i = 1; i <= 4; i++) pics.push(await picture(2400, 1600, 'k' + i + '.jpg', 'image/jpeg', 30 + i));
  CV.finds.add();
  $('fdTitle').value = ${JSON.stringify(title)};
  await pick(pics);
  const held = holdSave();
  $('fdSave').click();
  return await held;
`;

const CHECK = `const state = await stored(); return { state, consistent: consistent(state), titles: CV.finds.list.map((r) => r.title).sort() };`;

test('Chromium killed, or only its renderer, during a save keeps earlier finds and leaves no part of the new one', { timeout: 600000 }, async (t) => {
  await mapServers(t);
  const url = await servePage();
  const profile = freshProfile();

  const launched = [];
  const start = async () => { const browser = await launch(profile, url); launched.push(browser); return browser; };
  // One hook, so the profile goes only once every Chromium started on it has let go of it.
  t.after(async () => {
    for (const browser of launched) await browser.stop();
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  let b = await start();
  const seeded = await run(b.page, `
    await saveFind('Spindle whorl', [await picture(1600, 1200, 'w.jpg', 'image/jpeg', 7)]);
    await saveFind('Buckle', []);
    return await stored();
  `);
  assert.equal(seeded.records.length, 2);
  assert.equal(await run(b.page, START_HELD_SAVE('Hammered coin')), 'Hammered coin');
  b.child.kill('SIGKILL');
  await b.exited;
  await b.browser.close().catch(() => {});

  b = await start();
  let after = await run(b.page, CHECK);
  assert.deepEqual(after.state.records.sort((x, y) => (x.id < y.id ? -1 : 1)), seeded.records.sort((x, y) => (x.id < y.id ? -1 : 1)));
  assert.deepEqual(after.titles, ['Buckle', 'Spindle whorl']);
  assert.ok(after.consistent, after.state.files.join(' '));

  // Only the renderer: the browser lives on and the page is opened again.
  assert.equal(await run(b.page, START_HELD_SAVE('Thimble')), 'Thimble');
  // Kill every renderer of this browser (the test's own); a new page then gets a fresh one.
  const cdp = await b.browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const renderers = processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
  assert.ok(renderers.length > 0, 'a renderer process to kill');
  for (const pid of renderers) { try { process.kill(pid, 'SIGKILL'); } catch (e) { /* already gone */ } }
  await sleep(2000);
  let page = null;
  for (let i = 0; i < 3 && !page; i++) {
    try {
      page = await b.page.context().newPage();
      await page.goto(url, { waitUntil: 'load' });
    } catch (e) {
      page = null;
      await sleep(1000);
    }
  }
  assert.ok(page, 'the page opens again');
  after = await run(page, CHECK);
  assert.deepEqual(after.titles, ['Buckle', 'Spindle whorl']);
  assert.ok(after.consistent, after.state.files.join(' '));
  assert.equal(after.state.files.length, 2);
});
