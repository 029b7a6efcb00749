// The test network namespaces have only a loopback interface, so the engines report the page
// offline even though the fake providers answer on 127.0.0.1. Tests of behaviour that the page
// only tries while online install this shim: navigator.onLine reads window.__cvOnline (true at
// first), and setOnline(page, flag) changes it with the page's own online/offline event.
const SHIM = () => {
  if (window.__cvOnline === undefined) window.__cvOnline = true;
  Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => window.__cvOnline });
};

/** Installs the shim in every later document of the context and reloads the page into it. */
export async function reloadOnline({ page, context }) {
  await context.addInitScript(SHIM);
  await page.reload({ waitUntil: 'load' });
}

/** The same shim as page-script text, for the real window's test script. */
export const ONLINE_SHIM_SCRIPT = `(${SHIM})();`;

export function setOnline(page, online) {
  return page.evaluate((online) => {
    window.__cvOnline = online;
    window.dispatchEvent(new Event(online ? 'online' : 'offline'));
  }, online);
}
