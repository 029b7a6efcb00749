// Usage counts and feedback in the page (Chromium): with the shipped configuration (no
// service API) nothing is sent, the settings say so and no feedback link or prompt shows;
// with the test service, a day's report carries only its four fields, and switching counting
// off deletes the stored counts at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, fakeServer } from './harness/index.js';

// Reloads the page with the shipped configuration's record: no API.
async function shipped(page, context, base) {
  await context.route(`${base}config.js`, async (route) => {
    const response = await route.fetch();
    route.fulfill({ response, body: (await response.text()).replace(/"api": "[^"]*"/, '"api": ""') });
  });
  await page.reload({ waitUntil: 'load' });
}

test('the shipped build keeps counts on the device, sends nothing and offers no feedback', async (t) => {
  const api = await fakeServer('api', () => {});
  t.after(() => api.close());
  const { page, context, base } = await openPage(t);
  await shipped(page, context, base);
  const asked = [];
  page.on('request', (r) => { if (/^\/(b|feedback)$/.test(new URL(r.url()).pathname)) asked.push(r.url()); });

  const seen = await page.evaluate(async () => {
    CVBeacon.count('search');
    await CVBeacon.flush();
    await CVFeedback.flush();
    // Past the flush made 5 s after start.
    await new Promise((r) => setTimeout(r, 6000));
    const shown = (id) => { const el = document.getElementById(id); return !!el && !el.hidden; };
    return {
      api: CVApi.on(),
      // Kept on the device (the first load, with the test service, may have reported its own).
      counts: Object.values(JSON.parse(localStorage.getItem('cv.counts'))).at(-1).c.search,
      local: shown('countsLocal') && document.getElementById('countsLocal').textContent,
      note: shown('countsNote'),
      link: !!document.getElementById('lnkFeedback'),
      prompt: !!document.getElementById('fbPrompt'),
      open: CVFeedback.open(),
    };
  });
  assert.deepEqual(seen, {
    api: false, counts: 1,
    local: 'This version sends nothing: the counts stay on this device.', note: false,
    link: false, prompt: false, open: false,
  });
  assert.deepEqual(asked, []);
});

test('a day goes to the service with only its fields; switching off deletes what is left', async (t) => {
  const api = await fakeServer('api', (req, res, r) => {
    if (r.path === '/b') { res.writeHead(204); res.end(); }
  });
  t.after(() => api.close());
  const { page } = await openPage(t, { storage: { 'cv.counts': JSON.stringify({ '2026-01-04': { c: { search: 3, place: 'Avebury' }, e: ['at 51.4,-1.8'] } }), 'cv.firstDay': '2026-01-04' } });
  await page.evaluate(() => CVBeacon.flush());
  const reports = api.requests.filter((r) => r.path === '/b').map((r) => r.body.toString('utf8'));
  assert.equal(reports[0], '{"d":"2026-01-04","v":"1.0.5","p":"web","c":{"search":3}}');
  for (const text of reports) assert.deepEqual(Object.keys(JSON.parse(text)), ['d', 'v', 'p', 'c']);

  const after = await page.evaluate(async () => {
    CVBeacon.count('search');
    const before = localStorage.getItem('cv.counts') !== null;
    const events = [];
    window.addEventListener('cv-counts-off', () => events.push('off'));
    document.getElementById('countsOn').click();
    return { before, counts: localStorage.getItem('cv.counts'), off: CVBeacon.off(), events, checked: document.getElementById('countsOn').checked };
  });
  assert.deepEqual(after, { before: true, counts: null, off: true, events: ['off'], checked: false });
  const sent = api.requests.length;
  await page.evaluate(async () => { CVBeacon.count('search'); await CVBeacon.flush(); });
  assert.equal(api.requests.length, sent, 'nothing is sent once off');
});
