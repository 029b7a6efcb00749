// The search box's panel: its elements and their labels, and one suggestion row drawn
// from an item. search-ui.js keeps the box's state and fills the panel; this file only
// draws. Part of the search module's parts (`view`).
(() => {
  'use strict';
  const { record: S, parts: P } = window.CVUtil.module('CVSearch');
  const { t, byId } = window.CVUtil;
  const form = byId('search');
  const input = byId('q');
  if (!S || !P || !P.pin || typeof S.suggest !== 'function' || !form || !input) return;

  // ---------------------------------------------------------------- the form's elements

  function el(tag, id, cls) {
    const e = document.createElement(tag);
    if (id) e.id = id;
    if (cls) e.className = cls;
    return e;
  }
  const keepFocus = (e) => e.preventDefault();

  const clearBtn = el('button', 'srch-clear', 'srch-btn');
  const pasteBtn = el('button', 'srch-paste', 'srch-btn');
  [clearBtn, pasteBtn].forEach((b) => { b.type = 'button'; b.addEventListener('mousedown', keepFocus); });
  clearBtn.appendChild(P.iconElement('clear', 'grey'));
  pasteBtn.appendChild(P.iconElement('paste', 'grey'));
  clearBtn.hidden = true;
  const pop = el('div', 'srch-pop');
  const head = el('div', 'srch-head');
  const list = el('ul', 'srch-list');
  const msg = el('div', 'srch-msg');
  const foot = el('div', 'srch-foot');
  const credit = el('div', 'srch-credit');
  list.setAttribute('role', 'listbox');
  msg.setAttribute('role', 'status');
  msg.setAttribute('aria-live', 'polite');
  // "Did you mean …" is read out when it appears, as the status line is.
  head.setAttribute('aria-live', 'polite');
  pop.hidden = true;
  pop.append(head, list, msg, foot, credit);
  pop.addEventListener('mousedown', (e) => { if (!(e.target instanceof HTMLInputElement)) keepFocus(e); });
  form.append(clearBtn, pasteBtn, pop);

  input.setAttribute('role', 'combobox');
  input.setAttribute('aria-autocomplete', 'list');
  input.setAttribute('aria-expanded', 'false');
  input.setAttribute('aria-controls', 'srch-list');
  input.setAttribute('aria-haspopup', 'listbox');
  input.setAttribute('autocomplete', 'off');
  input.setAttribute('autocorrect', 'off');
  input.setAttribute('autocapitalize', 'off');
  input.setAttribute('spellcheck', 'false');
  input.maxLength = P.MAX_TEXT;

  function label() {
    clearBtn.setAttribute('aria-label', t('search2.clear'));
    clearBtn.title = t('search2.clear');
    pasteBtn.setAttribute('aria-label', t('search2.paste'));
    pasteBtn.title = t('search2.paste');
    list.setAttribute('aria-label', t('search.suggestions'));
    input.setAttribute('aria-label', t('search.placeholder'));
  }
  label();

  // ---------------------------------------------------------------- suggestion rows

  function appendBold(parent, title, range) {
    if (!range) { parent.textContent = title; return; }
    const b = document.createElement('b');
    b.textContent = title.slice(range[0], range[1]);
    parent.append(title.slice(0, range[0]), b, title.slice(range[1]));
  }

  function secondLine(item) {
    try { return (typeof S.describe === 'function' ? S.describe(item) : '') || item.sub || ''; } catch (e) { return item.sub || ''; }
  }

  function distanceOf(item, from) {
    if (!item || item.type === 'notice' || !P.hasPosition(item) || !from || typeof S.km !== 'function') return '';
    return P.distanceText(S.km(from, [item.lon, item.lat]));
  }

  // One suggestion row; a click picks its item.
  function option(item, index, query, recent, from, pick) {
    const li = el('li', `srch-opt-${index}`, 'srch-opt');
    li.setAttribute('role', 'option');
    li.setAttribute('aria-selected', 'false');
    const icon = P.iconFor(item, recent);
    const body = el('span', '', 'srch-body');
    const title = el('span', '', 'srch-title');
    const name = String(item.title || '');
    const bold = !recent && !item.fuzzy && ['place', 'heritage', 'online', 'find'].includes(item.type);
    appendBold(title, name, bold ? P.boldRange(name, query) : null);
    const sub = el('span', '', 'srch-sub');
    const line = secondLine(item);
    sub.textContent = line;
    body.append(title, sub);
    const dist = el('span', '', 'srch-dist');
    const distance = distanceOf(item, from);
    dist.textContent = distance;
    li.append(P.iconElement(icon), body, dist);
    li.setAttribute('aria-label', [name, line, distance ? t('search2.away', { distance }) : ''].filter(Boolean).join(', '));
    li.addEventListener('mousedown', keepFocus);
    li.addEventListener('click', () => pick(item));
    return li;
  }

  // ---------------------------------------------------------------- data credits

  // The heritage names' licences (Cadw's OGL, the hillfort atlas's CC BY-SA) ask for their
  // credit where the names are shown; it is read from the heritage index once.
  let heritageCredit = null;
  // `current` gives the shown items, which may have changed when the credit arrives.
  function showCredit(current) {
    const wanted = current().some((i) => i && i.type === 'heritage');
    if (wanted && heritageCredit === null && typeof S.heritageCredits === 'function') {
      heritageCredit = '';
      S.heritageCredits().then((lines) => { heritageCredit = lines.join(' · '); showCredit(current); }, () => {});
    }
    const text = wanted ? heritageCredit || '' : '';
    if (credit.textContent !== text) credit.textContent = text;
  }

  // ---------------------------------------------------------------- link look-up status

  // The status line's key for a short link that could not be looked up.
  function lookupStatus(error, timedOut) {
    const code = error && error.code;
    if (code === 'missing' || code === 'off') return 'search2.noApi';
    if (code === 'busy') return 'search2.busy';
    if (timedOut) return 'search2.timeout';
    return 'search2.lookupFailed';
  }

  P.view = { el, keepFocus, clearBtn, pasteBtn, pop, head, list, msg, foot, credit, label, secondLine, option, showCredit, lookupStatus };
})();
