// Local stand-ins for outside services (tile providers, the service API) on the
// fixed test ports. Every request is recorded; the handler answers.
import http from 'node:http';
import { testOrigins } from './config.js';

/**
 * Listens on the test port of a named origin ("api", "tiles", "ea", ...).
 * `handler(req, res, request)` answers (it may be async; a request it leaves
 * unanswered after it returns gets a 404; to stall, return a promise that
 * does not settle). `request` is the recorded { method, url, path, query, headers, body }.
 * Answers carry permissive CORS headers, and preflights are answered here.
 */
export async function fakeServer(originName, handler = () => {}) {
  const origin = testOrigins[originName];
  if (!origin) throw new Error(`No test origin named "${originName}"`);
  const { hostname, port } = new URL(origin);
  const requests = [];
  const server = http.createServer(async (req, res) => {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const url = new URL(req.url, origin);
    const request = {
      method: req.method, url: url.href, path: url.pathname,
      query: Object.fromEntries(url.searchParams), headers: req.headers, body: Buffer.concat(chunks)
    };
    requests.push(request);
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.setHeader('Access-Control-Expose-Headers', '*');
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        'Access-Control-Allow-Methods': 'GET, POST, PUT, DELETE, OPTIONS',
        'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] || '*',
        'Access-Control-Max-Age': '600'
      });
      res.end();
      return;
    }
    try {
      await handler(req, res, request);
    } catch (error) {
      if (!res.headersSent) res.writeHead(500, { 'Content-Type': 'text/plain' });
      res.end(String(error && error.stack || error));
      return;
    }
    if (!res.headersSent && !res.writableEnded) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
    }
  });
  await listen(server, Number(port), hostname, originName);
  return {
    origin,
    requests,
    server,
    close() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    }
  };
}

// A port still held by a test that is finishing gets a few seconds to come free.
async function listen(server, port, hostname, originName) {
  for (let attempt = 0; ; attempt++) {
    try {
      await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, hostname, () => { server.off('error', reject); resolve(); });
      });
      return;
    } catch (error) {
      if (error.code !== 'EADDRINUSE' || attempt >= 20) {
        throw new Error(`Fake ${originName} server cannot listen on ${hostname}:${port}: ${error.message}`, { cause: error });
      }
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  }
}
