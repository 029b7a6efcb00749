// The feedback prompt's policy as a table over the state record and the page's context.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const window = loadPage(['usage/feedback-rules.js']);
const R = window.CVFeedbackRules;
const plain = (value) => JSON.parse(JSON.stringify(value));

const NOW = Date.UTC(2026, 5, 1);
const DAY = 86400000;
const READY = { sessions: 3, mapMs: 600000, feedbackSession: 2, notNow: 0, answered: [] };
const CALM = { now: NOW, version: '1.0.5', online: true, visible: true, calm: true, mapReady: true,
  moving: false, navigating: false, onboarding: false, error: false, busy: false };

test('the prompt rule', () => {
  // [what differs from a ready state, what differs from a calm context, may it show]
  const cases = [
    [{}, {}, true],
    [{ sessions: 2, feedbackSession: 1 }, {}, false],
    [{ mapMs: 599999 }, {}, false],
    [{ mapMs: 0, findSaved: true }, {}, true],
    [{ feedbackSession: 3 }, {}, false],
    [{ notNow: 1 }, {}, true],
    [{ notNow: 2 }, {}, false],
    [{ answered: ['1.0'] }, {}, false],
    [{ answered: ['1.0'] }, { version: '1.1.0' }, true],
    [{ lastShown: NOW - 89 * DAY }, {}, false],
    [{ lastShown: NOW - 90 * DAY }, {}, true],
    ...['online', 'visible', 'calm', 'mapReady'].map((k) => [{}, { [k]: false }, false]),
    ...['moving', 'navigating', 'onboarding', 'error', 'busy'].map((k) => [{}, { [k]: true }, false]),
  ];
  for (const [state, context, expected] of cases) {
    assert.equal(R.eligible({ ...READY, ...state }, { ...CALM, ...context }), expected, JSON.stringify([state, context]));
  }
  assert.equal(R.eligible({}, {}), false);
  assert.equal(R.eligible(null, null), false);
});

test('state steps: sessions, showing, answers, opening the dialog', () => {
  assert.deepEqual(plain(R.startSession({}, NOW)), { sessions: 1, lastActive: NOW });
  assert.equal(R.startSession({ sessions: 1, lastActive: NOW - 1799999 }, NOW).sessions, 1);
  assert.equal(R.startSession({ sessions: 1, lastActive: NOW - 1800000 }, NOW).sessions, 2);
  assert.deepEqual(plain(R.shown({ sessions: 4 }, NOW)), { sessions: 4, feedbackSession: 4, lastShown: NOW });
  assert.equal(R.feedbackOpened({ sessions: 5 }).feedbackSession, 5);
  let s = R.respond({}, 'later', '1.0.5');
  s = R.respond(s, 'later', '1.0.5');
  assert.equal(s.notNow, 2);
  s = R.respond(R.respond(s, 'sent', '1.0.5'), 'sent', '1.0.9');
  assert.deepEqual(plain(s.answered), ['1.0']);
  assert.deepEqual(plain(R.respond(s, 'maybe', '2')), plain(s));
  const before = { sessions: 1 };
  R.shown(before, NOW);
  assert.deepEqual(before, { sessions: 1 }, 'pure: the given state is untouched');
  assert.deepEqual(['1.0.5', '2', '3.10.1', 7].map(R.versionLine), ['1.0', '2.0', '3.10', '7.0']);
  assert.equal(R.reviewEligible({ sessions: 99 }, CALM), false);
});
