// A stand-in for Corvane's own server: answers every request the page sends to the
// service API from the files in tests/fixtures/api/, or with a status a test chooses.
//
//   const api = await fakeApi();            // listens on the test configuration's api port
//   api.answer('/geocode', 429);            // every later /geocode request gets 429
//   api.answer('/feedback', 503, { headers: { 'Retry-After': '7200' }, times: 1 });
//   api.clear();                            // back to the fixtures
//   api.calls                               // [{ method, path, query, headers, body }]
//
// apiHandler() is the bare (request, response) handler; fakeApiOnFreePort() serves it on a
// free local port for one test file.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { once } from 'node:events';
import { before, after } from 'node:test';

const fixtures = new URL('../../fixtures/api/', import.meta.url);
const fixture = (name) => readFileSync(new URL(name, fixtures));

const VIEWS = new Set(['hillshade', 'detail', 'slrm', 'svf', 'combined']);

// The page is served from another origin, so answers carry CORS headers and expose
// the two headers the page reads.
const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Accept, Content-Type, Idempotency-Key',
  'Access-Control-Expose-Headers': 'X-Print-Title, Retry-After',
};

function json(name) {
  return { status: 200, type: 'application/json', body: fixture(name) };
}

// The fixture answer for one request, or null for an unknown path (404).
function route(method, path, query) {
  if (method === 'POST' && path === '/b') return { status: 204 };
  if (method === 'POST' && path === '/feedback') return { status: 200, type: 'application/json', body: '{"ok":true}' };
  if (method !== 'GET') return null;
  let match = /^\/pro\/([a-z]+)\/\d+\/\d+\/\d+\.webp$/.exec(path);
  if (match) return VIEWS.has(match[1]) ? { status: 200, type: 'image/webp', body: fixture('tile.webp') } : null;
  if (path === '/highdetail/catalogue.json') return json('highdetail-catalogue.json');
  if (/^\/highdetail\/[\w-]+\/\d+\/\d+\/\d+\.webp$/.test(path)) return { status: 200, type: 'image/webp', body: fixture('tile.webp') };
  if (path === '/geocode') {
    if (query.has('osm')) return json('geocode-osm.json');
    return query.get('q') ? json('geocode.json') : { status: 400 };
  }
  if (path === '/resolve') return query.get('url') ? json('resolve.json') : { status: 400 };
  match = /^\/print\/(preview|a3)$/.exec(path);
  if (match) {
    const answer = { status: 200, type: 'image/jpeg', body: fixture(match[1] === 'a3' ? 'print-a3.jpg' : 'print-preview.jpg') };
    // This server prints custom titles.
    if (query.get('text')) answer.headers = { 'X-Print-Title': 'custom' };
    return answer;
  }
  return null;
}

function readBody(request) {
  if (request.readableEnded) return Promise.resolve('');
  return new Promise((resolve) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', () => resolve(''));
  });
}

export function apiHandler() {
  const chosen = []; // { prefix, status, headers, body, times }
  const calls = [];

  // `recorded` is the harness's record of the request, whose body it has already read.
  async function handler(request, response, recorded) {
    const url = new URL(request.url, 'http://fake.api');
    if (request.method === 'OPTIONS') {
      response.writeHead(204, CORS);
      response.end();
      return;
    }
    const body = recorded && recorded.body !== undefined ? String(recorded.body) : await readBody(request);
    calls.push({ method: request.method, path: url.pathname, query: url.searchParams, headers: request.headers, body });

    const pick = chosen.find((rule) => url.pathname.startsWith(rule.prefix));
    let answer;
    if (pick) {
      answer = { status: pick.status, headers: pick.headers, type: pick.type, body: pick.body };
      if (pick.times !== undefined && --pick.times <= 0) chosen.splice(chosen.indexOf(pick), 1);
    } else {
      answer = route(request.method, url.pathname, url.searchParams) || { status: 404 };
    }
    const headers = Object.assign({}, CORS, answer.headers);
    if (answer.body !== undefined) headers['Content-Type'] = answer.type || 'text/plain';
    response.writeHead(answer.status, headers);
    response.end(answer.body);
  }

  /** Answer requests whose path starts with `prefix` with `status` (optionally only `times` times). */
  handler.answer = (prefix, status, { headers, body, type, times } = {}) => {
    chosen.unshift({ prefix, status, headers, body, type, times });
  };
  handler.clear = () => { chosen.length = 0; };
  handler.calls = calls;
  return handler;
}

/**
 * The fake API on a free local port while the calling test file runs: the handler, whose
 * `base` is the server's address once the file's tests begin.
 */
export function fakeApiOnFreePort() {
  const handler = apiHandler();
  const server = createServer((request, response) => handler(request, response));
  before(async () => {
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    handler.base = `http://127.0.0.1:${server.address().port}`;
  });
  after(() => server.close());
  return handler;
}

/** The fake API on the test configuration's api port, through the browser-test harness. */
export async function fakeApi() {
  const { fakeServer } = await import('./index.js');
  const handler = apiHandler();
  const server = await fakeServer('api', handler);
  return Object.assign(server, { answer: handler.answer, clear: handler.clear, calls: handler.calls });
}
