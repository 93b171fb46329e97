// Local stand-in for the GitHub REST API and Bitbucket Cloud 2.0, serving
// fixture repositories so tests and the offline demo need no network.
//
//   node server.mjs                 listens on KELVADON_HOSTING_PORT (default 1340)
//
// Services live under their own prefixes on one port:
//   /github/api/...      GitHub REST        (KELVADON_GITHUB_API_URL)
//   /github/web/...      GitHub web host    (KELVADON_GITHUB_WEB_URL)
//   /bitbucket/2.0/...   Bitbucket REST 2.0 (KELVADON_BITBUCKET_API_URL)
//
// Routes come from every module in routes/ (loaded in name order). A module
// exports `register(app)` and calls app.route(method, pattern, handler) with
// a pattern such as "/github/api/repos/:owner/:repo/commits/:sha" (":name*"
// takes the rest of the path). Handlers get (req, params, ctx) and return
// {status, json} or {status, text, headers}; ctx has the fixtures (ctx.data),
// the request's parsed body (ctx.body), its query (ctx.query) and
// ctx.authorization (the Authorization header or ""). Add a service by
// dropping a new module into routes/; nothing here needs to change.
//
// Control endpoints for tests:
//   POST /_control  {"method"?, "path": "/github/api/repos/octo/hello/commits",
//                    "status"?, "headers"?, "body"?, "delayMs"?, "broken"?, "times"?}
//       The next `times` (default 1) matching requests (path compared
//       without the query; a trailing "*" matches a prefix) get the scripted
//       answer instead of the fixture one. "broken": "truncate" (announces
//       more bytes than it sends), "invalid-utf8", "invalid-json". With only
//       "delayMs", the normal answer comes late.
//   GET  /_requests  every request received since the last reset:
//                    [{method, path, query: {k: v}, headers: {lower-case: v}, body}]
//   POST /_reset     forgets scripted answers, recorded requests and
//                    comments written through the API.
//   GET  /_health    {"status": "ok"}
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { loadFixtures } from './fixtures.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const port = Number(process.env.KELVADON_HOSTING_PORT || 1340);

const routes = [];
let data = loadFixtures(path.join(here, 'fixtures'));
let rules = [];
let requests = [];

const app = {
  route(method, pattern, handler) {
    const names = [];
    const source = pattern
      .split('/')
      .map((part) => {
        if (part.startsWith(':')) {
          const rest = part.endsWith('*');
          names.push(part.slice(1, rest ? -1 : undefined));
          return rest ? '(.+)' : '([^/]+)';
        }
        return part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      })
      .join('/');
    routes.push({ method, regex: new RegExp(`^${source}$`), names, handler });
  },
};

for (const file of fs.readdirSync(path.join(here, 'routes')).filter((f) => f.endsWith('.mjs')).sort()) {
  const mod = await import(pathToFileURL(path.join(here, 'routes', file)).href);
  mod.register(app);
}

function send(res, answer, broken) {
  const headers = { ...(answer.headers || {}) };
  let body;
  if (answer.json !== undefined) {
    body = Buffer.from(JSON.stringify(answer.json));
    headers['content-type'] ??= 'application/json; charset=utf-8';
  } else if (Buffer.isBuffer(answer.text)) {
    body = answer.text;
  } else {
    body = Buffer.from(answer.text ?? '');
    headers['content-type'] ??= 'text/plain; charset=utf-8';
  }
  if (broken === 'invalid-utf8') body = Buffer.concat([Buffer.from('{"message": "caf'), Buffer.from([0xc3, 0x28]), Buffer.from('"}')]);
  if (broken === 'invalid-json') body = Buffer.from('{"values": [ {"hash": ');
  if (broken === 'truncate') {
    headers['content-length'] = String(body.length + 100);
    res.writeHead(answer.status ?? 200, headers);
    // Close only once the half has left, so the client sees a cut body
    // rather than an empty connection it would silently retry.
    res.write(body.subarray(0, Math.floor(body.length / 2)), () => res.socket.destroy());
    return;
  }
  headers['content-length'] = String(body.length);
  res.writeHead(answer.status ?? 200, headers);
  res.end(body);
}

function matchRule(method, pathname) {
  const i = rules.findIndex((r) => {
    if (r.method && r.method !== method) return false;
    return r.path.endsWith('*') ? pathname.startsWith(r.path.slice(0, -1)) : pathname === r.path;
  });
  if (i < 0) return null;
  const rule = rules[i];
  if (--rule.times <= 0) rules.splice(i, 1);
  return rule;
}

function dispatch(method, pathname, ctx) {
  for (const r of routes) {
    if (r.method !== method) continue;
    const m = r.regex.exec(pathname);
    if (!m) continue;
    const params = {};
    r.names.forEach((n, i) => { params[n] = decodeURIComponent(m[i + 1]); });
    return r.handler(params, ctx);
  }
  return { status: 404, json: { message: 'Not Found' } };
}

const server = http.createServer((req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', async () => {
    const url = new URL(req.url, 'http://standin');
    const raw = Buffer.concat(chunks).toString('utf8');
    const pathname = url.pathname;
    try {
      if (pathname === '/_health') return send(res, { json: { status: 'ok' } });
      if (pathname === '/_requests') return send(res, { json: requests });
      if (pathname === '/_reset' && req.method === 'POST') {
        rules = [];
        requests = [];
        data = loadFixtures(path.join(here, 'fixtures'));
        return send(res, { json: { ok: true } });
      }
      if (pathname === '/_control' && req.method === 'POST') {
        const rule = JSON.parse(raw);
        if (typeof rule.path !== 'string') return send(res, { status: 400, json: { message: 'path is required' } });
        rules.push({ times: 1, ...rule });
        return send(res, { json: { ok: true } });
      }

      let body = null;
      try { body = raw ? JSON.parse(raw) : null; } catch { body = raw; }
      const query = Object.fromEntries(url.searchParams);
      requests.push({ method: req.method, path: pathname, query, headers: req.headers, body });

      const rule = matchRule(req.method, pathname);
      if (rule?.delayMs) await new Promise((r) => setTimeout(r, rule.delayMs));
      const ctx = { data, query, body, authorization: req.headers.authorization || '', baseUrl: `http://${req.headers.host}` };
      if (rule && (rule.status || rule.body !== undefined)) {
        const answer = { status: rule.status ?? 200, headers: rule.headers };
        if (typeof rule.body === 'string') answer.text = rule.body; else answer.json = rule.body ?? {};
        return send(res, answer, rule.broken);
      }
      send(res, dispatch(req.method, pathname, ctx), rule?.broken);
    } catch (e) {
      send(res, { status: 500, json: { message: `stand-in failure: ${e.message}` } });
    }
  });
});

server.listen(port, '127.0.0.1', () => {
  console.log(`hosting stand-in listening on http://127.0.0.1:${port}`);
});
for (const sig of ['SIGTERM', 'SIGINT']) process.on(sig, () => server.close(() => process.exit(0)));
