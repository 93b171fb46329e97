// Sign-in endpoints: GitHub's OAuth web flow (/github/web/login/oauth/...),
// GitHub's "/user", and Bitbucket's "/user" with its token scopes.
//
// Behaviour is chosen by the values a test sends, so no state is kept:
//
// GitHub authorise page, by the "login" hint:
//   ""          a page with an "Authorize" button (what a person sees in the demo)
//   "stay"      a page that never redirects (the user closes the window)
//   "nocode"    redirects to the callback without a code
//   any other   redirects at once to redirect_uri?code=<code for that login>
// Codes for the logins "exchange-error" and "exchange-error-bare" make the
// token endpoint answer an error with and without "error_description".
//
// GitHub token endpoint (JSON body, as the app sends it):
//   code grant      -> access_token "gho_<login>_<n>", refresh_token "ghr_<login>_<n>"
//   refresh grant   -> "ghr_norotate..." answers without a refresh_token,
//                      "ghr_bad..." answers {"error": "bad_refresh_token"}
//   KELVADON_STANDIN_GITHUB_CLIENT_ID / _SECRET, when set, must match.
//
// GitHub "/user": a "Bearer gho_<login>_<n>" token answers that login; any
// other token is "Bad credentials" (401).
//
// Bitbucket "/user" (Basic e-mail:token): the user name is the e-mail's
// local part. Tokens starting with "bad" get 401 with a challenge,
// "noscopes" no x-oauth-scopes header, "nouser" an answer without a name,
// "missing-write-pr" every scope but write:pullrequest; others all scopes.
import { userOf } from '../fixtures.mjs';

const WEB = '/github/web';
const SCOPES = ['read:repository:bitbucket', 'write:repository:bitbucket', 'read:user:bitbucket',
  'read:pullrequest:bitbucket', 'write:pullrequest:bitbucket'];
let counter = 0;

const b64 = (s) => Buffer.from(s, 'utf8').toString('base64url');
const unb64 = (s) => Buffer.from(s, 'base64url').toString('utf8');
const html = (body) => ({ text: `<!doctype html><html><head><meta charset="utf-8"><title>Sign in to GitHub (stand-in)</title></head><body style="font-family:sans-serif;margin:3em">${body}</body></html>`, headers: { 'content-type': 'text/html; charset=utf-8' } });
const escape = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

function clientRefused(body) {
  const id = process.env.KELVADON_STANDIN_GITHUB_CLIENT_ID;
  const secret = process.env.KELVADON_STANDIN_GITHUB_CLIENT_SECRET;
  if (!body || typeof body !== 'object' || !body.client_id) return true;
  return (id && body.client_id !== id) || (secret && body.client_secret !== secret);
}

export function register(app) {
  app.route('GET', `${WEB}/login/oauth/authorize`, (p, ctx) => {
    const { redirect_uri: redirect = '', login = '', client_id: clientId = '' } = ctx.query;
    if (!redirect || !clientId) return { status: 400, ...html('<p>Missing client_id or redirect_uri.</p>') };
    const target = new URL(redirect);
    if (login === 'stay') return html('<h1>Sign in</h1><p>Waiting for you…</p>');
    if (login !== 'nocode') target.searchParams.set('code', `code.${b64(login || 'octo')}`);
    if (login === '') {
      return html(`<h1>Authorize Kelvadon</h1><p>The app asks for access to your repositories (scope "${escape(ctx.query.scope || '')}").</p>`
        + `<p><a id="authorize" href="${escape(target.href)}" style="padding:.6em 1.2em;background:#2da44e;color:#fff;border-radius:6px;text-decoration:none">Authorize</a></p>`);
    }
    return { status: 302, text: '', headers: { location: target.href } };
  });

  app.route('POST', `${WEB}/login/oauth/access_token`, (p, ctx) => {
    const body = ctx.body;
    if (clientRefused(body)) {
      return { json: { error: 'incorrect_client_credentials', error_description: 'The client_id and/or client_secret passed are incorrect.' } };
    }
    if (body.grant_type === 'refresh_token') {
      const token = String(body.refresh_token || '');
      if (!token.startsWith('ghr_') || token.startsWith('ghr_bad')) return { json: { error: 'bad_refresh_token' } };
      const login = /^ghr_(?:norotate)?([A-Za-z0-9_-]+?)_\d+$/.exec(token)?.[1] ?? b64('octo');
      const access = `gho_${login}_${++counter}`;
      if (token.startsWith('ghr_norotate')) return { json: { access_token: access, token_type: 'bearer', scope: 'repo' } };
      return { json: { access_token: access, refresh_token: `ghr_${login}_${counter}`, token_type: 'bearer', scope: 'repo' } };
    }
    const code = String(body.code || '');
    if (!code.startsWith('code.')) return { json: { error: 'bad_verification_code', error_description: 'The code passed is incorrect or expired.' } };
    const login = unb64(code.slice(5));
    if (login === 'exchange-error') return { json: { error: 'bad_verification_code', error_description: 'The code passed is incorrect or expired.' } };
    if (login === 'exchange-error-bare') return { json: { error: 'bad_verification_code' } };
    const n = ++counter;
    return { json: { access_token: `gho_${b64(login)}_${n}`, refresh_token: `ghr_${b64(login)}_${n}`, token_type: 'bearer', scope: 'repo' } };
  });

  app.route('GET', '/github/api/user', (p, ctx) => {
    const m = /^Bearer gho_([A-Za-z0-9_-]+?)_\d+$/.exec(ctx.authorization);
    if (!m) return { status: 401, json: { message: 'Bad credentials', documentation_url: 'https://docs.github.com/rest' } };
    const login = unb64(m[1]);
    const known = userOf(ctx.data, login);
    return { json: { login, id: login.length, avatar_url: known?.avatar ?? `${ctx.baseUrl}/avatars/${encodeURIComponent(login)}.png`, name: known?.name ?? login } };
  });

  app.route('GET', '/bitbucket/2.0/user', (p, ctx) => {
    const m = /^Basic (.+)$/.exec(ctx.authorization);
    const pair = m ? Buffer.from(m[1], 'base64').toString('utf8') : '';
    const colon = pair.indexOf(':');
    const email = colon > 0 ? pair.slice(0, colon) : '';
    const token = colon > 0 ? pair.slice(colon + 1) : '';
    if (!email || !token || token.startsWith('bad')) {
      return { status: 401, text: 'Unauthorized', headers: { 'www-authenticate': 'Basic realm="Atlassian"' } };
    }
    const username = email.split('@')[0];
    if (token.startsWith('nouser')) return { json: { type: 'user', display_name: username } };
    const headers = {};
    if (!token.startsWith('noscopes')) {
      const scopes = token.startsWith('missing-write-pr') ? SCOPES.filter((s) => s !== 'write:pullrequest:bitbucket') : SCOPES;
      headers['x-oauth-scopes'] = scopes.join(', ');
    }
    return {
      headers,
      json: { type: 'user', username, nickname: username, display_name: username, account_id: `acc-${username}`,
        links: { avatar: { href: `${ctx.baseUrl}/bitbucket/avatars/${encodeURIComponent(username)}.png` } } },
    };
  });
}
