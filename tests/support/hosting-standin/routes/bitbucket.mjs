// Bitbucket Cloud REST 2.0 shapes (the parts the client reads), under /bitbucket/2.0.
import { contentBytes, fileAt, findCommit, findRepo, userOf, visible } from '../fixtures.mjs';

const API = '/bitbucket/2.0';

const errorBody = (message) => ({ type: 'error', error: { message } });
const notFound = { status: 404, json: errorBody('Repository not found') };
const requiresAuth = { status: 401, json: errorBody('Unauthorized') };

function bbUser(data, login) {
  const u = userOf(data, login);
  return u && { display_name: u.name, nickname: u.login, type: 'user', links: { avatar: { href: u.avatar } } };
}

function bbRepo(repo, base) {
  return {
    type: 'repository',
    name: repo.name,
    full_name: repo.fullName,
    is_private: repo.private,
    updated_on: repo.updatedAt,
    links: { html: { href: `https://bitbucket.org/${repo.fullName}` } },
  };
}

function bbCommit(data, c) {
  const u = userOf(data, c.author);
  const name = u?.name ?? c.authorName ?? 'Unknown';
  const email = u?.email ?? 'unknown@example.com';
  return {
    type: 'commit',
    hash: c.sha,
    message: c.message,
    date: c.date,
    author: { type: 'author', raw: `${name} <${email}>`, ...(u ? { user: bbUser(data, c.author) } : {}) },
  };
}

function bbDiffstat(f) {
  const status = { added: 'added', removed: 'removed', renamed: 'renamed' }[f.status] ?? 'modified';
  return {
    type: 'diffstat',
    status,
    lines_added: f.additions,
    lines_removed: f.deletions,
    old: f.status === 'added' ? null : { path: f.previous ?? f.path, type: 'commit_file' },
    new: f.status === 'removed' ? null : { path: f.path, type: 'commit_file' },
  };
}

// The whole diff as git prints it.
function gitDiff(files) {
  const blocks = files.map((f) => {
    const a = f.previous ?? f.path;
    const lines = [`diff --git a/${a} b/${f.path}`];
    if (f.status === 'renamed') lines.push('similarity index 90%', `rename from ${a}`, `rename to ${f.path}`);
    if (f.status === 'added') lines.push('new file mode 100644');
    if (f.status === 'removed') lines.push('deleted file mode 100644');
    lines.push('index 1111111..2222222');
    if (f.binary) {
      lines.push(`Binary files ${f.status === 'added' ? '/dev/null' : 'a/' + a} and b/${f.path} differ`);
    } else {
      lines.push(f.status === 'added' ? '--- /dev/null' : `--- a/${a}`);
      lines.push(f.status === 'removed' ? '+++ /dev/null' : `+++ b/${f.path}`);
      if (f.patch) lines.push(f.patch);
    }
    return lines.join('\n');
  });
  return blocks.join('\n') + '\n';
}

function bbComment(data, c) {
  const out = { type: 'commit_comment', id: c.id, content: { raw: c.body, markup: 'markdown' }, user: bbUser(data, c.user), created_on: c.created };
  if (c.path) {
    out.inline = { path: c.path };
    if (c.to !== undefined) out.inline.to = c.to;
    if (c.from !== undefined) out.inline.from = c.from;
  }
  return out;
}

function paged(list, query, defaultSize = 10) {
  const size = Math.min(Number(query.pagelen ?? defaultSize), 100);
  const p = Math.max(Number(query.page ?? 1), 1);
  const values = list.slice((p - 1) * size, p * size);
  const out = { pagelen: size, page: p, size: list.length, values };
  if (p * size < list.length) out.next = `page=${p + 1}`;
  return { json: out };
}

const repoOf = (ctx, p) => {
  const repo = findRepo(ctx.data, 'bitbucket', p.workspace, p.repo);
  return visible(repo, ctx) ? repo : null;
};

