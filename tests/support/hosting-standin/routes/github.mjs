// GitHub REST API v3 shapes (the parts the client reads), under /github/api.
import { contentBytes, fileAt, findCommit, findRepo, userOf, visible } from '../fixtures.mjs';

const API = '/github/api';

const notFound = { status: 404, json: { message: 'Not Found', documentation_url: 'https://docs.github.com/rest' } };
const requiresAuth = { status: 401, json: { message: 'Requires authentication' } };

function ghUser(data, login, base) {
  const u = userOf(data, login);
  return u && { login: u.login, id: u.login.length, avatar_url: u.avatar, name: u.name, html_url: `${base}/github/web/${u.login}` };
}

function ghRepo(repo, base) {
  return {
    id: repo.fullName.length,
    name: repo.name,
    full_name: repo.fullName,
    private: repo.private,
    // Web addresses as the real service gives them: the app reads owner and
    // name from them and never fetches them.
    html_url: `https://github.com/${repo.fullName}`,
    updated_at: repo.updatedAt,
    owner: { login: repo.owner },
  };
}

function ghCommit(data, c, base) {
  const u = userOf(data, c.author);
  return {
    sha: c.sha,
    commit: {
      message: c.message,
      author: { name: u?.name ?? c.authorName ?? 'Unknown', email: u?.email ?? 'unknown@example.com', date: c.date },
    },
    // null when the commit's e-mail belongs to no GitHub user
    author: ghUser(data, c.author, base),
    parents: [],
  };
}

function ghFile(f) {
  const out = {
    filename: f.path,
    status: f.status,
    additions: f.additions,
    deletions: f.deletions,
    changes: f.additions + f.deletions,
  };
  if (f.previous) out.previous_filename = f.previous;
  if (f.patch && !f.binary) out.patch = f.patch;
  return out;
}

function ghComment(data, c, base) {
  const out = { id: c.id, body: c.body, user: ghUser(data, c.user, base), created_at: c.created };
  if (c.path) Object.assign(out, { path: c.path, line: c.line ?? null, position: c.position ?? null });
  out.reactions = { '+1': 0, '-1': 0, laugh: 0, hooray: 0, confused: 0, heart: 0, rocket: 0, eyes: 0, ...(c.reactions ?? {}) };
  out.reactions.total_count = Object.values(out.reactions).reduce((a, b) => a + b, 0);
  return out;
}

function page(list, query, defaultSize = 30) {
  const size = Math.min(Number(query.per_page ?? defaultSize), 100);
  const p = Math.max(Number(query.page ?? 1), 1);
  return list.slice((p - 1) * size, p * size);
}

function repoOr404(ctx, p) {
  const repo = findRepo(ctx.data, 'github', p.owner, p.repo);
  return visible(repo, ctx) ? repo : null;
}

function ghPull(data, pr, base) {
  const merged = pr.state === 'merged';
  return {
    id: pr.id,
    number: pr.number,
    title: pr.title,
    state: merged ? 'closed' : pr.state,
    draft: pr.draft ?? false,
    merged_at: merged ? pr.created : null,
    user: ghUser(data, pr.user, base),
    created_at: pr.created,
  };
}

