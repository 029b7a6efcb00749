// The foldable-hinge query. A desktop window has no hinge, so it always answers
// none and clears any hinge marks, which leaves popup shifting and card
// placement inactive.
(() => {
  'use strict';

  function fold() {
    const root = document.documentElement;
    if (root) {
      root.removeAttribute('data-fold');
      root.style.removeProperty('--fold-at');
    }
    return null;
  }

  fold();
  window.CVFold = fold;
})();
