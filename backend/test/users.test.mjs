import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { APP_ID, CLIENT_KEY, PASSWORD, SERVER_URL, api, dataDir, newUser, pointer, uniqueEmail } from './helpers.mjs';

async function mailsTo(address) {
  const dir = path.join(dataDir(), 'mail');
  const files = fs.existsSync(dir) ? fs.readdirSync(dir) : [];
  return files
    .map((name) => fs.readFileSync(path.join(dir, name), 'utf8'))
    .filter((text) => text.startsWith(`To: ${address}\n`));
}

async function waitForMail(address, subjectWord) {
  for (let i = 0; i < 50; i += 1) {
    const found = (await mailsTo(address)).find((text) => text.split('\n')[1].toLowerCase().includes(subjectWord));
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return undefined;
}

describe('signUp', () => {
  test('creates a user who logs in with the e-mail as user name and sees their own profile', async () => {
    const email = uniqueEmail('Signup');
    const created = await api('POST', '/functions/signUp', { body: { email, password: PASSWORD, displayName: ' Ada Lovelace ' } });
    assert.equal(created.status, 200, created.text);
    assert.equal(created.json.result.ok, true);

    const login = await api('POST', '/login', { body: { username: email, password: PASSWORD } });
    assert.equal(login.status, 200, login.text);
    assert.equal(login.json.objectId, created.json.result.objectId);
    assert.equal(login.json.username, email);
    assert.equal(login.json.email, email);
    assert.equal(login.json.displayName, 'Ada Lovelace');
    assert.match(login.json.sessionToken, /^r:/);

    const me = await api('GET', '/users/me', { session: login.json.sessionToken });
    assert.equal(me.status, 200, me.text);
    assert.equal(me.json.email, email);

    const wrong = await api('POST', '/login', { body: { username: email, password: `${PASSWORD}x` } });
    assert.equal(wrong.status, 404);

    const mail = await waitForMail(email, 'verify');
    assert.ok(mail, 'a verification mail is written to the mail folder');
    assert.match(mail, /verify_email\?token=/);
  });

  test('refuses bad requests with a message for the user', async () => {
    const taken = uniqueEmail('taken');
    const first = await api('POST', '/functions/signUp', { body: { email: taken, password: PASSWORD, displayName: 'First' } });
    assert.equal(first.status, 200, first.text);

    const cases = [
      [{ email: taken, password: PASSWORD, displayName: 'Second' }, 'An account with this e-mail address already exists.'],
      [{ email: taken.toUpperCase(), password: PASSWORD, displayName: 'Shouting' }, 'An account with this e-mail address already exists.'],
      [{ email: uniqueEmail('weak'), password: 'short1', displayName: 'Weak' }, /at least 8 characters.*letter.*digit/],
      [{ email: uniqueEmail('weak'), password: 'onlyletters', displayName: 'Weak' }, /at least 8 characters.*letter.*digit/],
      [{ email: uniqueEmail('weak'), password: '1234567890', displayName: 'Weak' }, /at least 8 characters.*letter.*digit/],
      [{ email: 'not-an-address', password: PASSWORD, displayName: 'Nobody' }, 'Please enter a valid e-mail address.'],
      [{ email: uniqueEmail('noname'), password: PASSWORD, displayName: '   ' }, 'Please enter a display name.'],
      [{ password: PASSWORD, displayName: 'No mail' }, 'An e-mail address is required.'],
      [{ email: uniqueEmail('nopass'), displayName: 'No pass' }, 'A password is required.'],
    ];
    for (const [body, message] of cases) {
      const answer = await api('POST', '/functions/signUp', { body });
      assert.ok(answer.status >= 400, `${JSON.stringify(body)} answered ${answer.status}`);
      if (message instanceof RegExp) assert.match(answer.json.error, message);
      else assert.equal(answer.json.error, message, JSON.stringify(body));
    }
  });

  test('clients cannot create users around the function', async () => {
    const answer = await api('POST', '/users', { body: { username: uniqueEmail('direct'), password: PASSWORD } });
    assert.ok(answer.status >= 400, answer.text);
  });
});

describe('user privacy', () => {
  test("other users' names and avatars are readable when signed in, their e-mail never", async () => {
    const alice = await newUser('alice', 'Alice Reader');
    const bob = await newUser('bob', 'Bob Private');

    const direct = await api('GET', `/users/${bob.id}`, { session: alice.session });
    assert.equal(direct.status, 200, direct.text);
    assert.equal(direct.json.displayName, 'Bob Private');
    assert.equal(direct.json.username, bob.email);
    assert.equal(direct.json.email, undefined);
    assert.equal(direct.json.sessionToken, undefined);

    // Participants reach the client through include, which must not drop or leak the user.
    const repo = await api('POST', '/classes/Repository', { session: alice.session, body: { url: `https://github.com/kelvadon/${alice.id}` } });
    const review = await api('POST', '/classes/Review', {
      session: alice.session,
      body: { title: 'privacy', user: pointer('_User', alice.id), repo: pointer('Repository', repo.json.objectId) },
    });
    const participant = await api('POST', '/classes/ReviewUser', {
      session: alice.session,
      body: { user: pointer('_User', bob.id), review: pointer('Review', review.json.objectId), role: 'reviewer' },
    });
    assert.equal(participant.status, 201, participant.text);
    const where = encodeURIComponent(JSON.stringify({ review: pointer('Review', review.json.objectId) }));
    const listed = await api('GET', `/classes/ReviewUser?where=${where}&include=user`, { session: alice.session });
    assert.equal(listed.status, 200, listed.text);
    assert.equal(listed.json.results.length, 1);
    const included = listed.json.results[0].user;
    assert.equal(included.displayName, 'Bob Private');
    assert.equal(included.email, undefined);

    const anonymous = await api('GET', `/users/${bob.id}`);
    assert.ok(anonymous.status >= 400, 'anonymous callers cannot read users');

    const byMail = await api('GET', `/users?where=${encodeURIComponent(JSON.stringify({ email: bob.email }))}`, { session: alice.session });
    assert.ok(byMail.status >= 400 || byMail.json.results.length === 0, 'e-mail addresses cannot be probed by query');

    const edit = await api('PUT', `/users/${bob.id}`, { session: alice.session, body: { displayName: 'Hijacked' } });
    assert.ok(edit.status >= 400, 'a user cannot change another user');
    const own = await api('PUT', `/users/${alice.id}`, { session: alice.session, body: { displayName: 'Alice Renamed' } });
    assert.equal(own.status, 200, own.text);
  });
});

describe('avatars', () => {
  test('an uploaded avatar is saved on the user and loadable by others', async () => {
    const owner = await newUser('avatar');
    const viewer = await newUser('viewer');
    const upload = await fetch(`${SERVER_URL}/files/avatar.png`, {
      method: 'POST',
      headers: {
        'X-Parse-Application-Id': APP_ID, 'X-Parse-Client-Key': CLIENT_KEY,
        'X-Parse-Session-Token': owner.session, 'Content-Type': 'image/png',
      },
      body: Buffer.from('fake png bytes'),
    });
    assert.equal(upload.status, 201);
    const file = await upload.json();
    const saved = await api('PUT', `/users/${owner.id}`, { session: owner.session, body: { avatarFile: { __type: 'File', ...file } } });
    assert.equal(saved.status, 200, saved.text);

    const seen = await api('GET', `/users/${owner.id}`, { session: viewer.session });
    assert.equal(seen.json.avatarFile.url, file.url);
    const image = await fetch(seen.json.avatarFile.url);
    assert.equal(image.status, 200);
    assert.equal(await image.text(), 'fake png bytes');

    const anonymous = await fetch(`${SERVER_URL}/files/anon.png`, {
      method: 'POST',
      headers: { 'X-Parse-Application-Id': APP_ID, 'X-Parse-Client-Key': CLIENT_KEY, 'Content-Type': 'image/png' },
      body: 'x',
    });
    assert.ok(anonymous.status >= 400, 'anonymous uploads are refused');
  });
});

describe('password reset', () => {
  test('writes a reset mail whose link opens the reset page', async () => {
    const user = await newUser('reset');
    const answer = await api('POST', '/requestPasswordReset', { body: { email: user.email } });
    assert.equal(answer.status, 200, answer.text);
    const mail = await waitForMail(user.email, 'reset');
    assert.ok(mail, 'a reset mail is written to the mail folder');
    const link = /(http:\/\/127\.0\.0\.1:\d+\/\S+)/.exec(mail.split('\n\n').slice(1).join('\n'))[1];
    const page = await fetch(link, { redirect: 'manual' });
    assert.ok(page.status < 400, `reset link answered ${page.status}`);

    const unknown = await api('POST', '/requestPasswordReset', { body: { email: uniqueEmail('nobody') } });
    assert.ok(unknown.status === 200 || unknown.status === 400, unknown.text);
  });
});