export function register(app) {
  const R = `${API}/repositories/:workspace/:repo`;

  app.route('GET', `${API}/repositories`, (p, ctx) => {
    if (!ctx.authorization) return requiresAuth;
    const repos = ctx.data.repos.filter((r) => r.platform === 'bitbucket');
    return paged(repos.map((r) => bbRepo(r, ctx.baseUrl)), ctx.query);
  });

  app.route('GET', `${R}/refs/branches`, (p, ctx) => {
    const repo = repoOf(ctx, p);
    if (!repo) return notFound;
    return paged(Object.entries(repo.branches).map(([name, hash]) => ({ type: 'branch', name, target: { hash } })), ctx.query);
  });

  app.route('GET', `${R}/commits`, (p, ctx) => {
    const repo = repoOf(ctx, p);
    if (!repo) return notFound;
    let commits = repo.commits;
    if (ctx.query.include) {
      const found = findCommit(repo, ctx.query.include);
      if (!found) return { status: 404, json: errorBody(`Commit not found: ${ctx.query.include}`) };
      commits = commits.slice(found.index);
    }
    return paged(commits.map((c) => bbCommit(ctx.data, c)), ctx.query, 30);
  });

  app.route('GET', `${R}/commit/:sha`, (p, ctx) => {
    const repo = repoOf(ctx, p);
    const found = repo && findCommit(repo, p.sha);
    if (!found) return { status: 404, json: errorBody('Commit not found') };
    return { json: bbCommit(ctx.data, found.commit) };
  });

  app.route('GET', `${R}/diffstat/:sha`, (p, ctx) => {
    const repo = repoOf(ctx, p);
    const found = repo && findCommit(repo, p.sha);
    if (!found) return notFound;
    return paged(found.commit.files.map(bbDiffstat), ctx.query, 500);
  });

  app.route('GET', `${R}/diff/:sha`, (p, ctx) => {
    const repo = repoOf(ctx, p);
    const found = repo && findCommit(repo, p.sha);
    if (!found) return notFound;
    return { text: gitDiff(found.commit.files) };
  });

  app.route('GET', `${R}/commit/:sha/comments`, (p, ctx) => {
    const repo = repoOf(ctx, p);
    if (!repo) return notFound;
    return paged((repo.comments[p.sha] ?? []).map((c) => bbComment(ctx.data, c)), ctx.query);
  });

  app.route('POST', `${R}/commit/:sha/comments`, (p, ctx) => {
    if (!ctx.authorization) return requiresAuth;
    const repo = repoOf(ctx, p);
    if (!repo || !findCommit(repo, p.sha)) return notFound;
    const b = ctx.body ?? {};
    if (typeof b.content?.raw !== 'string') return { status: 400, json: errorBody('content.raw is required') };
    const c = { id: ctx.data.nextCommentId++, user: 'octo', body: b.content.raw, created: new Date().toISOString() };
    if (b.inline) Object.assign(c, { path: b.inline.path, to: b.inline.to, from: b.inline.from });
    (repo.comments[p.sha] ??= []).push(c);
    return { status: 201, json: bbComment(ctx.data, c) };
  });

  app.route('DELETE', `${R}/commit/:sha/comments/:id`, (p, ctx) => {
    if (!ctx.authorization) return requiresAuth;
    const repo = repoOf(ctx, p);
    const list = repo?.comments[p.sha] ?? [];
    const i = list.findIndex((c) => String(c.id) === p.id);
    if (i < 0) return notFound;
    list.splice(i, 1);
    return { status: 204, text: '' };
  });

  app.route('GET', `${R}/pullrequests`, (p, ctx) => {
    const repo = repoOf(ctx, p);
    if (!repo) return notFound;
    // Without a state filter Bitbucket lists open pull requests only.
    const states = ctx.query.state ? [ctx.query.state.toUpperCase()] : ['OPEN'];
    const pulls = repo.pulls.filter((pr) => states.includes(pr.state));
    return paged(pulls.map((pr) => ({
      type: 'pullrequest', id: pr.id, title: pr.title, state: pr.state,
      author: { ...bbUser(ctx.data, pr.user), username: undefined }, created_on: pr.created,
    })), ctx.query);
  });

  const pull = (ctx, p) => repoOf(ctx, p)?.pulls.find((pr) => String(pr.id) === p.id);
  const pullFiles = (ctx, p, pr) => pr.commits.flatMap((sha) => findCommit(repoOf(ctx, p), sha).commit.files);

  app.route('GET', `${R}/pullrequests/:id/commits`, (p, ctx) => {
    const pr = pull(ctx, p);
    if (!pr) return notFound;
    return paged(pr.commits.map((sha) => bbCommit(ctx.data, findCommit(repoOf(ctx, p), sha).commit)), ctx.query);
  });

  app.route('GET', `${R}/pullrequests/:id/diffstat`, (p, ctx) => {
    const pr = pull(ctx, p);
    if (!pr) return notFound;
    return paged(pullFiles(ctx, p, pr).map(bbDiffstat), ctx.query);
  });

  app.route('GET', `${R}/pullrequests/:id/diff`, (p, ctx) => {
    const pr = pull(ctx, p);
    if (!pr) return notFound;
    return { text: gitDiff(pullFiles(ctx, p, pr)) };
  });

  app.route('GET', `${R}/pullrequests/:id/comments`, (p, ctx) => {
    const pr = pull(ctx, p);
    if (!pr) return notFound;
    return paged(pr.comments.map((c) => bbComment(ctx.data, c)), ctx.query);
  });

  app.route('GET', `${R}/src/:ref/:path*`, (p, ctx) => {
    const repo = repoOf(ctx, p);
    if (!repo) return notFound;
    const found = fileAt(repo, p.ref, p.path);
    if (!found) return { status: 404, json: errorBody('No such file or directory: ' + p.path) };
    if (found.directory) {
      return paged(found.directory.map((name) => ({ type: 'commit_directory', path: `${p.path}/${name}` })), ctx.query);
    }
    return { text: contentBytes(found.file), headers: { 'content-type': 'text/plain' } };
  });
}
