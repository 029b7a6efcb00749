// When the feedback prompt may appear (CVFeedbackRules), as pure functions over the prompt
// state: each takes the state record and returns a new one or a decision, and touches
// nothing else. The prompt is rare on purpose: only for people who have used the map for a
// while, once a session, once in 90 days, never after two "Not now" answers and never again
// in a version line once they sent a report.
(() => {
  'use strict';

  const SESSION_GAP_MS = 1800000;
  const MIN_SESSIONS = 3;
  const MIN_MAP_MS = 600000;
  const MAX_NOT_NOW = 2;
  const PROMPT_GAP_MS = 7776000000;

  /** The first two parts of a version ("1.0" for 1.0.5; "2" gives "2.0"). */
  function versionLine(version) {
    const parts = String(version === undefined || version === null ? '' : version).split('.');
    return parts.length < 2 ? `${parts[0]}.0` : `${parts[0]}.${parts[1]}`;
  }

  const answered = (state) => (Array.isArray(state.answered) ? state.answered : []);

  // Used enough, and a quiet moment on a ready map with nothing else going on.
  function baseCondition(state, context) {
    const used = state.findSaved === true || (Number(state.mapMs) || 0) >= MIN_MAP_MS;
    return (Number(state.sessions) || 0) >= MIN_SESSIONS && used &&
      !!context.online && !!context.visible && !!context.calm && !!context.mapReady &&
      !context.onboarding && !context.error && !context.moving && !context.navigating && !context.busy;
  }

  /** True when the prompt may be shown now (`context.version` is the application version). */
  function eligible(state, context) {
    state = state || {};
    context = context || {};
    return baseCondition(state, context) &&
      state.feedbackSession !== state.sessions &&
      (Number(state.notNow) || 0) < MAX_NOT_NOW &&
      answered(state).indexOf(versionLine(context.version)) < 0 &&
      (typeof state.lastShown !== 'number' || context.now - state.lastShown >= PROMPT_GAP_MS);
  }

  function shown(state, now) {
    return Object.assign({}, state, { feedbackSession: state.sessions, lastShown: now });
  }

  function respond(state, answer, version) {
    if (answer === 'later') return Object.assign({}, state, { notNow: (Number(state.notNow) || 0) + 1 });
    if (answer === 'sent') {
      const line = versionLine(version);
      const list = answered(state);
      return Object.assign({}, state, { answered: list.indexOf(line) < 0 ? list.concat(line) : list.slice() });
    }
    return Object.assign({}, state);
  }

  function startSession(state, now) {
    const last = state.lastActive;
    const fresh = typeof last !== 'number' || now - last >= SESSION_GAP_MS;
    return Object.assign({}, state, { sessions: (Number(state.sessions) || 0) + (fresh ? 1 : 0), lastActive: now });
  }

  function feedbackOpened(state) {
    return Object.assign({}, state, { feedbackSession: state.sessions });
  }

  // The store-review request belongs to the mobile builds.
  const reviewEligible = () => false;
  const reviewRequested = (state) => Object.assign({}, state);

  window.CVFeedbackRules = Object.freeze({
    versionLine, eligible, shown, respond, startSession, feedbackOpened, reviewEligible, reviewRequested,
  });
})();
