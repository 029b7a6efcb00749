// The harness itself: it must notice what it promises to notice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, fakeServer } from './harness/index.js';

async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
}

test('policy violations, page errors and unhandled rejections are reported', async (t) => {
  const { page, problems } = await openPage(t);
  assert.deepEqual(problems, []);
  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true';
    document.head.append(script);
    setTimeout(() => { throw new Error('thrown on purpose'); });
    Promise.reject(new Error('rejected on purpose'));
  });
  await settle(page);
  assert.equal(await page.evaluate(() => window.__inlineRan), undefined, 'the policy refuses inline scripts');
  const kinds = (pattern) => problems.filter((p) => pattern.test(p));
  assert.ok(kinds(/^csp: script-src/).length >= 1, problems.join('\n'));
  assert.ok(kinds(/^page error: .*thrown on purpose/s).length === 1, problems.join('\n'));
  assert.ok(kinds(/rejected on purpose/).length >= 1, problems.join('\n'));
  problems.length = 0;
});

test('a fake service answers the page and records what it was asked', async (t) => {
  const service = await fakeServer('usgsMapView', (req, res, request) => {
    if (request.path === '/hello') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ greeting: 'hello', q: request.query.q }));
    }
  });
  t.after(() => service.close());
  const { page } = await openPage(t);
  const answers = await page.evaluate(async () => {
    const hello = await fetch(`${CORVANE.origins.usgsMapView}/hello?q=relief`, { method: 'POST', body: 'x', headers: { 'Content-Type': 'application/json' } });
    const missing = await fetch(`${CORVANE.origins.usgsMapView}/nothing`);
    return [hello.status, await hello.json(), missing.status];
  });
  assert.deepEqual(answers, [200, { greeting: 'hello', q: 'relief' }, 404]);
  const asked = service.requests.filter((r) => r.method !== 'OPTIONS').map((r) => [r.method, r.path, r.body.toString()]);
  assert.deepEqual(asked, [['POST', '/hello', 'x'], ['GET', '/nothing', '']]);
});
