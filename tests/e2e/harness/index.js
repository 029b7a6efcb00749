// The browser-test harness: the packed page in Chromium and local fake services.
export { openPage, freshProfile, CHROMIUM } from './browser.js';
export { fakeServer } from './fake-server.js';
export { servePage } from './serve.js';
export { testOrigins, corvaneBin, repoRoot } from './config.js';
export { freshUser, removeUser, startShell, runInShell, openForInput, until, windowIds, run, hasDisplay } from './shell.js';
