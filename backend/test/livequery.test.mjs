import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import WebSocket from 'ws';
import { APP_ID, CLIENT_KEY, SERVER_URL, api, newUser, pointer } from './helpers.mjs';

// The live-query server shares the REST port; the client connects to the mount path.
const LIVE_QUERY_URL = SERVER_URL.replace(/^http/, 'ws');

const sockets = [];
// A failed assertion must not leave a socket that keeps the test process alive.
afterEach(() => {
  for (const socket of sockets.splice(0)) socket.terminate();
});

function open() {
  const socket = new WebSocket(LIVE_QUERY_URL);
  sockets.push(socket);
  const messages = [];
  const waiters = [];
  socket.on('message', (data) => {
    const message = JSON.parse(data.toString());
    messages.push(message);
    for (const waiter of [...waiters]) {
      if (waiter.match(message)) {
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve(message);
      }
    }
  });
  const next = (match, timeoutMs = 5000) => {
    const seen = messages.find(match);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const waiter = { match, resolve };
      waiters.push(waiter);
      setTimeout(() => reject(new Error(`no matching message; got ${JSON.stringify(messages)}`)), timeoutMs).unref();
    });
  };
  const ready = new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  return { socket, next, ready, send: (m) => socket.send(JSON.stringify(m)) };
}

describe('live queries', () => {
  test('refuse connections without a valid session', async () => {
    for (const sessionToken of [undefined, 'r:forged']) {
      const client = open();
      await client.ready;
      client.send({ op: 'connect', applicationId: APP_ID, clientKey: CLIENT_KEY, ...(sessionToken ? { sessionToken } : {}) });
      const answer = await client.next((m) => m.op === 'error' || m.op === 'connected');
      assert.equal(answer.op, 'error', `session ${sessionToken} got ${JSON.stringify(answer)}`);
    }
  });

  test('refuse a wrong client key', async () => {
    const user = await newUser('lqkey');
    const client = open();
    await client.ready;
    client.send({ op: 'connect', applicationId: APP_ID, clientKey: 'wrong', sessionToken: user.session });
    const answer = await client.next((m) => m.op === 'error' || m.op === 'connected');
    assert.equal(answer.op, 'error');
  });

  test('deliver the events of the subscribed query only', async () => {
    const target = await newUser('lqtarget');
    const other = await newUser('lqother');
    const client = open();
    await client.ready;
    client.send({ op: 'connect', applicationId: APP_ID, clientKey: CLIENT_KEY, sessionToken: target.session });
    await client.next((m) => m.op === 'connected');
    client.send({
      op: 'subscribe', requestId: 7, sessionToken: target.session,
      query: { className: 'Notification', where: { targetUser: pointer('_User', target.id) } },
    });
    await client.next((m) => m.op === 'subscribed' && m.requestId === 7);

    const notify = (to, message) => api('POST', '/classes/Notification', {
      session: other.session,
      body: { targetUser: pointer('_User', to.id), creator: pointer('_User', other.id), type: 'reviewCreated', message, isRead: false },
    });
    const elsewhere = await notify(other, 'not for target');
    assert.equal(elsewhere.status, 201, elsewhere.text);
    const created = await notify(target, 'hello');
    assert.equal(created.status, 201, created.text);

    const event = await client.next((m) => m.op === 'create');
    assert.equal(event.requestId, 7);
    assert.equal(event.object.objectId, created.json.objectId);
    assert.equal(event.object.message, 'hello');

    const update = await api('PUT', `/classes/Notification/${created.json.objectId}`, { session: target.session, body: { isRead: true } });
    assert.equal(update.status, 200, update.text);
    const updated = await client.next((m) => m.op === 'update');
    assert.equal(updated.object.isRead, true);

    const removed = await api('DELETE', `/classes/Notification/${created.json.objectId}`, { session: target.session });
    assert.equal(removed.status, 200, removed.text);
    await client.next((m) => m.op === 'delete' && m.object.objectId === created.json.objectId);
  });
});
