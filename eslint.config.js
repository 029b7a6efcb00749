// The house style of the JavaScript: the page (classic scripts in load order), its tests and
// benchmarks (ES modules on node). `make lint` runs it; `npx eslint --fix` mends what it can.
import { readFileSync } from 'node:fs';
import js from '@eslint/js';
import globals from 'globals';

// The names the page's modules share on window, as the module table of the load-order test
// declares them (published, or looked up when present): read as its quoted lists, so the
// table stays the one place that names them.
const pageNames = (() => {
  const table = readFileSync(new URL('./tests/web/load-order.test.js', import.meta.url), 'utf8');
  const names = {};
  for (const [, list] of table.matchAll(/\b(?:publishes|optional):\s*\[([^\]]*)\]/g))
    for (const [, name] of list.matchAll(/'([^']+)'/g)) names[name] = 'readonly';
  return names;
})();

export default [
  { ignores: ['build/**', 'build-*/**', 'node_modules/**', 'test-results/**', 'web/vendor/**', 'web/coverage/data/**'] },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // A failure the code shrugs off still names its error: `catch (e) {}` is fine.
      'no-unused-vars': ['error', { caughtErrors: 'none' }],
      // The page strips control characters on purpose (XML exports, the index's separators).
      'no-control-regex': 'off',
      'no-var': 'error',
      'prefer-const': 'error',
      // A named function is a declaration (or an arrow held in a const); a callback is an arrow.
      'func-style': ['error', 'declaration', { allowArrowFunctions: true }],
      'prefer-arrow-callback': 'error',
      'template-curly-spacing': 'error',
    },
  },
  {
    files: ['web/**/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser, ...pageNames } },
  },
  {
    files: ['tests/**/*.js', 'tests/**/*.mjs', 'bench/**/*.js', 'bench/**/*.mjs', 'dist/**/*.js', 'dist/**/*.mjs', 'tools/**/*.js', 'eslint.config.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node } },
  },
  // Browser tests and benchmarks also hold functions that run in the page, beside the test's own
  // helpers there (window.T, window.O).
  {
    files: ['tests/e2e/**/*.js', 'bench/**/*.js', 'bench/**/*.mjs', 'dist/**/*.js', 'dist/**/*.mjs'],
    languageOptions: { globals: { ...globals.browser, ...pageNames, T: 'readonly', O: 'readonly' } },
  },
];
