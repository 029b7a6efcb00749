// core/: what every module needs first: the platform record (here), the shared helpers
// (util.js) and the service API (api.js).
//
// Platform record: where the page runs ("desktop", "ios", "android" or "web"),
// and, under the desktop shell, the rule that sends outside links to the
// user's browser or mail program instead of this window.
(() => {
  'use strict';

  function bridgeName() {
    if (window.__CORVANE_DESKTOP__) return 'desktop';
    if (window.CORVANE && window.CORVANE.platform === 'desktop') return 'desktop';
    const cap = window.Capacitor;
    const mobile = cap && typeof cap.getPlatform === 'function' ? cap.getPlatform()
      : window.cordova && window.cordova.platformId;
    if (mobile === 'ios' || mobile === 'android') return mobile;
    return 'web';
  }

  function storeFor(name) {
    if (name === 'android') return 'google';
    if (name === 'web' && /Android/i.test(navigator.userAgent || '')) return 'google';
    return 'apple';
  }

  let name = bridgeName();

  function pick(choices) {
    choices = choices || {};
    if (name === 'desktop') {
      if (choices.desktop !== undefined) return choices.desktop;
      if (choices.web !== undefined) return choices.web;
      return choices.ios;
    }
    if (name === 'web' && choices.web !== undefined) return choices.web;
    return storeFor(name) === 'google' ? choices.android : choices.ios;
  }

  window.CVPlatform = Object.freeze({
    get name() { return name; },
    get store() { return storeFor(name); },
    get native() { return name === 'ios' || name === 'android'; },
    pick: pick
  });

  // Outside https and mail links leave through a navigation that the shell
  // cancels and hands to the system; everything else stays with the web view.
  let linkRuleInstalled = false;
  function onDocumentClick(event) {
    const target = event.target;
    if (!target || typeof target.closest !== 'function') return;
    const link = target.closest('a[href], area[href]');
    if (!link || link.hasAttribute('download')) return;
    let url;
    try {
      url = new URL(link.getAttribute('href'), document.baseURI);
    } catch (e) {
      return;
    }
    // Opaque origins (mailto:) print as "null" and never match the page's own.
    if (url.origin !== 'null' && url.origin === location.origin) return;
    if (url.protocol !== 'https:' && url.protocol !== 'mailto:') return;
    event.preventDefault();
    location.href = url.href;
  }
  function installLinkRule() {
    if (linkRuleInstalled || name !== 'desktop') return;
    linkRuleInstalled = true;
    document.addEventListener('click', onDocumentClick, true);
  }

  function publish() {
    document.documentElement.setAttribute('data-platform', name);
  }
  publish();
  installLinkRule();

  // In a browser the configuration or a mobile bridge may arrive after this
  // script: look again for a short while.
  if (name === 'web') {
    const started = Date.now();
    let timer = null;
    function redetect() {
      if (name !== 'web') return;
      const found = bridgeName();
      if (found !== name) {
        name = found;
        publish();
        installLinkRule();
        window.dispatchEvent(new CustomEvent('cv-platform', { detail: { name: name } }));
      }
      if ((name !== 'web' || Date.now() - started >= 2000) && timer !== null) {
        clearInterval(timer);
        timer = null;
      }
    }
    timer = setInterval(redetect, 100);
    document.addEventListener('DOMContentLoaded', redetect);
    document.addEventListener('deviceready', redetect);
  }
})();
