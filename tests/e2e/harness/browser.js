// Opens the packed page in Debian's Chromium through playwright-core, with the
// device languages and stored values a test asks for, and fails the test on any
// content-security-policy violation, uncaught page error or unhandled rejection.
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { servePage } from './serve.js';

export const CHROMIUM = process.env.CORVANE_CHROMIUM || '/usr/bin/chromium';

const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--no-default-browser-check', '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader'
];

// The shut-down of every browser still open on a shared profile, so that removing the
// profile waits for them: a browser still writing into it makes the removal fail.
const browsersOn = new Map();

function removeProfile(dir) {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (error) {
    console.warn(`Left ${dir} behind: ${error.message}`);
  }
}

/**
 * A fresh browser profile directory; pass it as `profile` to several openPage calls to test a restart.
 * Given the test `t`, it is removed after the test, once every browser opened on it has shut.
 */
export function freshProfile(t) {
  const dir = mkdtempSync(join(tmpdir(), 'cv-chromium-'));
  if (t) {
    browsersOn.set(dir, new Set());
    t.after(async () => {
      await Promise.all([...browsersOn.get(dir)].map((shut) => shut()));
      browsersOn.delete(dir);
      removeProfile(dir);
    });
  }
  return dir;
}

// Reports from inside the page: policy violations and unhandled rejections.
const WATCH_SCRIPT = `(() => {
  const report = (kind, text) => { try { window.__cvProblem(kind, String(text)); } catch (e) {} };
  document.addEventListener('securitypolicyviolation', (e) => {
    report('csp', e.violatedDirective + ' blocked ' + (e.blockedURI || 'inline') + ' at ' + e.sourceFile + ':' + e.lineNumber);
  }, true);
  window.addEventListener('unhandledrejection', (e) => {
    const r = e.reason;
    report('unhandled rejection', r && (r.stack || r.message) || r);
  });
})();`;

/**
 * Opens the page for test `t`.
 * options: languages (device's preferred languages, default ["en-GB"]), storage (key → value put in
 * the page's local storage before it loads), path (below the page root), hash (without "#"),
 * profile (a browser profile directory to reuse, see freshProfile), viewport ({width, height}),
 * deviceScaleFactor (device pixels a layout pixel, default 1),
 * args (more Chromium switches, e.g. to switch WebGL off).
 * Returns { page, context, url, base, problems, close }. close() runs after the test by itself and
 * throws when problems were seen; a test that provokes one on purpose removes it from `problems`.
 */
export async function openPage(t, options = {}) {
  const { languages = ['en-GB'], storage, path = '', hash, profile, viewport = { width: 1280, height: 860 },
    deviceScaleFactor = 1 } = options;
  const base = await servePage();
  const userDataDir = profile || freshProfile();
  const args = [...CHROMIUM_ARGS, ...(options.args || [])];
  if (languages.length) args.push(`--lang=${languages[0]}`, `--accept-lang=${languages.join(',')}`);
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: CHROMIUM, headless: true, args, viewport, deviceScaleFactor, acceptDownloads: true
  });
  const problems = [];
  let shutting = null;
  const shut = () => (shutting ||= context.close().catch(() => {}));
  if (browsersOn.has(userDataDir)) browsersOn.get(userDataDir).add(shut);
  let closed = false;
  const close = async () => {
    if (closed) return;
    closed = true;
    await shut();
    if (!profile) removeProfile(userDataDir);
    if (problems.length) throw new Error(`The page reported problems:\n  ${problems.join('\n  ')}`);
  };
  t.after(close);

  try {
    await context.exposeBinding('__cvProblem', (_source, kind, text) => { problems.push(`${kind}: ${text}`); });
    await context.addInitScript(WATCH_SCRIPT);
    const watch = (page) => {
      page.on('pageerror', (error) => problems.push(`page error: ${error.stack || error.message}`));
      page.on('console', (message) => {
        if (message.type() === 'error' && /Content[ -]Security[ -]Policy/i.test(message.text())) {
          problems.push(`csp: ${message.text()}`);
        }
      });
    };
    context.pages().forEach(watch);
    context.on('page', watch);
    const page = context.pages()[0] || await context.newPage();

    if (storage && Object.keys(storage).length) await seedStorage(page, base, storage);

    const url = base + String(path).replace(/^\//, '') + (hash ? `#${String(hash).replace(/^#/, '')}` : '');
    await page.goto(url, { waitUntil: 'load' });
    return { page, context, url, base, problems, close };
  } catch (error) {
    await close().catch(() => {});
    throw error;
  }
}

// Writes local storage for the page's origin from a blank document of that
// origin, so that no page script runs before the values are in place.
async function seedStorage(page, base, storage) {
  const seedUrl = `${base}__seed__`;
  await page.route(seedUrl, (route) => route.fulfill({ contentType: 'text/html', body: '<!DOCTYPE html><title>seed</title>' }));
  await page.goto(seedUrl);
  await page.evaluate((entries) => {
    for (const [key, value] of entries) localStorage.setItem(key, value);
  }, Object.entries(storage));
  await page.unroute(seedUrl);
}
