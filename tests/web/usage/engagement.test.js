// The engagement record and the US notice: visit days (four at most), the store-review
// policy, and the notice over the contiguous United States shown once, acknowledged by
// its button or Escape, deferred behind another dialog, and due again after a restart.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const PACKS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'].map((tag) => `i18n/${tag}.js`);
const plain = (value) => JSON.parse(JSON.stringify(value));

function start(t, { stored = {}, html = '<button id="before">x</button>', languages = ['en-GB'] } = {}) {
  const window = loadPage([...PACKS, 'i18n/engagement-i18n.js', 'i18n/i18n.js', 'usage/engagement-policy.js', 'usage/engagement.js'], {
    html,
    languages,
    before(w) {
      for (const [key, value] of Object.entries(stored)) w.localStorage.setItem(key, value);
      // Kansas is inside; anything west of -125 or north of 50 stands for Alaska and Hawaii here.
      w.inUSLower48 = (lng, lat) => lng > -125 && lng < -66 && lat > 24 && lat < 50;
    },
  });
  t.after(() => window.happyDOM.close());
  return window;
}
const record = (w) => JSON.parse(w.localStorage.getItem('cv.engagement'));
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('visit bookkeeping', () => {
  test('keeps up to four distinct days and the first session', (t) => {
    const { CVEngagementPolicy: P } = start(t);
    const day = (d) => new Date(2026, 2, d, 12).getTime();
    let r = {};
    for (const d of [5, 5, 6, 9, 10, 11]) r = P.visit(r, day(d), `s${d}`);
    assert.deepEqual(plain(r.days), ['2026-3-5', '2026-3-6', '2026-3-9', '2026-3-10']);
    assert.equal(r.firstSession, 's5');
    assert.deepEqual(plain(P.visit({ days: [7, '2026-3-5', null, '2026-3-5'] }, day(6), 'x').days), ['2026-3-5', '2026-3-6']);
  });

  test('the store-review rule: second or third day, a later session, not prompted, a day after an error', (t) => {
    const { CVEngagementPolicy: P } = start(t);
    const now = new Date(2026, 2, 6, 12).getTime();
    const base = { days: ['2026-3-5', '2026-3-6'], firstSession: 'first' };
    const cases = [
      [base, 'later', true],
      [base, 'first', false],
      [{ ...base, days: ['2026-3-6'] }, 'later', false],
      [{ ...base, days: ['2026-3-1', '2026-3-2', '2026-3-3', '2026-3-6'] }, 'later', false],
      [{ ...base, days: ['2026-3-1', '2026-3-2', '2026-3-6'] }, 'later', true],
      [{ ...base, prompted: ['1.0.5'] }, 'later', false],
      [{ ...base, lastError: now - 3600000 }, 'later', false],
      [{ ...base, lastError: now - 86400000 }, 'later', true],
    ];
    for (const [r, session, expected] of cases) assert.equal(P.eligible(r, now, '1.0.5', session), expected, JSON.stringify([r, session]));
  });

  test('a load records today; reveals, successes and errors update the record', (t) => {
    const w = start(t);
    assert.equal(record(w).days.length, 1);
    assert.match(record(w).firstSession, /^\d+-0\.\d+/);
    w.CVEngagement.reveal(false);
    assert.equal(record(w).firstReveal, true);
    w.CVEngagement.error();
    assert.ok(Date.now() - record(w).lastError < 60000);
    const damaged = start(t, { stored: { 'cv.engagement': '[1,2]' } });
    assert.equal(record(damaged).days.length, 1, 'a record that is not an object reads as empty');
  });
});

describe('the US notice', () => {
  test('shows once over the contiguous states, is acknowledged, and never shows again', (t) => {
    const w = start(t);
    const { CVEngagement, document } = w;
    document.getElementById('before').focus();
    assert.equal(CVEngagement.usAt(-150, 61), false, 'Alaska');
    assert.equal(CVEngagement.usAt(-157.8, 21.3), false, 'Hawaii');
    assert.equal(CVEngagement.usAt(-1.5, 51), false);
    assert.equal(document.getElementById('usNotice'), null);
    assert.equal(CVEngagement.usAt(-98.5, 38.5), true, 'Kansas');
    const notice = document.getElementById('usNotice');
    assert.equal(notice.getAttribute('aria-modal'), 'true');
    assert.equal(notice.getAttribute('aria-labelledby'), 'usNoticeTitle');
    assert.equal(document.getElementById('usNoticeTitle').textContent, 'Explore responsibly in the US');
    assert.equal(document.activeElement, notice.querySelector('button'));
    assert.equal(record(w).usPending, true);
    assert.equal(CVEngagement.usAt(-98.5, 38.5), false, 'one at a time');
    notice.querySelector('button').click();
    assert.equal(document.getElementById('usNotice'), null);
    assert.equal(document.activeElement.id, 'before', 'focus goes back');
    assert.deepEqual([record(w).usNotice, record(w).usPending], [true, false]);
    assert.equal(CVEngagement.usAt(-98.5, 38.5), false);

    const restarted = start(t, { stored: { 'cv.engagement': w.localStorage.getItem('cv.engagement') } });
    assert.equal(restarted.CVEngagement.usAt(-98.5, 38.5), false, 'not after a restart either');
  });

  test('Escape acknowledges; back() closes it; the texts follow the language', (t) => {
    const w = start(t);
    w.CVEngagement.usAt(-98.5, 38.5);
    w.CVI18n.set('de');
    assert.equal(w.document.getElementById('usNoticeTitle').textContent, 'Verantwortungsvoll unterwegs in den USA');
    const button = w.document.querySelector('#usNotice button');
    button.dispatchEvent(new w.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    assert.equal(w.document.getElementById('usNotice'), null);
    assert.equal(record(w).usNotice, true);
    const other = start(t);
    other.CVEngagement.usAt(-98.5, 38.5);
    assert.equal(other.CVEngagement.back(), true);
    assert.equal(other.CVEngagement.back(), false);
    assert.equal(record(other).usNotice, true);
  });

  test('waits while another dialog is open, then shows; a due notice survives a restart', async (t) => {
    const w = start(t, { html: '<div id="feedback" role="dialog" aria-modal="true">form</div>' });
    assert.equal(w.CVEngagement.usAt(-98.5, 38.5), false);
    assert.equal(w.document.getElementById('usNotice'), null);
    assert.equal(record(w).usPending, true);
    const due = w.localStorage.getItem('cv.engagement');
    w.document.getElementById('feedback').hidden = true;
    await settle();
    assert.ok(w.document.getElementById('usNotice'), 'shown once the dialog closed');

    const restarted = start(t, { stored: { 'cv.engagement': due } });
    restarted.document.body.append(restarted.document.createElement('div'));
    await settle();
    assert.ok(restarted.document.getElementById('usNotice'), 'due after a restart, shown at the next change');
  });
});
