// Usage counts: what a start counts, rounding and the daily cap, the off switch deleting
// everything, and reporting one day at a time against the fake service (settled before it
// leaves, 400 settling, failures kept, a network failure ending the flush), with reports that
// carry nothing but the day, version, platform and allowed counts.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';
import { fakeApiOnFreePort } from '../../e2e/harness/fake-api.js';

const fake = fakeApiOnFreePort();
const plain = (value) => JSON.parse(JSON.stringify(value));
const MARKUP = '<aside id="sheet"><input id="countsOn" type="checkbox" checked><p id="countsNote" hidden></p><p id="countsLocal"></p></aside>';

// A start of the page with `stored` in its storage (a previous start's, to restart).
function start(t, { stored = {}, api = fake.base, production = true, fetchWrap } = {}) {
  const window = loadPage(['core/api.js', 'usage/beacon.js'], {
    html: MARKUP,
    before(w) {
      w.CORVANE = { api, production, version: '1.0.5', platform: 'desktop' };
      for (const [key, value] of Object.entries(stored)) w.localStorage.setItem(key, value);
      w.engagementErrors = 0;
      w.CVEngagement = { error() { w.engagementErrors++; } };
      if (fetchWrap) {
        const real = w.fetch.bind(w);
        w.fetch = (...args) => fetchWrap(w, real, ...args);
      }
    },
  });
  t.after(() => window.happyDOM.close());
  return window;
}
const storageOf = (w) => Object.fromEntries(Object.keys(w.localStorage).map((k) => [k, w.localStorage.getItem(k)]));
const dayKey = (w, daysAgo = 0) => w.eval(`(() => { const d = new Date(); d.setDate(d.getDate() - ${daysAgo});
  return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0'); })()`);
const today = (w) => JSON.parse(w.localStorage.getItem('cv.counts') || '{}')[dayKey(w)]?.c;

describe('a start', () => {
  test('counts the first load, the day and the returns once each', (t) => {
    const first = start(t);
    assert.deepEqual(plain(today(first)), { new: 1, open: 1, open_day: 1 });
    const again = start(t, { stored: storageOf(first) });
    assert.deepEqual(plain(today(again)), { new: 1, open: 2, open_day: 1 }, 'the same day counts only the open');

    // first day N days ago, markers already stored -> the events of this start
    const cases = [
      [1, '', { open: 1, open_day: 1, return_d1: 1 }],
      [1, '1', { open: 1, open_day: 1 }],
      [7, '1', { open: 1, open_day: 1, return_d7: 1 }],
      [13, '', { open: 1, open_day: 1, return_d7: 1 }],
      [9, '17', { open: 1, open_day: 1 }],
      [20, '', { open: 1, open_day: 1 }],
      [2, '', { open: 1, open_day: 1 }],
    ];
    for (const [days, returned, expected] of cases) {
      const probe = start(t);
      const stored = { 'cv.firstDay': dayKey(probe, days), 'cv.seenDay': dayKey(probe, 1) };
      if (returned) stored['cv.returned'] = returned;
      const w = start(t, { stored });
      assert.deepEqual(plain(today(w)), expected, `first seen ${days} days ago, returned "${returned}"`);
    }
    const back = start(t, { stored: { 'cv.firstDay': dayKey(first, 1), 'cv.seenDay': dayKey(first, 1) } });
    assert.equal(back.localStorage.getItem('cv.returned'), '1');
    const later = start(t, { stored: storageOf(back) });
    assert.equal(today(later).return_d1, 1, 'a second start that day does not count it again');
  });

  test('an older store loses its `e` members; a damaged store reads as empty', (t) => {
    const w = start(t, { stored: { 'cv.counts': JSON.stringify({ '2026-01-02': { c: { open: 2 }, e: ['boom'] } }), 'cv.firstDay': '2026-01-02' } });
    assert.deepEqual(plain(JSON.parse(w.localStorage.getItem('cv.counts'))['2026-01-02']), { c: { open: 2 } });
    const damaged = start(t, { stored: { 'cv.counts': '{not json', 'cv.firstDay': '2026-01-02' } });
    assert.deepEqual(plain(today(damaged)), { open: 1, open_day: 1 });
  });
});

