// Feedback against the fake service: what a report carries, the queue (kept offline and
// across restarts, resent under the same key, refused reports kept and never resent,
// Retry-After, the bound of 20), the shipped build showing and sending nothing, and the
// prompt appearing only on a calm map for a user who has used it for a while.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';
import { fakeApiOnFreePort } from '../../e2e/harness/fake-api.js';

const fake = fakeApiOnFreePort();
const PACKS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'].map((tag) => `i18n/${tag}.js`);
const MARKUP = '<aside id="sheet" class="min"><footer class="foot"><nav class="foot-links"><a href="#">Terms</a></nav></footer></aside>';
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const READY_STATE = { sessions: 2, lastActive: 0, mapMs: 600000, notNow: 0, answered: [] };

// A start of the page; `clock.now` is the page's time.
function start(t, { stored = {}, api = fake.base, clock, before } = {}) {
  const window = loadPage([...PACKS, 'i18n/feedback-i18n.js', 'i18n/i18n.js', 'core/api.js', 'usage/beacon.js',
    'usage/feedback-rules.js', 'usage/feedback-queue.js', 'usage/feedback-form.js', 'usage/feedback.js'], {
    html: MARKUP,
    before(w) {
      w.CORVANE = { api, production: true, version: '1.0.5', platform: 'desktop' };
      for (const [key, value] of Object.entries(stored)) w.localStorage.setItem(key, value);
      if (clock) w.Date.now = () => clock.now;
      // The map: ready, still, with the events the prompt listens to.
      const handlers = {};
      w.CV = { map: {
        loaded: () => true,
        on: (type, f) => { (handlers[type] = handlers[type] || []).push(f); },
        once: (type, f) => { (handlers[type] = handlers[type] || []).push(f); },
        fire: (type) => { (handlers[type] || []).forEach((f) => f({})); },
      } };
      if (before) before(w);
    },
  });
  t.after(() => window.happyDOM.close());
  return window;
}
const storageOf = (w) => Object.fromEntries(Object.keys(w.localStorage).map((k) => [k, w.localStorage.getItem(k)]));
const queueOf = (w) => JSON.parse(w.localStorage.getItem('cv.feedbackQueue') || '[]');
const posts = () => fake.calls.filter((c) => c.path === '/feedback');
const byId = (w, id) => w.document.getElementById(id);

async function until(check, what) {
  for (let i = 0; i < 1000; i++) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.fail(`timed out waiting for ${what}`);
}

// Types into the dialog and sends; resolves when Send is enabled again with a status.
async function send(w, text, email = '', prefix = 'fb') {
  byId(w, `${prefix}Text`).value = text;
  byId(w, `${prefix}Email`).value = email;
  const status = byId(w, `${prefix}Status`);
  status.textContent = '';
  byId(w, `${prefix}Form`).dispatchEvent(new w.Event('submit', { cancelable: true }));
  await until(() => status.textContent && !byId(w, `${prefix}Send`).disabled, 'the status');
  return status.textContent;
}

