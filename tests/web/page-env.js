// A page environment for unit tests: a happy-dom window that runs page scripts
// from web/ in order, as the page's classic <script> tags would.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { Window } from 'happy-dom';

export const webRoot = fileURLToPath(new URL('../../web/', import.meta.url));

/**
 * Opens a window and runs the given page scripts (paths below web/) in order.
 * `before(window)` runs first, to seed storage, languages or globals.
 */
export function loadPage(scripts, { url = 'http://app.test/', languages, html = '', before } = {}) {
  const window = new Window({ url, settings: { disableCSSFileLoading: true, disableJavaScriptFileLoading: true } });
  if (languages) Object.defineProperty(window.navigator, 'languages', { get: () => languages, configurable: true });
  if (html) window.document.body.innerHTML = html;
  if (before) before(window);
  // The shared helpers load before every module on the page.
  for (const file of ['core/util.js', ...scripts.filter((f) => f !== 'core/util.js')]) runScript(window, file);
  return window;
}

/** Runs one page script (a path below web/, or source text with `{ source }`) in the window. */
export function runScript(window, file) {
  const code = typeof file === 'string' ? readFileSync(webRoot + file, 'utf8') : file.source;
  window.eval(code + `\n//# sourceURL=${typeof file === 'string' ? file : 'inline'}`);
}