export function register(app) {
  app.route('GET', `${API}/user/repos`, (p, ctx) => {
    if (!ctx.authorization) return requiresAuth;
    const repos = ctx.data.repos.filter((r) => r.platform === 'github');
    return { json: page(repos, ctx.query).map((r) => ghRepo(r, ctx.baseUrl)) };
  });

  app.route('GET', `${API}/repos/:owner/:repo/branches`, (p, ctx) => {
    const repo = repoOr404(ctx, p);
    if (!repo) return notFound;
    return { json: Object.entries(repo.branches).map(([name, sha]) => ({ name, commit: { sha } })) };
  });

  app.route('GET', `${API}/repos/:owner/:repo/commits`, (p, ctx) => {
    const repo = repoOr404(ctx, p);
    if (!repo) return notFound;
    let commits = repo.commits;
    if (ctx.query.sha) {
      const found = findCommit(repo, ctx.query.sha);
      if (!found) return { status: 404, json: { message: 'No commit found for SHA: ' + ctx.query.sha } };
      commits = commits.slice(found.index);
    }
    return { json: page(commits, ctx.query).map((c) => ghCommit(ctx.data, c, ctx.baseUrl)) };
  });

  app.route('GET', `${API}/repos/:owner/:repo/commits/:sha`, (p, ctx) => {
    const repo = repoOr404(ctx, p);
    const found = repo && findCommit(repo, p.sha);
    if (!found) return { status: repo ? 422 : 404, json: { message: repo ? 'No commit found for SHA: ' + p.sha : 'Not Found' } };
    return { json: { ...ghCommit(ctx.data, found.commit, ctx.baseUrl), files: found.commit.files.map(ghFile) } };
  });

  app.route('GET', `${API}/repos/:owner/:repo/commits/:sha/comments`, (p, ctx) => {
    const repo = repoOr404(ctx, p);
    if (!repo) return notFound;
    return { json: (repo.comments[p.sha] ?? []).map((c) => ghComment(ctx.data, c, ctx.baseUrl)) };
  });

  app.route('POST', `${API}/repos/:owner/:repo/commits/:sha/comments`, (p, ctx) => {
    if (!ctx.authorization) return requiresAuth;
    const repo = repoOr404(ctx, p);
    if (!repo || !findCommit(repo, p.sha)) return notFound;
    const b = ctx.body ?? {};
    if (typeof b.body !== 'string') return { status: 422, json: { message: 'Validation Failed' } };
    const c = { id: ctx.data.nextCommentId++, user: 'octo', body: b.body, created: new Date().toISOString() };
    if (b.path) Object.assign(c, { path: b.path, position: b.position, line: b.line ?? null });
    (repo.comments[p.sha] ??= []).push(c);
    return { status: 201, json: ghComment(ctx.data, c, ctx.baseUrl) };
  });

  app.route('DELETE', `${API}/repos/:owner/:repo/comments/:id`, (p, ctx) => {
    if (!ctx.authorization) return requiresAuth;
    const repo = repoOr404(ctx, p);
    if (!repo) return notFound;
    for (const list of Object.values(repo.comments)) {
      const i = list.findIndex((c) => String(c.id) === p.id);
      if (i >= 0) {
        list.splice(i, 1);
        return { status: 204, text: '' };
      }
    }
    return notFound;
  });

  app.route('GET', `${API}/repos/:owner/:repo/pulls`, (p, ctx) => {
    const repo = repoOr404(ctx, p);
    if (!repo) return notFound;
    const state = ctx.query.state ?? 'open';
    const pulls = repo.pulls.filter((pr) => state === 'all' || (state === 'open') === (pr.state === 'open'));
    return { json: page(pulls, ctx.query).map((pr) => ghPull(ctx.data, pr, ctx.baseUrl)) };
  });

  const pull = (ctx, p) => repoOr404(ctx, p)?.pulls.find((pr) => String(pr.number) === p.number);

  app.route('GET', `${API}/repos/:owner/:repo/pulls/:number/commits`, (p, ctx) => {
    const pr = pull(ctx, p);
    if (!pr) return notFound;
    const repo = repoOr404(ctx, p);
    const commits = pr.commits.map((sha) => findCommit(repo, sha).commit);
    return { json: page(commits, ctx.query).map((c) => ghCommit(ctx.data, c, ctx.baseUrl)) };
  });

  app.route('GET', `${API}/repos/:owner/:repo/pulls/:number/files`, (p, ctx) => {
    const pr = pull(ctx, p);
    if (!pr) return notFound;
    const repo = repoOr404(ctx, p);
    const files = pr.commits.flatMap((sha) => findCommit(repo, sha).commit.files);
    return { json: page(files, ctx.query).map(ghFile) };
  });

  app.route('GET', `${API}/repos/:owner/:repo/issues/:number/comments`, (p, ctx) => {
    const pr = pull(ctx, p);
    if (!pr) return notFound;
    return { json: page(pr.comments, ctx.query).map((c) => ghComment(ctx.data, c, ctx.baseUrl)) };
  });

  app.route('GET', `${API}/repos/:owner/:repo/contents/:path*`, (p, ctx) => {
    const repo = repoOr404(ctx, p);
    if (!repo) return notFound;
    const found = fileAt(repo, ctx.query.ref ?? 'main', p.path);
    if (!found) return notFound;
    if (found.directory) {
      return { json: found.directory.map((name) => ({ name, path: `${p.path}/${name}`, type: 'dir' })) };
    }
    // GitHub wraps the Base64 text at 60 characters.
    const base64 = contentBytes(found.file).toString('base64').replace(/(.{60})/g, '$1\n');
    return { json: { type: 'file', encoding: 'base64', name: p.path.split('/').pop(), path: p.path, content: base64 } };
  });
}