describe('counting', () => {
  test('rounds amounts, caps a day at 1000, ignores unknown names and tells engagement of failures', (t) => {
    const w = start(t, { api: '' });
    const { CVBeacon } = w;
    CVBeacon.count('offline_mb', 0.3);
    assert.equal(today(w).offline_mb, undefined);
    CVBeacon.count('offline_mb', 2.6);
    assert.equal(today(w).offline_mb, 3);
    for (let i = 0; i < 1500; i++) CVBeacon.count('search');
    assert.equal(today(w).search, 1000);
    CVBeacon.count('wherever', 1);
    CVBeacon.count('share_ok', -1);
    CVBeacon.count('share_ok', 'lots');
    assert.deepEqual(Object.keys(today(w)).sort(), ['new', 'offline_mb', 'open', 'open_day', 'search']);
    CVBeacon.count('share_fail');
    CVBeacon.count('gps_error');
    CVBeacon.error();
    assert.equal(w.engagementErrors, 3);
    assert.equal(today(w).js_error, 1);
  });

  test('switching off deletes every count at once and counts nothing; on starts from empty', (t) => {
    const w = start(t, { api: '' });
    const { CVBeacon } = w;
    const events = [];
    w.addEventListener('cv-counts-off', () => events.push('off'));
    w.addEventListener('cv-counts-on', () => events.push('on'));
    const box = w.document.getElementById('countsOn');
    assert.equal(box.checked, true);
    box.checked = false;
    box.dispatchEvent(new w.Event('change'));
    assert.equal(w.localStorage.getItem('cv.counts'), null);
    assert.equal(w.localStorage.getItem('cv.countsOff'), '1');
    assert.equal(CVBeacon.off(), true);
    CVBeacon.count('search');
    CVBeacon.count('share_fail');
    assert.equal(w.localStorage.getItem('cv.counts'), null);
    assert.equal(w.engagementErrors, 1, 'failures still reach the engagement record');
    assert.ok(w.localStorage.getItem('cv.firstDay'), 'the device markers stay');

    const restarted = start(t, { stored: storageOf(w) });
    assert.equal(restarted.localStorage.getItem('cv.counts'), null, 'still off after a restart');
    assert.equal(restarted.document.getElementById('countsOn').checked, false);
    restarted.CVBeacon.setOn(true);
    restarted.CVBeacon.count('search');
    assert.deepEqual(plain(today(restarted)), { search: 1 });
    CVBeacon.setOn(true);
    assert.deepEqual(events, ['off', 'on']);
    assert.equal(box.checked, true);
  });

  test('without a service the row says nothing leaves the device, and nothing is sent', async (t) => {
    fake.calls.length = 0;
    for (const options of [{ api: '' }, { production: false }]) {
      const w = start(t, options);
      w.CVBeacon.count('search');
      await w.CVBeacon.flush();
      assert.equal(today(w).search, 1);
      assert.equal(w.document.getElementById('countsLocal').hidden, false);
      assert.equal(w.document.getElementById('countsNote').hidden, true);
    }
    assert.equal(fake.calls.length, 0);
    const sending = start(t);
    assert.equal(sending.document.getElementById('countsLocal').hidden, true);
    assert.equal(sending.document.getElementById('countsNote').hidden, false);
  });
});

