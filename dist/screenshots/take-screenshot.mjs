// Takes the metadata's screenshot from the real window of the test build,
// with the map's tiles served by the test fakes. Run under a display:
//   CORVANE_BIN=build-test/corvane-maps xvfb-run -a -s "-screen 0 1920x1080x24" \
//     node dist/screenshots/take-screenshot.mjs dist/screenshots/main-window.png
import { freshUser, removeUser, startShell } from '../../tests/e2e/harness/index.js';
import { mapServers } from '../../tests/e2e/harness/map-helpers.js';

const out = process.argv[2] || 'dist/screenshots/main-window.png';
const cleanups = [];
const owner = { after: (fn) => cleanups.push(fn) };
try {
  await mapServers(owner);
  const user = freshUser();
  cleanups.push(() => removeUser(user));
  const shell = startShell(user, {
    quit: false,
    script: `
      for (let i = 0; i < 1200 && !performance.getEntriesByName('cv-map-idle').length; i++) await new Promise((r) => setTimeout(r, 50));
      const map = CV.map;
      await new Promise((r) => { map.once('idle', r); map.jumpTo({ center: [-1.8262, 51.4286], zoom: 14 }); });
      return true;`,
  });
  cleanups.push(() => shell.stop());
  await shell.result;
  await new Promise((r) => setTimeout(r, 1000));
  console.log(shell.screenshot(out));
} finally {
  for (const fn of cleanups.reverse()) await fn();
}
