// corvane-maps --serve: the embedded page over HTTP on loopback, with the
// same request algorithm and policy header as the window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { servePage, testOrigins, corvaneBin, repoRoot, openPage } from './harness/index.js';

/** A raw GET: the path goes out exactly as written (no ".." clean-up by the client). */
function get(base, path, method = 'GET', headers = {}) {
  const url = new URL(base);
  return new Promise((resolve, reject) => {
    const req = request({ host: url.hostname, port: url.port, path, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('answers only requests addressed to this machine by its own port', async () => {
  const base = await servePage();
  const { port } = new URL(base);
  for (const host of [`127.0.0.1:${port}`, `localhost:${port}`, `[::1]:${port}`]) {
    assert.equal((await get(base, '/', 'GET', { Host: host })).status, 200, host);
  }
  for (const host of [`rebind.example:${port}`, `localhost:${Number(port) + 1}`, 'localhost']) {
    const refused = await get(base, '/', 'GET', { Host: host });
    assert.equal(refused.status, 421, host);
    assert.equal(refused.body.length, 0, host);
  }
});

test('serves the page, its files and the page for anything missing', async () => {
  const base = await servePage();
  assert.match(base, /^http:\/\/127\.0\.0\.1:\d+\/$/);

  const page = await get(base, '/');
  assert.equal(page.status, 200);
  assert.equal(page.headers['content-type'], 'text/html; charset=utf-8');
  assert.equal(page.body.toString(), readFileSync(`${repoRoot}web/index.html`, 'utf8'));
  const policy = page.headers['content-security-policy'];
  assert.match(policy, /^default-src 'self'; script-src 'self'( 'sha256-[A-Za-z0-9+/]+=*')+; style-src 'self' 'unsafe-inline'; /);
  const origins = [...new Set(Object.values(testOrigins))].join(' ');
  assert.ok(policy.includes(`; img-src 'self' data: blob: ${origins}; `), policy);
  assert.ok(policy.includes(`; connect-src 'self' blob: ${origins}; `), policy);
  assert.ok(policy.endsWith("frame-src 'none'; object-src 'none'; form-action 'none'; base-uri 'none'"), policy);

  // Every script the page loads is allowed by its digest.
  for (const [, src] of page.body.toString().matchAll(/<script src="([^"]+)"/g)) {
    const script = await get(base, `/${src}`);
    assert.equal(script.status, 200, src);
    const digest = `'sha256-${createHash('sha256').update(script.body).digest('base64')}'`;
    assert.ok(policy.includes(digest), `${src} is not in script-src`);
  }

  const nested = await get(base, '/i18n/en-GB.js');
  assert.equal(nested.status, 200);
  assert.equal(nested.headers['content-type'], 'text/javascript; charset=utf-8');
  assert.equal(nested.headers['content-security-policy'], undefined, 'only the page carries the policy');
  assert.equal(nested.body.toString(), readFileSync(`${repoRoot}web/i18n/en-GB.js`, 'utf8'));

  const generated = await get(base, '/vendor/maplibre-gl.css');
  assert.equal(generated.headers['content-type'], 'text/css; charset=utf-8');
  assert.ok(generated.body.equals(readFileSync(`${repoRoot}node_modules/maplibre-gl/dist/maplibre-gl.css`)));

  for (const path of ['/i18n%2Fen-GB.js', '/i18n/en%2DGB.js', '/i18n/en-GB.js/']) {
    const r = await get(base, path);
    assert.equal(r.status, 200, path);
    assert.ok(r.body.equals(nested.body), `${path} is the language pack`);
  }

  const missingOrOutside = ['/places/n/no-such-place.json', '/../../../../etc/passwd', '/i18n/../../package.json',
    '/%2e%2e/%2e%2e/etc/passwd', `/${'x'.repeat(6000)}`];
  for (const path of missingOrOutside) {
    const r = await get(base, path);
    assert.equal(r.status, 200, path);
    assert.equal(r.headers['content-type'], 'text/html; charset=utf-8', path);
    assert.ok(r.body.equals(page.body), `${path} answers with the page`);
    assert.equal(r.headers['content-security-policy'], policy, path);
  }

  // The HTTP layer (libsoup) itself refuses ".." next to an encoded slash, and NUL.
  for (const path of ['/..%2F..%2Fetc%2Fpasswd', '/index.html%00.js']) {
    const refused = await get(base, path);
    assert.equal(refused.status, 400, path);
    assert.equal(refused.body.length, 0, path);
  }

  const head = await get(base, '/i18n/en-GB.js', 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.body.length, 0);
  assert.equal((await get(base, '/', 'POST')).status, 405);
});

test('command line: version, help, loopback only, and no display', () => {
  const bin = corvaneBin();
  const version = spawnSync(bin, ['--version'], { encoding: 'utf8' });
  assert.equal(version.status, 0);
  assert.equal(version.stdout, 'Corvane Maps 1.0.5\n');

  const help = spawnSync(bin, ['--help'], { encoding: 'utf8' });
  assert.equal(help.status, 0);
  for (const option of ['--serve', '--automation', '--version', '--help']) assert.ok(help.stdout.includes(option), option);

  for (const address of ['0.0.0.0:0', '192.168.1.10:8080', 'example.org:80']) {
    const refused = spawnSync(bin, ['--serve', address], { encoding: 'utf8', timeout: 10000 });
    assert.notEqual(refused.status, 0, address);
    assert.match(refused.stderr, /loopback/, address);
  }
  assert.equal(spawnSync(bin, ['--frobnicate'], { encoding: 'utf8' }).status, 2);

  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const headless = spawnSync(bin, [], { encoding: 'utf8', env, timeout: 20000 });
  assert.notEqual(headless.status, 0);
  assert.match(headless.stderr, /no graphical display/);
  assert.match(headless.stderr, /--serve/);
});

test('served to a browser, the page knows it and leaves new-tab links to the browser', async (t) => {
  const { page, context } = await openPage(t);
  const seen = await page.evaluate(() => ({ platform: CVPlatform.name, config: CORVANE.platform, root: document.documentElement.dataset.platform }));
  assert.deepEqual(seen, { platform: 'web', config: 'web', root: 'web' });

  const before = page.url();
  // The outside address is never reached: the new tab only has to open.
  await context.route('https://example.org/**', (route) => route.fulfill({ contentType: 'text/html', body: '<title>elsewhere</title>' }));
  const [tab] = await Promise.all([
    context.waitForEvent('page'),
    page.evaluate(() => {
      const a = document.createElement('a');
      a.href = 'https://example.org/terms';
      a.target = '_blank';
      a.rel = 'noopener';
      a.textContent = 'terms';
      document.body.append(a);
      a.click();
    }),
  ]);
  await tab.waitForLoadState();
  assert.equal(tab.url(), 'https://example.org/terms');
  assert.equal(page.url(), before, 'the map stays in its tab');
});
