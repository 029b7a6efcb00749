// Usage counts, feedback and the US notice in the real window (WebKitGTK under Xvfb), with its
// own storage across restarts: the program killed while a count report or a feedback report
// is on its way neither loses nor doubles it, and the US notice shows once ever.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { freshUser, startShell, runInShell, fakeServer, hasDisplay } from './harness/index.js';

const skip = hasDisplay ? false : 'needs a display (run under xvfb-run)';

// The service API: `stallFirst` paths hold their first request unanswered, as a server
// would whose answer never reached a program that was killed meanwhile.
async function fakeService(t, { stallFirst = [] } = {}) {
  const reports = [];
  const feedback = new Map(); // Idempotency-Key -> text, each kept once
  const keys = [];
  const waiting = [];
  const stalled = new Set();
  const arrived = (path) => new Promise((resolve) => waiting.push({ path, resolve }));
  const server = await fakeServer('api', (req, res, r) => {
    if (r.method !== 'POST') return;
    const body = r.body.toString('utf8');
    if (r.path === '/b') reports.push(JSON.parse(body));
    if (r.path === '/feedback') {
      const key = r.headers['idempotency-key'];
      keys.push(key);
      if (!feedback.has(key)) feedback.set(key, JSON.parse(body).text);
    }
    waiting.filter((w) => w.path === r.path).forEach((w) => { waiting.splice(waiting.indexOf(w), 1); w.resolve(); });
    if (stallFirst.includes(r.path) && !stalled.has(r.path)) {
      stalled.add(r.path);
      return new Promise(() => {});
    }
    res.writeHead(r.path === '/b' ? 204 : 200, { 'Content-Type': 'application/json' });
    res.end(r.path === '/b' ? undefined : '{"ok":true}');
  });
  t.after(() => server.close());
  return { reports, feedback, keys, arrived };
}

// The test machine has no route outside, so WebKit reports the page offline and feedback
// would wait for a connection: the scripts tell the page it is online.
const ONLINE = "Object.defineProperty(navigator, 'onLine', { get: () => true, configurable: true });";

// Right after a kill the display can refuse a new window for a moment while the killed
// program's connections are torn down: such a start is tried again.
async function restart(user, options) {
  for (let attempt = 1; ; attempt++) {
    const shell = startShell(user, options);
    const early = await Promise.race([shell.exited, shell.result.then(() => null, () => null)]);
    if (!early || attempt === 3 || !/no graphical display/.test(shell.output())) return shell;
    await new Promise((r) => setTimeout(r, 2000));
  }
}

const sum = (reports, name) => reports.reduce((n, r) => n + (r.c[name] || 0), 0);

test('counts reported while the program is killed are neither lost nor sent again', { skip }, async (t) => {
  const service = await fakeService(t, { stallFirst: ['/b'] });
  const user = freshUser(t);

  const sent = service.arrived('/b');
  const first = startShell(user, { script: 'return 1', quit: false });
  await sent;
  first.child.kill('SIGKILL');
  await first.exited;

  const again = service.arrived('/b');
  const second = await restart(user, { script: 'return 1', quit: false });
  try {
    await again;
  } finally {
    await second.stop();
  }
  for (const report of service.reports) assert.deepEqual(Object.keys(report), ['d', 'v', 'p', 'c']);
  assert.deepEqual(service.reports.map((r) => [r.v, r.p]), [['1.0.5', 'desktop'], ['1.0.5', 'desktop']]);
  assert.deepEqual(['new', 'open', 'open_day'].map((name) => sum(service.reports, name)), [1, 2, 1],
    'two starts, each counted once');
});

test('feedback sent as the program is killed is delivered once after the restart', { skip }, async (t) => {
  const service = await fakeService(t, { stallFirst: ['/feedback'] });
  const user = freshUser(t);

  const sent = service.arrived('/feedback');
  const first = startShell(user, {
    quit: false,
    script: `
      ${ONLINE}
      document.getElementById('lnkFeedback').click();
      document.getElementById('fbText').value = 'Lovely hillforts';
      document.getElementById('fbForm').requestSubmit();
      return JSON.parse(localStorage.getItem('cv.feedbackQueue')).length;
    `,
  });
  assert.equal(await first.result, 1, 'queued before it is sent');
  await sent;
  first.child.kill('SIGKILL');
  await first.exited;

  const second = await restart(user, { script: `
    ${ONLINE}
    for (let i = 0; i < 600 && JSON.parse(localStorage.getItem('cv.feedbackQueue') || '[]').length; i++) {
      await CVFeedback.flush();
      await new Promise((r) => setTimeout(r, 100));
    }
    return JSON.parse(localStorage.getItem('cv.feedbackQueue') || '[]');
  ` });
  let left;
  try {
    left = await second.result;
  } finally {
    await second.stop();
  }
  assert.deepEqual(left, []);
  assert.equal(service.keys.length, 2, 'sent again after the restart');
  assert.equal(service.keys[0], service.keys[1], 'under the same key');
  assert.deepEqual([...service.feedback.values()], ['Lovely hillforts'], 'kept once');
});

test('the US notice shows once, over Kansas, and never after "Understood"', { skip }, async (t) => {
  await fakeService(t);
  const user = freshUser(t);
  const goTo = (centre) => `
    await new Promise((r) => { CV.map.once('moveend', r); CV.map.jumpTo({ center: ${JSON.stringify(centre)}, zoom: 7 }); });
  `;
  const first = await runInShell(user, `
    ${goTo([-150, 63])}
    const alaska = !!document.getElementById('usNotice');
    ${goTo([-98.5, 38.5])}
    const notice = document.getElementById('usNotice');
    const shown = { alaska, title: notice && notice.querySelector('h2').textContent, focused: document.activeElement.textContent };
    notice.querySelector('button').click();
    return { ...shown, gone: !document.getElementById('usNotice'), record: JSON.parse(localStorage.getItem('cv.engagement')) };
  `);
  assert.deepEqual({ ...first, record: undefined }, { alaska: false, title: 'Explore responsibly in the US', focused: 'Understood', gone: true, record: undefined });
  assert.deepEqual([first.record.usNotice, first.record.usPending], [true, false]);

  const again = await runInShell(user, `
    ${goTo([-97.5, 39])}
    return !!document.getElementById('usNotice');
  `);
  assert.equal(again, false);
});
