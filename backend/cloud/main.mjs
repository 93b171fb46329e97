// Cloud functions and triggers of the Kelvadon backend.
import { loadConfig, PASSWORD_RULE } from '../config.mjs';
import { AiError, sendPrompt } from '../ai.mjs';

const config = loadConfig();

// Pragmatic check only: the real proof of an address is the verification mail.
const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const MAX_DISPLAY_NAME = 100;

function fail(code, message) {
  throw new Parse.Error(code, message);
}

function requireString(params, name, label) {
  const value = params[name];
  if (typeof value !== 'string') fail(Parse.Error.VALIDATION_ERROR, `${label} is required.`);
  return value;
}

Parse.Cloud.define('signUp', async (request) => {
  const params = request.params || {};
  const email = requireString(params, 'email', 'An e-mail address').trim();
  const password = requireString(params, 'password', 'A password');
  const displayName = requireString(params, 'displayName', 'A display name').trim();

  if (!EMAIL_PATTERN.test(email)) fail(Parse.Error.INVALID_EMAIL_ADDRESS, 'Please enter a valid e-mail address.');
  if (displayName === '') fail(Parse.Error.VALIDATION_ERROR, 'Please enter a display name.');
  if (displayName.length > MAX_DISPLAY_NAME) {
    fail(Parse.Error.VALIDATION_ERROR, `The display name must be at most ${MAX_DISPLAY_NAME} characters long.`);
  }
  if (!PASSWORD_RULE.pattern.test(password)) fail(Parse.Error.VALIDATION_ERROR, PASSWORD_RULE.message);

  const user = new Parse.User();
  user.set('username', email);
  user.set('email', email);
  user.set('password', password);
  user.set('displayName', displayName);
  try {
    // Master key: clients may not create users directly, only through this function.
    await user.signUp(null, { useMasterKey: true });
  } catch (error) {
    if (error.code === Parse.Error.USERNAME_TAKEN || error.code === Parse.Error.EMAIL_TAKEN) {
      fail(Parse.Error.EMAIL_TAKEN, 'An account with this e-mail address already exists.');
    }
    if (error.code === Parse.Error.INVALID_EMAIL_ADDRESS) {
      fail(Parse.Error.INVALID_EMAIL_ADDRESS, 'Please enter a valid e-mail address.');
    }
    throw error;
  }
  return { ok: true, objectId: user.id };
});

Parse.Cloud.define('sendAiPrompt', async (request) => {
  // Every call costs money, so anonymous callers are refused.
  if (!request.user) fail(Parse.Error.SESSION_MISSING, 'Please sign in to run AI agents.');
  const params = request.params || {};
  for (const name of ['prompt', 'model', 'vendor']) {
    if (typeof params[name] !== 'string') fail(Parse.Error.INVALID_JSON, `"${name}" must be a string.`);
  }
  if (params.prompt.trim() === '') fail(Parse.Error.INVALID_JSON, 'The prompt is empty.');
  try {
    const text = await sendPrompt(config.vendors, params);
    return { text };
  } catch (error) {
    if (error instanceof AiError) fail(error.code, error.message);
    throw error;
  }
});

// Live queries carry review and notification data: signed-in users only.
Parse.Cloud.beforeConnect((request) => {
  if (!request.user) fail(Parse.Error.INVALID_SESSION_TOKEN, 'A valid session token is required.');
});