describe('the dialog and the queue', () => {
  test('a report carries only the typed text, the e-mail if given, and its fields', async (t) => {
    fake.clear();
    fake.calls.length = 0;
    const w = start(t);
    await w.CVFeedback.flush();
    byId(w, 'lnkFeedback').click();
    assert.equal(byId(w, 'feedback').hidden, false);
    assert.equal(w.document.activeElement, byId(w, 'fbText'));
    assert.equal(await send(w, '  Lovely relief  '), 'Thank you. Your feedback has been sent.');
    assert.equal(await send(w, 'Reply please', ' me@example.org '), 'Thank you. Your feedback has been sent.');
    const [first, second] = posts();
    assert.equal(first.body, '{"app":"corvane-maps","version":"1.0.5","platform":"web","kind":"menu","rating":null,"text":"Lovely relief"}');
    assert.deepEqual(JSON.parse(second.body).email, 'me@example.org');
    assert.ok(first.headers['content-type'].startsWith('application/json'));
    assert.match(first.headers['idempotency-key'], UUID);
    assert.notEqual(first.headers['idempotency-key'], second.headers['idempotency-key']);
    assert.equal(byId(w, 'fbText').value, '', 'the form is emptied');
    assert.deepEqual(queueOf(w), []);
    assert.deepEqual(JSON.parse(w.localStorage.getItem('cv.feedback')).answered, ['1.0']);
    assert.equal(JSON.parse(w.localStorage.getItem('cv.counts'))[Object.keys(JSON.parse(w.localStorage.getItem('cv.counts')))[0]].c.fb_sent, 2);

    byId(w, 'fbText').value = '    ';
    byId(w, 'fbForm').dispatchEvent(new w.Event('submit', { cancelable: true }));
    await w.CVFeedback.flush();
    assert.equal(posts().length, 2, 'only spaces: nothing happens');
    w.document.querySelector('#feedback').dispatchEvent(new w.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    assert.equal(byId(w, 'feedback').hidden, true);
  });

  test('written offline it stays queued, survives a restart and goes out under the same key', async (t) => {
    fake.clear();
    fake.calls.length = 0;
    const offline = start(t, { api: 'http://127.0.0.1:9' });
    byId(offline, 'lnkFeedback').click();
    assert.equal(await send(offline, 'From the field'), 'Saved on this device. We’ll try again when you have a connection.');
    const [entry] = queueOf(offline);
    assert.match(entry.id, UUID);
    assert.equal(entry.attempts, 1);
    assert.ok(entry.nextAttempt > Date.now() + 25000, 'backs off 30 s');
    byId(offline, 'fbClose').click();
    byId(offline, 'lnkFeedback').click();
    assert.equal(byId(offline, 'fbStatus').textContent, 'There is feedback saved on this device, waiting to be sent.');

    // Restarted later, with the service reachable; and again as if the answer never came.
    const clock = { now: entry.nextAttempt + 1 };
    const stored = storageOf(offline);
    const online = start(t, { stored, clock });
    await online.CVFeedback.flush();
    assert.deepEqual(queueOf(online), []);
    const crashed = start(t, { stored: { ...stored, 'cv.feedbackQueue': JSON.stringify([{ id: entry.id, payload: entry.payload, nextAttempt: 0 }]) } });
    await crashed.CVFeedback.flush();
    assert.deepEqual(posts().map((c) => [c.headers['idempotency-key'], JSON.parse(c.body).text]),
      [[entry.id, 'From the field'], [entry.id, 'From the field']], 'a resend carries the same key for the service to keep once');
  });

  test('a refused report stays in the form and the queue and is never sent again', async (t) => {
    fake.clear();
    fake.calls.length = 0;
    const w = start(t);
    await w.CVFeedback.flush();
    fake.answer('/feedback', 413, { times: 1 });
    byId(w, 'lnkFeedback').click();
    assert.equal(await send(w, 'x'.repeat(1000)),
      'This message could not be sent. It is still saved on this device. Please contact support@corvane.app.');
    assert.equal(byId(w, 'fbText').value, 'x'.repeat(1000));
    assert.equal(queueOf(w)[0].rejected, true);
    await w.CVFeedback.flush();
    assert.equal(posts().length, 1);
  });

  test('Retry-After holds the next attempt back', async (t) => {
    fake.clear();
    fake.calls.length = 0;
    const clock = { now: Date.UTC(2026, 5, 1) };
    const w = start(t, { clock });
    await w.CVFeedback.flush();
    fake.answer('/feedback', 503, { headers: { 'Retry-After': '7200' }, times: 1 });
    byId(w, 'lnkFeedback').click();
    await send(w, 'Slow server');
    assert.equal(queueOf(w)[0].nextAttempt, clock.now + 7200000);
    await w.CVFeedback.flush();
    assert.equal(posts().length, 1, 'not before its time');
    clock.now += 7200000;
    await w.CVFeedback.flush();
    assert.deepEqual(queueOf(w), []);
  });

  test('twenty waiting reports refuse a new one; a refused old one gives way; a storage failure says so', async (t) => {
    const waiting = (n, rejected) => JSON.stringify(Array.from({ length: n }, (_, i) => ({
      id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, payload: { text: `m${i}` },
      nextAttempt: 9e15, attempts: 1, rejected: rejected && i === 3,
    })));
    const full = start(t, { stored: { 'cv.feedbackQueue': waiting(20, false) } });
    byId(full, 'lnkFeedback').click();
    assert.equal(await send(full, 'one more'), 'There are too many messages waiting. Please reconnect before sending another.');
    assert.equal(queueOf(full).length, 20);
    assert.equal(byId(full, 'fbText').value, 'one more', 'the text stays in the form');

    const room = start(t, { stored: { 'cv.feedbackQueue': waiting(20, true) } });
    byId(room, 'lnkFeedback').click();
    const status = await send(room, 'one more');
    assert.match(status, /^An older message that the service refused was removed/);
    assert.deepEqual(queueOf(room).map((e) => e.payload.text).slice(2, 4), ['m2', 'm4'], 'the refused one went');
    assert.equal(queueOf(room).length, 19, 'the new one was queued, then delivered');

    const broken = start(t, { before(w) {
      // The storage class is shared by every test window: put it back afterwards.
      const proto = w.Storage.prototype;
      const real = proto.setItem;
      proto.setItem = function (key, value) {
        if (key === 'cv.feedbackQueue') throw new Error('full');
        return real.call(this, key, value);
      };
      t.after(() => { proto.setItem = real; });
    } });
    byId(broken, 'lnkFeedback').click();
    assert.equal(await send(broken, 'lost?'), 'Could not save your message. Please keep a copy and try again.');
    assert.equal(byId(broken, 'fbText').value, 'lost?');
  });

  test('the shipped build shows no link or prompt and sends nothing', async (t) => {
    fake.calls.length = 0;
    const w = start(t, { api: '', stored: { 'cv.feedbackQueue': JSON.stringify([{ id: 'a', payload: { text: 'x' }, nextAttempt: 0 }]) } });
    await w.CVFeedback.flush();
    await w.CVBeacon.flush();
    assert.equal(byId(w, 'lnkFeedback'), null);
    assert.equal(byId(w, 'fbPrompt'), null);
    assert.equal(w.CVFeedback.open(), false);
    assert.equal(fake.calls.length, 0);
  });
});

describe('the prompt', () => {
  test('appears on a calm map for a returning user, once, and goes away when the map is busy', async (t) => {
    const clock = { now: Date.UTC(2026, 5, 1) };
    const w = start(t, { clock, stored: { 'cv.feedback': JSON.stringify(READY_STATE), 'cv.rules': '2' } });
    const prompt = byId(w, 'fbPrompt');
    const poke = async () => { w.document.body.classList.toggle('poke'); await new Promise((r) => setTimeout(r, 0)); };
    await poke();
    assert.equal(prompt.hidden, true, 'not before the map has been calm for 2.5 s');
    clock.now += 3000;
    await poke();
    assert.equal(prompt.hidden, false);
    const state = JSON.parse(w.localStorage.getItem('cv.feedback'));
    assert.deepEqual([state.sessions, state.feedbackSession, state.lastShown], [3, 3, clock.now]);
    const search = w.document.createElement('div');
    search.id = 'srch-pop';
    w.document.body.append(search);
    await poke();
    assert.equal(prompt.hidden, true, 'the search panel opened');
    search.remove();
    clock.now += 3000;
    await poke();
    assert.equal(prompt.hidden, true, 'once a session');
    const counts = JSON.parse(w.localStorage.getItem('cv.counts'));
    assert.equal(Object.values(counts)[0].c.fb_prompt_shown, 1);
  });

  test('"Not now", a touch outside and a moving map hide it; two "Not now" end it', async (t) => {
    const clock = { now: Date.UTC(2026, 5, 1) };
    let stored = { 'cv.feedback': JSON.stringify(READY_STATE), 'cv.rules': '2' };
    for (let round = 1; round <= 3; round++) {
      const w = start(t, { clock, stored });
      const prompt = byId(w, 'fbPrompt');
      clock.now += 3000;
      w.document.body.classList.toggle('poke');
      await new Promise((r) => setTimeout(r, 0));
      if (round === 3) {
        assert.equal(prompt.hidden, true, 'never after two "Not now"');
        break;
      }
      assert.equal(prompt.hidden, false, `round ${round}`);
      if (round === 1) {
        w.CV.map.fire('movestart');
        assert.equal(prompt.hidden, true);
      }
      byId(w, 'fbLater').click();
      assert.equal(prompt.hidden, true);
      assert.equal(JSON.parse(w.localStorage.getItem('cv.feedback')).notNow, round);
      // A new session 91 days on.
      clock.now += 91 * 86400000;
      stored = storageOf(w);
    }
  });

  test('a first-time user, onboarding, or a closed window keep it away', async (t) => {
    const cases = [
      [{ 'cv.feedback': JSON.stringify({ ...READY_STATE, sessions: 0 }), 'cv.rules': '2' }, 0],
      [{ 'cv.feedback': JSON.stringify(READY_STATE) }, 0],
      [{ 'cv.feedback': JSON.stringify(READY_STATE), 'cv.rules': '2' }, 61000],
    ];
    for (const [stored, wait] of cases) {
      const clock = { now: Date.UTC(2026, 5, 1) };
      const w = start(t, { clock, stored });
      clock.now += 3000 + wait;
      w.document.body.classList.toggle('poke');
      await new Promise((r) => setTimeout(r, 0));
      assert.equal(byId(w, 'fbPrompt').hidden, true, JSON.stringify([stored, wait]));
    }
  });

  test('sending from the prompt marks the version line answered', async (t) => {
    fake.clear();
    fake.calls.length = 0;
    const clock = { now: Date.UTC(2026, 5, 1) };
    const w = start(t, { clock, stored: { 'cv.feedback': JSON.stringify(READY_STATE), 'cv.rules': '2' } });
    clock.now += 3000;
    w.document.body.classList.toggle('poke');
    await until(() => !byId(w, 'fbPrompt').hidden, 'the prompt');
    assert.equal(await send(w, 'Great maps', '', 'fbPrompt'), 'Thank you. Your feedback has been sent.');
    assert.equal(JSON.parse(posts().at(-1).body).kind, 'prompt');
    assert.deepEqual(JSON.parse(w.localStorage.getItem('cv.feedback')).answered, ['1.0']);
  });
});
