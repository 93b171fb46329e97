// Local stand-in for the model vendors' APIs, so agents can run without paid keys.
// Answers the Anthropic Messages shape and the OpenAI-style chat completions shape
// with a canned review; failures can be ordered through /_control (see README.md).
import http from 'node:http';

const HOST = '127.0.0.1';
const port = Number.parseInt(process.env.KELVADON_MODEL_PORT || '1339', 10);
const MAX_RECORDED = 200;
const MODES = new Set(['ok', '429', '500', 'garbage']);

let queue = []; // modes for the next requests, consumed one per request
let received = [];

function cannedReview(prompt) {
  // Point the annotation at the first file of the prompt so it lands on a real matrix row.
  const match = /^--- File: (.+) \([^)]*\) ---$/m.exec(prompt || '');
  const filePath = match ? match[1] : 'lib/main.dart';
  const review = {
    annotations: [
      { filePath, lineNumber: 3, type: 'defect', body: 'Possible off-by-one error: the loop bound should be exclusive.' },
      { filePath, lineNumber: 1, type: 'comment', body: 'Consider a more descriptive name here.' },
    ],
    summary: 'Stand-in review: one possible defect and one suggestion.',
    rating: 4,
  };
  return '```json\n' + JSON.stringify(review, null, 2) + '\n```';
}

function modeFor(model) {
  const forced = /^standin-(429|500|garbage)$/.exec(model || '');
  if (forced) return forced[1];
  return queue.length > 0 ? queue.shift() : 'ok';
}

function send(res, status, body, headers = {}) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  res.writeHead(status, { 'content-type': 'application/json', ...headers });
  res.end(text);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function vendorAnswer(vendor, model, text) {
  if (vendor === 'anthropic') {
    return {
      id: 'msg_standin', type: 'message', role: 'assistant', model,
      content: [{ type: 'text', text }], stop_reason: 'end_turn',
      usage: { input_tokens: 0, output_tokens: 0 },
    };
  }
  return {
    id: 'chatcmpl-standin', object: 'chat.completion', model,
    choices: [{ index: 0, message: { role: 'assistant', content: text }, finish_reason: 'stop' }],
  };
}

function authorised(vendor, headers) {
  if (vendor === 'anthropic') return Boolean(headers['x-api-key']) && Boolean(headers['anthropic-version']);
  return /^Bearer \S+/.test(headers.authorization || '');
}

async function handleModel(vendor, req, res) {
  const raw = await readBody(req);
  const body = parseJson(raw);
  const prompt = body?.messages?.[0]?.content;
  const model = body?.model;
  // Keys are recorded as present/absent only.
  received.push({
    vendor, path: req.url, model, prompt,
    hasKey: Boolean(req.headers['x-api-key'] || req.headers.authorization),
    anthropicVersion: req.headers['anthropic-version'] || null,
  });
  if (received.length > MAX_RECORDED) received = received.slice(-MAX_RECORDED);

  if (!authorised(vendor, req.headers)) return send(res, 401, { error: { type: 'authentication_error', message: 'missing API key' } });
  if (typeof model !== 'string' || typeof prompt !== 'string') {
    return send(res, 400, { error: { type: 'invalid_request_error', message: 'model and messages[0].content are required' } });
  }
  const mode = modeFor(model);
  if (mode === '429') return send(res, 429, { error: { type: 'rate_limit_error', message: 'stand-in rate limit' } }, { 'retry-after': '1' });
  if (mode === '500') return send(res, 500, { error: { type: 'api_error', message: 'stand-in failure' } });
  if (mode === 'garbage') return send(res, 200, 'this is not json', { 'content-type': 'text/plain' });
  return send(res, 200, vendorAnswer(vendor, model, cannedReview(prompt)));
}

async function handleControl(req, res) {
  const body = parseJson(await readBody(req)) || {};
  const count = body.count === undefined ? 1 : body.count;
  if (!MODES.has(body.mode) || !Number.isInteger(count) || count < 0) {
    return send(res, 400, { error: 'expected {"mode": "ok"|"429"|"500"|"garbage", "count": n >= 0}' });
  }
  queue = body.mode === 'ok' ? [] : Array(count).fill(body.mode);
  return send(res, 200, { queued: queue.length, mode: body.mode });
}

const server = http.createServer(async (req, res) => {
  try {
    const url = new URL(req.url, `http://${HOST}`);
    const route = `${req.method} ${url.pathname}`;
    if (route === 'POST /v1/messages') return await handleModel('anthropic', req, res);
    if (route === 'POST /v1/chat/completions') return await handleModel('xai', req, res);
    if (route === 'POST /_control') return await handleControl(req, res);
    if (route === 'GET /_requests') return send(res, 200, { requests: received, queued: queue.length });
    if (route === 'POST /_reset') {
      queue = [];
      received = [];
      return send(res, 200, { ok: true });
    }
    if (route === 'GET /health') return send(res, 200, { status: 'ok' });
    return send(res, 404, { error: `no route ${route}` });
  } catch (error) {
    return send(res, 500, { error: String(error) });
  }
});

server.listen(port, HOST, () => console.log(`model stand-in listening on http://${HOST}:${port} (pid ${process.pid})`));
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
  });
}
