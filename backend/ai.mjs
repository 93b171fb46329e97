// Calls the model vendors' HTTP APIs on behalf of signed-in users.

// Error codes of the AI function; each doubles as the HTTP status it is answered with
// (none of them is used by Parse itself).
export const AI_ERROR = {
  badVendor: 400,
  rateLimited: 429,
  upstreamFailed: 502,
  notConfigured: 503,
  timedOut: 504,
};

const HTTP_STATUS_BY_CODE = new Map(Object.values(AI_ERROR).map((code) => [code, code]));
// An anonymous caller gets an honest 401 rather than Parse's generic 400.
HTTP_STATUS_BY_CODE.set(206, 401);

export function httpStatusForAiError(code) {
  return HTTP_STATUS_BY_CODE.get(code);
}

export class AiError extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

// The client gives up after 120 s; answer before it does.
const TIMEOUT_MS = 110_000;
const MAX_TOKENS = 8192;
const ANTHROPIC_VERSION = '2023-06-01';

function anthropicRequest({ url, key }, { model, prompt }) {
  return {
    url: `${url}/v1/messages`,
    headers: { 'x-api-key': key, 'anthropic-version': ANTHROPIC_VERSION },
    body: { model, max_tokens: MAX_TOKENS, messages: [{ role: 'user', content: prompt }] },
    text: (answer) => {
      const parts = Array.isArray(answer?.content) ? answer.content : [];
      const texts = parts.filter((p) => p && p.type === 'text' && typeof p.text === 'string').map((p) => p.text);
      return texts.length > 0 ? texts.join('') : undefined;
    },
  };
}

function xaiRequest({ url, key }, { model, prompt }) {
  return {
    url: `${url}/v1/chat/completions`,
    headers: { authorization: `Bearer ${key}` },
    body: { model, messages: [{ role: 'user', content: prompt }] },
    text: (answer) => {
      const content = answer?.choices?.[0]?.message?.content;
      return typeof content === 'string' ? content : undefined;
    },
  };
}

const VENDORS = { anthropic: anthropicRequest, xai: xaiRequest };

export async function sendPrompt(vendorSettings, { prompt, model, vendor }) {
  const build = VENDORS[vendor];
  if (!build) throw new AiError(AI_ERROR.badVendor, `Unsupported model vendor "${vendor}".`);
  const settings = vendorSettings[vendor];
  if (!settings || !settings.key) {
    throw new AiError(AI_ERROR.notConfigured, `The ${vendor} model service is not configured on this backend.`);
  }
  if (model.trim() === '') throw new AiError(AI_ERROR.badVendor, 'A model name is required.');

  const call = build(settings, { prompt, model });
  let response;
  try {
    response = await fetch(call.url, {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...call.headers },
      body: JSON.stringify(call.body),
      signal: AbortSignal.timeout(TIMEOUT_MS),
    });
  } catch (error) {
    if (error.name === 'TimeoutError') throw new AiError(AI_ERROR.timedOut, `The ${vendor} model service did not answer in time.`);
    throw new AiError(AI_ERROR.upstreamFailed, `The ${vendor} model service could not be reached.`);
  }

  const body = await response.text();
  if (response.status === 429) {
    throw new AiError(AI_ERROR.rateLimited, `The ${vendor} model service is rate-limited; try again later.`);
  }
  if (!response.ok) {
    // The vendor's own message helps (unknown model, overload); it never contains our key.
    throw new AiError(AI_ERROR.upstreamFailed, `The ${vendor} model service failed (${response.status}): ${body.slice(0, 500)}`);
  }
  let answer;
  try {
    answer = JSON.parse(body);
  } catch {
    throw new AiError(AI_ERROR.upstreamFailed, `The ${vendor} model service gave an answer that is not JSON.`);
  }
  const text = call.text(answer);
  if (text === undefined) throw new AiError(AI_ERROR.upstreamFailed, `The ${vendor} model service gave an answer without text.`);
  return text;
}
