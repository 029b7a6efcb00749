// Scheduled monuments in the real window (WebKitGTK under Xvfb), from the embedded monument
// files: no areas below zoom 11, red areas and names close in, and the notice over them,
// kept as a screenshot to look at.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { freshUser, startShell, hasDisplay, repoRoot } from './harness/index.js';
import { mapServers } from './harness/map-helpers.js';

const skip = hasDisplay ? false : 'needs a display (run under xvfb-run)';
const SHOT = `${repoRoot}test-results/safety-shell/maiden-castle.png`;

const SCRIPT = `
  const map = CV.map;
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  for (let i = 0; i < 1200 && !map.isStyleLoaded(); i++) await wait(50);
  const go = (zoom) => new Promise((r) => { map.once('moveend', r); map.jumpTo({ center: [-2.469, 50.6942], zoom }); });
  const count = (id) => new Set(map.queryRenderedFeatures({ layers: [id] }).map((f) => f.properties.ListEntry)).size;
  const settle = async () => { await wait(700); for (let i = 0; i < 200 && !map.loaded(); i++) await wait(50); };
  await go(10.9); await settle();
  const far = { fill: count('sm-fill'), label: count('sm-label') };
  await go(15);
  for (let i = 0; i < 300 && !count('sm-label'); i++) await wait(50);
  await settle();
  const close = { fill: count('sm-fill'), line: count('sm-line'), label: count('sm-label') };
  await checkProtected(-2.4675, 50.6942, 0);
  // The window paints a moment later than the page changes: wait for it before the screenshot.
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await wait(1500);
  const alert = document.getElementById('smAlert');
  return { far, close, title: alert.hidden ? null : alert.querySelector('.sm-title').textContent, data: CVSafety.dataState() };
`;

test('the real window draws monument areas from zoom 11, names close in, and the notice', { skip }, async (t) => {
  await mapServers(t);
  const user = freshUser(t);
  const shell = startShell(user, { script: SCRIPT, quit: false });
  try {
    const result = await shell.result;
    // Counts hold for any test monument set with a monument under the demonstration point.
    assert.deepEqual(result.far, { fill: 0, label: 0 });
    assert.ok(result.close.fill >= 1 && result.close.line === result.close.fill && result.close.label >= 1, JSON.stringify(result.close));
    assert.equal(result.title, 'You are on a Scheduled Monument');
    assert.equal(result.data, 'ready');
    shell.screenshot(SHOT);
    assert.deepEqual(shell.problems, []);
  } finally {
    await shell.stop();
  }
});
