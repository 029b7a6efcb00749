import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const desktop = (w) => { w.__CORVANE_DESKTOP__ = Object.freeze({ shell: 'gtk' }); };

test('platform record: desktop from the shell marker or the configuration', () => {
  for (const before of [desktop, (w) => { w.CORVANE = { platform: 'desktop' }; }]) {
    const w = loadPage(['core/platform.js'], { before });
    assert.equal(w.CVPlatform.name, 'desktop');
    assert.equal(w.CVPlatform.native, false);
    assert.equal(w.CVPlatform.store, 'apple');
    assert.equal(w.document.documentElement.getAttribute('data-platform'), 'desktop');
    assert.ok(Object.isFrozen(w.CVPlatform));
    assert.equal(w.CVPlatform.pick({ desktop: 'd', web: 'w', ios: 'i' }), 'd');
    assert.equal(w.CVPlatform.pick({ web: 'w', ios: 'i' }), 'w');
    assert.equal(w.CVPlatform.pick({ ios: 'i', android: 'a' }), 'i');
    w.close();
  }
});

test('platform record: web picks web, else by store', () => {
  const w = loadPage(['core/platform.js']);
  assert.equal(w.CVPlatform.name, 'web');
  assert.equal(w.CVPlatform.pick({ web: 'w', ios: 'i', android: 'a' }), 'w');
  assert.equal(w.CVPlatform.pick({ ios: 'i', android: 'a' }), 'i');
  w.close();
  const android = loadPage(['core/platform.js'], {
    before: (win) => Object.defineProperty(win.navigator, 'userAgent', { get: () => 'Mozilla/5.0 (Linux; Android 14)' }),
  });
  assert.equal(android.CVPlatform.store, 'google');
  assert.equal(android.CVPlatform.pick({ ios: 'i', android: 'a' }), 'a');
  android.close();
});

test('platform record: a configuration that arrives later turns web into desktop once', async () => {
  const w = loadPage(['core/platform.js']);
  const seen = [];
  w.addEventListener('cv-platform', (e) => seen.push(e.detail.name));
  w.CORVANE = { platform: 'desktop' };
  await new Promise((r) => setTimeout(r, 250));
  assert.equal(w.CVPlatform.name, 'desktop');
  assert.deepEqual(seen, ['desktop']);
  assert.equal(w.document.documentElement.getAttribute('data-platform'), 'desktop');
  w.close();
});

test('external link rule: outside https and mail links leave through a navigation', () => {
  const w = loadPage(['core/platform.js'], {
    url: 'corvane://app.corvane/index.html',
    before: desktop,
    html: `<a id="out" href="https://example.org/terms"><span id="inner">Terms</span></a>
      <a id="mail" href="mailto:finds@example.org">Mail</a>
      <a id="plain" href="http://example.org/">Plain</a>
      <a id="own" href="index.html#12/51/-1">Own</a>
      <a id="save" href="https://example.org/file.csv" download>Save</a>
      <a id="none">No address</a>`,
  });
  const navigated = [];
  // Record instead of navigating: the rule assigns location.href.
  Object.defineProperty(w.location, 'href', { set: (v) => { navigated.push(v); }, get: () => 'corvane://app.corvane/index.html', configurable: true });
  const click = (id) => {
    const event = new w.MouseEvent('click', { bubbles: true, cancelable: true });
    w.document.getElementById(id).dispatchEvent(event);
    return event.defaultPrevented;
  };
  assert.equal(click('inner'), true, 'a click inside the link counts');
  assert.equal(click('mail'), true);
  assert.equal(click('plain'), false, 'plain http is left to the shell, which drops it');
  assert.equal(click('own'), false);
  assert.equal(click('save'), false, 'downloads are left alone');
  assert.equal(click('none'), false);
  assert.deepEqual(navigated, ['https://example.org/terms', 'mailto:finds@example.org']);
  w.close();
});
