// The search module in a test window: the language packs, the coordinate readers,
// the link reader and the search, reading an index root from a fixture folder
// through a stand-in fetch that counts reads and can fail chosen files.
import { readFileSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname } from 'node:path';
import { loadPage } from '../page-env.js';

export const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));
// The fixture index the test build makes with the index builder (tests/data/fixtures/search,
// whose README tells what each row is for): CORVANE_SEARCH_FIXTURE, else beside CORVANE_BIN,
// else in build-test/.
export const fixtureRoot = (process.env.CORVANE_SEARCH_FIXTURE ||
  (process.env.CORVANE_BIN ? dirname(process.env.CORVANE_BIN) : repoRoot + 'build-test') + '/search-fixture').replace(/\/?$/, '/');
/** A skip reason when the test build has not made the fixture index, else false. */
export const noFixture = !existsSync(fixtureRoot + 'places/index.json') &&
  `no search fixture index in ${fixtureRoot} (build the test configuration: make build-test)`;
export const config = JSON.parse(readFileSync(repoRoot + 'config/corvane.json', 'utf8'));
export const testConfig = JSON.parse(readFileSync(repoRoot + 'tests/fixtures/config.test.json', 'utf8'));

const PACKS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'].map((tag) => `i18n/${tag}.js`);

export function searchScripts() {
  return [
    ...PACKS, 'i18n/i18n.js', 'core/api.js', 'grid/osgrid.js', 'grid/search-coords.js', 'search/search-readers.js',
    'search/search-links.js', 'search/search-index.js', 'search/search-rank.js', 'search/search-qualifier.js', 'search/search.js',
  ];
}

/**
 * A window with the search loaded. options: root (fixture folder), fail (paths that
 * answer 500), missing (paths that answer 404), damaged (paths that answer bad JSON),
 * page (paths answered with the page, as the shell answers files it lacks), api (the
 * configured API base), languages.
 */
export function loadSearch({ root = fixtureRoot, fail = [], missing = [], damaged = [], page = [], api = '', languages = ['en-GB'] } = {}) {
  const reads = [];
  const window = loadPage(searchScripts(), {
    languages,
    before(w) {
      w.CORVANE = { api, links: config.links, origins: { api } };
      const realFetch = w.fetch.bind(w);
      w.fetch = async (path, init) => {
        const p = String(path);
        if (/^https?:/.test(p)) return realFetch(path, init);
        reads.push(p);
        if (fail.includes(p)) return new Response('', { status: 500 });
        if (damaged.includes(p)) return new Response('["broken', { status: 200 });
        // The shell answers a file its table lacks with the page.
        if (page.includes(p)) return new Response('<!DOCTYPE html>', { status: 200, headers: { 'Content-Type': 'text/html; charset=utf-8' } });
        const file = root + p;
        if (missing.includes(p) || !existsSync(file)) return new Response('', { status: 404 });
        return new Response(readFileSync(file), { status: 200, headers: { 'Content-Type': 'application/json' } });
      };
    }
  });
  return { window, CVSearch: window.CVSearch, CVLinks: window.CVLinks, reads };
}

/** Titles of a suggestion's items. */
export const titles = (answer) => answer.items.map((i) => i.title);