describe('reporting', () => {
  const twoDays = () => JSON.stringify({
    '2026-01-05': { c: { search: 4, share_fail: 1 } },
    '2026-01-04': { c: { open: 2, place: 'Avebury', nowhere: 3 }, where: [51.4, -1.8] },
    '2026-01-03': { c: {} },
  });

  test('sends each day oldest first with only its fields; success and 400 settle, 500 keeps', async (t) => {
    fake.clear();
    fake.calls.length = 0;
    const w = start(t, { stored: { 'cv.counts': twoDays(), 'cv.firstDay': '2026-01-03', 'cv.seenDay': '2026-01-05' } });
    fake.answer('/b', 400, { times: 1 });
    fake.answer('/b', 500, { times: 1 });
    await w.CVBeacon.flush();
    const sent = fake.calls.filter((c) => c.path === '/b');
    assert.deepEqual(sent.map((c) => c.body), [
      '{"d":"2026-01-04","v":"1.0.5","p":"desktop","c":{"open":2}}',
      '{"d":"2026-01-05","v":"1.0.5","p":"desktop","c":{"search":4,"share_fail":1}}',
      `{"d":"${dayKey(w)}","v":"1.0.5","p":"desktop","c":{"open":1,"open_day":1}}`,
    ]);
    assert.ok(sent.every((c) => c.headers['content-type'].startsWith('text/plain')));
    const left = plain(JSON.parse(w.localStorage.getItem('cv.counts')));
    assert.deepEqual(left, { '2026-01-04': { c: { open: 2 } } }, 'the empty day is dropped, 500 keeps, 400 and 204 settle');
  });

  test('a network failure keeps the day and ends the flush', async (t) => {
    const w = start(t, { api: 'http://127.0.0.1:9', stored: { 'cv.counts': twoDays(), 'cv.firstDay': '2026-01-03', 'cv.seenDay': '2026-01-05' } });
    const before = plain(JSON.parse(w.localStorage.getItem('cv.counts')));
    await w.CVBeacon.flush();
    const after = plain(JSON.parse(w.localStorage.getItem('cv.counts')));
    assert.deepEqual(after['2026-01-04'], { c: { open: 2 } });
    assert.deepEqual(after['2026-01-05'], before['2026-01-05']);
    assert.equal(after['2026-01-03'], undefined);
  });

  test('a day is settled before its report leaves, and counts made meanwhile stay', async (t) => {
    fake.clear();
    const seen = [];
    const w = start(t, {
      stored: { 'cv.counts': JSON.stringify({ '2026-01-04': { c: { search: 5 } } }), 'cv.firstDay': '2026-01-04' },
      fetchWrap: async (page, real, url, init) => {
        if (String(init.body).includes('"d":"2026-01-04"')) {
          // The program could be killed here: what is stored must not send these counts again.
          seen.push(JSON.parse(page.localStorage.getItem('cv.counts') || '{}')['2026-01-04'] ?? null);
          page.eval(`(() => { const s = JSON.parse(localStorage.getItem('cv.counts') || '{}');
            const day = s['2026-01-04'] = s['2026-01-04'] || { c: {} }; day.c.search = (day.c.search || 0) + 1;
            localStorage.setItem('cv.counts', JSON.stringify(s)); })()`);
        }
        return real(url, init);
      },
    });
    fake.answer('/b', 503, { times: 1 });
    await w.CVBeacon.flush();
    assert.deepEqual(seen, [null], 'the sent day was taken off before the request');
    assert.deepEqual(plain(JSON.parse(w.localStorage.getItem('cv.counts'))['2026-01-04']), { c: { search: 6 } },
      'a failed report hands its counts back beside the new one');
    await w.CVBeacon.flush();
    assert.deepEqual(seen, [null, null], 'all six were taken off before the second request');
    assert.deepEqual(plain(JSON.parse(w.localStorage.getItem('cv.counts'))['2026-01-04']), { c: { search: 1 } },
      'settled: only what was counted during the request is left');
  });

  test('switching off during a flush sends nothing more and hands nothing back', async (t) => {
    fake.clear();
    fake.calls.length = 0;
    const w = start(t, {
      stored: { 'cv.counts': JSON.stringify({ '2026-01-04': { c: { search: 5 } }, '2026-01-05': { c: { search: 2 } } }), 'cv.firstDay': '2026-01-04' },
      fetchWrap: (page, real, url, init) => { page.CVBeacon.setOn(false); return real(url, init); },
    });
    fake.answer('/b', 500);
    await w.CVBeacon.flush();
    fake.clear();
    assert.equal(fake.calls.filter((c) => c.path === '/b').length, 1);
    assert.equal(w.localStorage.getItem('cv.counts'), null);
  });

  test('a second flush joins the one under way', async (t) => {
    fake.clear();
    fake.calls.length = 0;
    const w = start(t, { stored: { 'cv.firstDay': '2026-01-04' } });
    const a = w.CVBeacon.flush();
    const b = w.CVBeacon.flush();
    assert.equal(a, b);
    await a;
    assert.equal(fake.calls.filter((c) => c.path === '/b').length, 1);
  });
});
