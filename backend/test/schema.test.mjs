import assert from 'node:assert/strict';
import { describe, test, before } from 'node:test';
import { api, newUser, pointer } from './helpers.mjs';

let user;
before(async () => {
  user = await newUser('schema');
});

describe('class-level permissions', () => {
  test('every backend class refuses anonymous reads and writes', async () => {
    for (const className of ['Review', 'ReviewUser', 'ReviewCommit', 'ReviewAgent', 'ReviewAnnotation', 'Agent', 'Repository', 'UserRepository', 'Notification']) {
      const read = await api('GET', `/classes/${className}`);
      assert.ok(read.status >= 400, `anonymous find on ${className} answered ${read.status}`);
      const write = await api('POST', `/classes/${className}`, { body: {} });
      assert.ok(write.status >= 400, `anonymous create on ${className} answered ${write.status}`);
    }
  });

  test('clients cannot create classes or add fields', async () => {
    const newClass = await api('POST', '/classes/Intruder', { session: user.session, body: { a: 1 } });
    assert.ok(newClass.status >= 400, newClass.text);

    const newField = await api('POST', '/classes/Review', { session: user.session, body: { title: 'x', surprise: 'field' } });
    assert.ok(newField.status >= 400, newField.text);

    const wrongType = await api('POST', '/classes/Review', { session: user.session, body: { title: 42 } });
    assert.ok(wrongType.status >= 400, wrongType.text);

    const schema = await api('GET', '/schemas/Review', { session: user.session });
    assert.ok(schema.status >= 400, 'the schema endpoint needs the master key');
  });

  test('signed-in users write every field of the review classes', async () => {
    const s = user.session;
    const repo = await api('POST', '/classes/Repository', { session: s, body: { url: `https://github.com/kelvadon/schema-${user.id}` } });
    assert.equal(repo.status, 201, repo.text);
    const repoPtr = pointer('Repository', repo.json.objectId);
    const link = await api('POST', '/classes/UserRepository', {
      session: s,
      body: {
        user: pointer('_User', user.id), repository: repoPtr, displayName: 'Kelvadon', accountName: 'octo',
        localPathWindows: 'C:\\src\\k', localPathLinux: '/src/k', localPathMac: '/Users/o/k',
        lastOpenedAt: { __type: 'Date', iso: new Date().toISOString() },
      },
    });
    assert.equal(link.status, 201, link.text);
    const review = await api('POST', '/classes/Review', {
      session: s,
      body: {
        user: pointer('_User', user.id), repo: repoPtr, title: 'T', state: 'draft', pullNumber: 7, rating: 3.5,
        stagedTreeHash: 'abc', reworkCommitSha: 'def', tutorial: false, tutorialStep: 0,
      },
    });
    assert.equal(review.status, 201, review.text);
    const reviewPtr = pointer('Review', review.json.objectId);
    const agents = await api('GET', `/classes/Agent?where=${encodeURIComponent('{"enabled":true}')}&order=name`, { session: s });
    const writes = [
      ['ReviewUser', { user: pointer('_User', user.id), review: reviewPtr, repo: repoPtr, role: 'author', status: 'observing', rating: 4 }],
      ['ReviewCommit', { hash: 'a'.repeat(40), review: reviewPtr }],
      ['ReviewAgent', { agent: pointer('Agent', agents.json.results[0].objectId), review: reviewPtr, status: 'pending', rating: 5 }],
      ['ReviewAnnotation', { review: reviewPtr, user: pointer('_User', user.id), body: 'b', type: 'defect', filePath: 'lib/a.dart', lineNumber: 3, hash: 'a'.repeat(40) }],
      ['Notification', { targetUser: pointer('_User', user.id), creator: pointer('_User', user.id), review: reviewPtr, type: 'reviewCreated', message: 'm', isRead: false }],
    ];
    for (const [className, body] of writes) {
      const answer = await api('POST', `/classes/${className}`, { session: s, body });
      assert.equal(answer.status, 201, `${className}: ${answer.text}`);
    }

    // The recent-repositories query: equality on a pointer, existence, order, limit, include.
    const where = encodeURIComponent(JSON.stringify({ user: pointer('_User', user.id), lastOpenedAt: { $exists: true } }));
    const recent = await api('GET', `/classes/UserRepository?where=${where}&order=-lastOpenedAt&limit=10&include=repository`, { session: s });
    assert.equal(recent.status, 200, recent.text);
    assert.equal(recent.json.results.length, 1);
    assert.equal(recent.json.results[0].repository.url, `https://github.com/kelvadon/schema-${user.id}`);
  });
});

describe('agents', () => {
  test('seeded agents are readable but not writable by clients', async () => {
    const where = encodeURIComponent(JSON.stringify({ enabled: true }));
    const enabled = await api('GET', `/classes/Agent?where=${where}&order=name`, { session: user.session });
    assert.equal(enabled.status, 200, enabled.text);
    const names = enabled.json.results.map((a) => a.name);
    assert.ok(names.includes('Claude Reviewer') && names.includes('Grok Reviewer'), names.join());
    assert.deepEqual(names, [...names].sort());
    assert.ok(enabled.json.results.every((a) => ['anthropic', 'xai'].includes(a.vendor) && a.model));
    const all = await api('GET', '/classes/Agent', { session: user.session });
    assert.ok(all.json.results.some((a) => a.enabled === false), 'a disabled agent is seeded');

    const agent = enabled.json.results[0];
    const attempts = [
      ['POST', '/classes/Agent', { name: 'Rogue', model: 'm', vendor: 'xai', enabled: true }],
      ['PUT', `/classes/Agent/${agent.objectId}`, { enabled: false }],
      ['DELETE', `/classes/Agent/${agent.objectId}`, undefined],
    ];
    for (const [method, path, body] of attempts) {
      const answer = await api(method, path, { session: user.session, body });
      assert.ok(answer.status >= 400, `${method} ${path} answered ${answer.status}`);
    }
    const after = await api('GET', `/classes/Agent/${agent.objectId}`, { session: user.session });
    assert.equal(after.json.enabled, true);
  });
});
