// Shared set-up for the grid and coordinate tests: the page's packs, translation
// runtime, OSGrid and the coordinate readers in one window, and a seeded PRNG.
import { loadPage } from '../page-env.js';

const PACKS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'].map((tag) => `i18n/${tag}.js`);

export function loadCoords({ languages = ['en-GB'], scripts = ['grid/osgrid.js', 'grid/search-coords.js', 'search/search-readers.js'], before } = {}) {
  return loadPage([...PACKS, 'i18n/i18n.js', ...scripts], { languages, before });
}

/** mulberry32: small, fast and repeatable. */
export function prng(seed) {
  let a = seed >>> 0;
  return function next() {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export const between = (random, lo, hi) => lo + (hi - lo) * random();
