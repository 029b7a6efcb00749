// The real window driven by WebKitWebDriver: the shell allows automation only
// when started with --automation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { corvaneBin, freshUser } from './harness/index.js';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function startDriver(t, env) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  t.after(() => driver.kill('SIGTERM'));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(`${base}/status`)).ok) return base;
    } catch { /* not listening yet */ }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

async function call(base, method, path, body, timeoutMs = 60000) {
  const res = await fetch(base + path, {
    method,
    signal: AbortSignal.timeout(timeoutMs),
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

test('WebKitWebDriver drives the real window; outside links still leave through the system', async (t) => {
  const user = freshUser(t);
  const base = await startDriver(t, user.env);
  const { sessionId } = await call(base, 'POST', '/session', {
    capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: corvaneBin(), args: ['--automation'] },
      timeouts: { pageLoad: 3000, script: 20000 },  // a cancelled navigation never loads
    } },
  });
  t.after(() => call(base, 'DELETE', `/session/${sessionId}`).catch(() => {}));
  const session = `/session/${sessionId}`;
  const run = (script) => call(base, 'POST', `${session}/execute/async`, { script, args: [] });

  // The window starts on the page; wait until its scripts have run.
  const state = await run(`const done = arguments[arguments.length - 1];
    const check = () => document.readyState === 'complete' && window.CVPlatform
      ? done({ url: location.href, title: document.title, platform: CVPlatform.name })
      : setTimeout(check, 50);
    check();`);
  assert.equal(state.url.split('#')[0], 'corvane://app.corvane/index.html');
  assert.equal(state.title, 'Corvane Maps');
  assert.equal(state.platform, 'desktop');
  assert.equal(await call(base, 'GET', `${session}/title`), 'Corvane Maps');

  const after = await run(`const done = arguments[arguments.length - 1];
    const a = document.createElement('a');
    a.href = 'https://example.org/help';
    document.body.append(a);
    a.click();
    setTimeout(() => done(location.href), 500);`);
  assert.equal(after, state.url, 'the page stays');
  assert.deepEqual(user.opened(), ['https://example.org/help']);

  // A navigation to another site is cancelled: the driver stays on the page.
  await call(base, 'POST', `${session}/url`, { url: 'http://example.org/' }).catch(() => {});
  assert.equal((await call(base, 'GET', `${session}/url`)).split('#')[0], 'corvane://app.corvane/index.html');
});

test('without --automation the window refuses a driver', async (t) => {
  const user = freshUser(t);
  const base = await startDriver(t, user.env);
  // The driver waits in vain for the window to accept automation.
  await assert.rejects(call(base, 'POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: corvaneBin(), args: [] } } },
  }, 15000));
});
