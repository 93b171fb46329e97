// Shared helpers for tests that run against a live backend (see README.md, "Tests").
import crypto from 'node:crypto';

function required(name) {
  const value = process.env[name];
  if (!value) {
    throw new Error(
      `${name} is not set. Start a backend and export its settings first, e.g.\n` +
        '  scripts/backend start && eval "$(scripts/backend env)" && (cd backend && npm test)',
    );
  }
  return value;
}

export const SERVER_URL = required('KELVADON_SERVER_URL').replace(/\/+$/, '');
export const APP_ID = required('KELVADON_APP_ID');
export const CLIENT_KEY = required('KELVADON_CLIENT_KEY');
export const MODEL_URL = required('KELVADON_MODEL_URL').replace(/\/+$/, '');

export function dataDir() {
  return required('KELVADON_BACKEND_DATA');
}

// The desktop client sends X-Parse-Client-Key, so the tests do too.
export async function api(method, path, { body, session, headers = {} } = {}) {
  const response = await fetch(`${SERVER_URL}${path}`, {
    method,
    headers: {
      'X-Parse-Application-Id': APP_ID,
      'X-Parse-Client-Key': CLIENT_KEY,
      'Content-Type': 'application/json',
      ...(session ? { 'X-Parse-Session-Token': session } : {}),
      ...headers,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: response.status, json, text };
}

export function uniqueEmail(label) {
  return `${label}-${crypto.randomBytes(6).toString('hex')}@example.test`;
}

export const PASSWORD = 'correct7horse';

// Signs a fresh user up and in; returns { email, id, session }.
export async function newUser(label, displayName = `${label} tester`) {
  const email = uniqueEmail(label);
  const signUp = await api('POST', '/functions/signUp', { body: { email, password: PASSWORD, displayName } });
  if (signUp.status !== 200) throw new Error(`signUp failed: ${signUp.status} ${signUp.text}`);
  const login = await api('POST', '/login', { body: { username: email, password: PASSWORD } });
  if (login.status !== 200) throw new Error(`login failed: ${login.status} ${login.text}`);
  return { email, id: login.json.objectId, session: login.json.sessionToken, displayName };
}

export function pointer(className, objectId) {
  return { __type: 'Pointer', className, objectId };
}

export async function model(method, path, body) {
  const response = await fetch(`${MODEL_URL}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return response.json();
}
