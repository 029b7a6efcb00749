// The feedback dialog (from the footer link) and the prompt (asked rarely, see feedback.js):
// the same form twice, each queueing the message and sending the queue at once.
(() => {
  'use strict';

  const { parts } = CVUtil.module('CVFeedback');

  const SUPPORT_EMAIL = 'support@corvane.app';
  const PRIVACY_URL = 'https://corvane.app/privacy';
  const MAX_TEXT = 1000;
  const config = window.CORVANE || {};
  const t = (key, params) => CVUtil.t(key, params);

  function el(tag, attributes, children) {
    const node = document.createElement(tag);
    Object.keys(attributes || {}).forEach((name) => {
      const value = attributes[name];
      if (value === true) node.setAttribute(name, '');
      else if (value !== false && value !== undefined) node.setAttribute(name, value);
    });
    (children || []).forEach((child) => { node.append(child); });
    return node;
  }

  // ids: { form, text, email, send, status, later? }
  function buildForm(ids) {
    const text = el('textarea', { id: ids.text, name: 'text', required: true, maxlength: String(MAX_TEXT), rows: '3' });
    const email = el('input', { id: ids.email, name: 'email', type: 'email', maxlength: '254', autocomplete: 'email' });
    const privacy = el('a', { href: PRIVACY_URL, target: '_blank', rel: 'noopener', 'data-i18n': 'fb.privacy' });
    const send = el('button', { id: ids.send, type: 'submit', class: 'fb-send', 'data-i18n': 'fb.send' });
    const buttons = [send];
    if (ids.later) buttons.push(el('button', { id: ids.later, type: 'button', class: 'fb-later', 'data-i18n': 'common.notNow' }));
    const form = el('form', { id: ids.form, class: 'fb-form' }, [
      el('label', { for: ids.text, 'data-i18n': 'fb.message' }), text,
      el('label', { for: ids.email, 'data-i18n': 'fb.email' }), email,
      el('p', { class: 'fb-note' }, [
        el('span', { 'data-i18n': 'fb.stored' }), ' ', el('span', { 'data-i18n': 'fb.private' }), ' ', privacy]),
      el('div', { class: 'fb-buttons' }, buttons),
      el('p', { id: ids.status, class: 'fb-status', role: 'status', 'aria-live': 'polite' }),
      el('p', { class: 'fb-sign', 'data-i18n': 'fb.signature' }),
    ]);
    return { form, text, email, send, status: form.querySelector('.fb-status'), later: ids.later ? form.querySelector('.fb-later') : null };
  }

  // A status line remembers its keys, so that it follows a change of language.
  function setStatus(view, keys) {
    view.statusKeys = keys;
    view.status.textContent = keys.map(([key, params]) => t(key, params)).join(' ');
  }

  function payload(kind, text, email) {
    const out = {
      app: 'corvane-maps',
      version: typeof config.version === 'string' && config.version ? config.version : '0',
      platform: 'web',
      kind,
      rating: null,
      text,
    };
    if (email) out.email = email;
    return out;
  }

  async function submit(kind, view) {
    const text = view.text.value.trim();
    const email = view.email.value.trim();
    if (!text || text.length > MAX_TEXT || !view.form.checkValidity()) return;
    view.send.disabled = true;
    try {
      let queued;
      try {
        queued = parts.enqueue(payload(kind, text, email));
      } catch (e) {
        setStatus(view, [['fb.saveFailed']]);
        return;
      }
      if (queued.outcome === 'full') {
        setStatus(view, [['fb.tooMany']]);
        return;
      }
      parts.answered();
      await parts.flush();
      // A flush already under way when the report was queued ran without it.
      let entry = parts.entryById(queued.id);
      if (entry && !entry.attempts) {
        await parts.flush();
        entry = parts.entryById(queued.id);
      }
      const before = queued.outcome === 'madeRoom' ? [['fb.madeRoom']] : [];
      if (entry && entry.rejected) {
        setStatus(view, before.concat([['fb.rejected', { email: SUPPORT_EMAIL }]]));
        return;
      }
      setStatus(view, before.concat([[entry ? 'fb.queued' : 'fb.sent']]));
      view.text.value = '';
      view.email.value = '';
    } finally {
      view.send.disabled = false;
    }
  }

  // Tab and Shift+Tab stay among the enabled controls of `root`.
  function trapTab(root, event) {
    if (event.key !== 'Tab') return;
    const items = Array.from(root.querySelectorAll('button, input, textarea, a[href]')).filter((n) => !n.disabled);
    if (!items.length) return;
    const at = items.indexOf(document.activeElement);
    const next = event.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : (at + 1) % items.length;
    event.preventDefault();
    items[next].focus();
  }

  let dialog = null; // { root, view, returnTo }
  let prompt = null; // { root, view }

  function build() {
    const view = buildForm({ form: 'fbForm', text: 'fbText', email: 'fbEmail', send: 'fbSend', status: 'fbStatus' });
    const close = el('button', { id: 'fbClose', type: 'button', class: 'fb-close', 'data-i18n': 'common.close' });
    const card = el('div', { class: 'fb-card' }, [
      el('div', { class: 'fb-head' }, [el('h2', { id: 'fbTitle', 'data-i18n': 'fb.title' }), close]), view.form]);
    const root = el('div', { id: 'feedback', class: 'fb-backdrop', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'fbTitle', hidden: true }, [card]);
    dialog = { root, view, returnTo: null };
    close.addEventListener('click', closeDialog);
    root.addEventListener('click', (event) => { if (event.target === root) closeDialog(); });
    root.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') { event.preventDefault(); closeDialog(); } else trapTab(root, event);
    });
    view.form.addEventListener('submit', (event) => { event.preventDefault(); submit('menu', view); });

    const pview = buildForm({ form: 'fbPromptForm', text: 'fbPromptText', email: 'fbPromptEmail', send: 'fbPromptSend', status: 'fbPromptStatus', later: 'fbLater' });
    const proot = el('section', { id: 'fbPrompt', class: 'fb-prompt', role: 'region', 'aria-labelledby': 'fbQuestion', hidden: true }, [
      el('h2', { id: 'fbQuestion', 'data-i18n': 'fb.question' }), pview.form]);
    prompt = { root: proot, view: pview };
    pview.form.addEventListener('submit', (event) => { event.preventDefault(); submit('prompt', pview); });
    pview.later.addEventListener('click', () => { parts.notNow(); });

    document.body.append(proot, root);
    if (window.CVI18n) [proot, root].forEach((node) => { window.CVI18n.apply(node); });
    window.addEventListener('cv-languagechange', () => {
      [view, pview].forEach((v) => { if (v.statusKeys) setStatus(v, v.statusKeys); });
    });
  }

  function openDialog() {
    if (!dialog) return false;
    const view = dialog.view;
    setStatus(view, parts.readQueue().length ? [['fb.waiting']] : []);
    if (dialog.root.hidden) dialog.returnTo = document.activeElement;
    dialog.root.hidden = false;
    view.text.focus();
    return true;
  }

  function closeDialog() {
    if (!dialog || dialog.root.hidden) return;
    dialog.root.hidden = true;
    const back = dialog.returnTo;
    dialog.returnTo = null;
    if (back && typeof back.focus === 'function' && document.contains(back)) back.focus();
  }

  const promptRoot = () => (prompt ? prompt.root : null);
  const dialogRoot = () => (dialog ? dialog.root : null);
  const promptShowing = () => !!prompt && !prompt.root.hidden;
  function showPrompt() {
    if (!prompt) return;
    prompt.view.statusKeys = null;
    prompt.view.status.textContent = '';
    prompt.root.hidden = false;
  }
  function hidePrompt() {
    if (prompt && !prompt.root.hidden) prompt.root.hidden = true;
  }

  Object.assign(parts, { build, openDialog, closeDialog, showPrompt, hidePrompt, promptShowing, promptRoot, dialogRoot, payload });
})();
