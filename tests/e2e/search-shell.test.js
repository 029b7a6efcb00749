// The search box in the real window (WebKitGTK under Xvfb): typed with real key
// presses, picked with Enter; the map flies there and the result pin shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { corvaneBin, freshUser, openForInput, run, hasDisplay } from './harness/index.js';
import { mapServers } from './harness/map-helpers.js';

// Waits for the map, marks the page ready on the console, then waits for a pick to land.
const SCRIPT = `
  for (let i = 0; i < 1200 && !(window.CV && CV.map && CV.map.isStyleLoaded()); i++) await new Promise((r) => setTimeout(r, 50));
  if (!window.CVSearch || typeof CVSearch.suggest !== 'function') return { skipped: true };
  localStorage.setItem('cv.searchOnline', '0');
  document.getElementById('q').focus();
  console.log('cv-search-ready');
  for (let i = 0; i < 1200 && !(document.querySelector('.srch-pin') && !CV.map.isMoving()); i++) await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 400));
  const c = CV.map.getCenter();
  return {
    centre: [c.lng, c.lat], zoom: CV.map.getZoom(), box: document.getElementById('q').value,
    pin: (document.querySelector('.srch-pin-name') || {}).textContent || null,
    recent: JSON.parse(localStorage.getItem('cv.searchRecent') || '[]').map((e) => e.title)
  };`;

test('typing in the real window and Enter fly the map to the place and pin it', { skip: (!existsSync(corvaneBin()) && 'no test build') || (!hasDisplay && 'no display') }, async (t) => {
  await mapServers(t);
  const user = freshUser(t);
  const { shell, skipped, windowId: id } = await openForInput(t, user, SCRIPT, 'cv-search-ready');
  if (skipped) { t.skip('this build has no place search'); return; }
  // Key presses go through XTEST to the focused window, as a keyboard's would.
  await run('xdotool', ['windowfocus', '--sync', id]);
  await run('xdotool', ['type', '--delay', '90', 'avebury']);
  await new Promise((r) => setTimeout(r, 600));
  await run('xdotool', ['key', 'Return']);
  const seen = await shell.result;
  if (seen.skipped) { t.skip('this build has no place search'); return; }
  assert.equal(seen.box, 'Avebury');
  assert.equal(seen.pin, 'Avebury');
  assert.ok(Math.abs(seen.centre[0] + 1.854) < 0.01 && Math.abs(seen.centre[1] - 51.428) < 0.01, `centre ${seen.centre}`);
  assert.deepEqual(seen.recent, ['Avebury']);
  const shot = shell.screenshot(join(user.root, 'search-pick.png'));
  if (process.env.CORVANE_KEEP_SHOTS) await run('cp', [shot, process.env.CORVANE_KEEP_SHOTS]);
  assert.deepEqual(shell.problems, []);
});
