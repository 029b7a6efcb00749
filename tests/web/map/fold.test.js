// The hinge query on the desktop: never a hinge, and no leftover hinge marks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

test('CVFold answers none and clears the hinge marks', () => {
  const window = loadPage(['map/fold.js'], {
    before(w) {
      w.document.documentElement.setAttribute('data-fold', 'v');
      w.document.documentElement.style.setProperty('--fold-at', '400px');
    }
  });
  const root = window.document.documentElement;
  assert.equal(root.hasAttribute('data-fold'), false);
  assert.equal(root.style.getPropertyValue('--fold-at'), '');
  root.setAttribute('data-fold', 'h');
  assert.equal(window.CVFold(), null);
  assert.equal(root.hasAttribute('data-fold'), false);
});
