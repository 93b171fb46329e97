import assert from 'node:assert/strict';
import { describe, test, before, beforeEach } from 'node:test';
import { api, model, newUser } from './helpers.mjs';

const PROMPT = 'Review this.\n--- File: lib/widget.dart (modified) ---\nclass Widget {}\n';
let user;

before(async () => {
  user = await newUser('ai');
});
beforeEach(async () => {
  await model('POST', '/_reset');
});

function ask(body, session = user.session) {
  return api('POST', '/functions/sendAiPrompt', { body, session });
}

describe('sendAiPrompt', () => {
  test('refuses callers without a valid session', async () => {
    const anonymous = await ask({ prompt: PROMPT, model: 'claude-sonnet-4-5', vendor: 'anthropic' }, null);
    assert.equal(anonymous.status, 401, anonymous.text);
    assert.match(anonymous.json.error, /sign in/i);
    const forged = await ask({ prompt: PROMPT, model: 'claude-sonnet-4-5', vendor: 'anthropic' }, 'r:forged');
    assert.ok(forged.status >= 400, forged.text);
    const seen = await model('GET', '/_requests');
    assert.equal(seen.requests.length, 0, 'no model call is made for refused callers');
  });

  for (const [vendor, modelName, path] of [
    ['anthropic', 'claude-sonnet-4-5', '/v1/messages'],
    ['xai', 'grok-4', '/v1/chat/completions'],
  ]) {
    test(`answers the ${vendor} model's text as result.text`, async () => {
      const answer = await ask({ prompt: PROMPT, model: modelName, vendor });
      assert.equal(answer.status, 200, answer.text);
      assert.deepEqual(Object.keys(answer.json), ['result']);
      const fenced = /```json\n([\s\S]*)\n```/.exec(answer.json.result.text);
      const review = JSON.parse(fenced[1]);
      assert.equal(review.rating, 4);
      assert.equal(review.annotations[0].filePath, 'lib/widget.dart');
      assert.equal(review.annotations[0].type, 'defect');

      const { requests } = await model('GET', '/_requests');
      assert.equal(requests.length, 1);
      assert.equal(requests[0].path, path);
      assert.equal(requests[0].model, modelName);
      assert.equal(requests[0].prompt, PROMPT);
      assert.ok(requests[0].hasKey);
    });
  }

  test('maps model failures to HTTP statuses', async () => {
    const cases = [
      ['429', 429, /rate-limited/],
      ['500', 502, /failed \(500\)/],
      ['garbage', 502, /not JSON/],
    ];
    for (const [mode, status, message] of cases) {
      await model('POST', '/_control', { mode, count: 1 });
      const failed = await ask({ prompt: PROMPT, model: 'grok-4', vendor: 'xai' });
      assert.equal(failed.status, status, `${mode}: ${failed.text}`);
      assert.equal(typeof failed.json.code, 'number');
      assert.match(failed.json.error, message);
      const next = await ask({ prompt: PROMPT, model: 'grok-4', vendor: 'xai' });
      assert.equal(next.status, 200, `the ${mode} order applies to one request only`);
    }

    const byName = await ask({ prompt: PROMPT, model: 'standin-429', vendor: 'anthropic' });
    assert.equal(byName.status, 429, byName.text);
  });

  test('refuses malformed requests without calling a model', async () => {
    const cases = [
      { prompt: PROMPT, model: 'm', vendor: 'unknown' },
      { prompt: PROMPT, model: 'm', vendor: '' },
      { prompt: PROMPT, model: 'm' },
      { prompt: 42, model: 'm', vendor: 'xai' },
      { prompt: '   ', model: 'm', vendor: 'xai' },
      { prompt: PROMPT, model: '', vendor: 'xai' },
    ];
    for (const body of cases) {
      const answer = await ask(body);
      assert.equal(answer.status, 400, `${JSON.stringify(body)}: ${answer.text}`);
      assert.ok(answer.json.error, JSON.stringify(body));
    }
    const { requests } = await model('GET', '/_requests');
    assert.equal(requests.length, 0);
  });
});
