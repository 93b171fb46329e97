// Loads the fixture repositories (fixtures/*.json, one repository each, plus
// users.json) into the shape the route modules read:
//   data.users[login], data.repos[] with {platform, owner, name, fullName,
//   private, commits (newest first), comments{sha: []}, pulls[]}.
// A file entry may say {"generate": {"lines": n, "template": "... {n} ..."}}
// instead of giving its text; the text and an all-added patch are built here.
// "historyOf": "owner/name" borrows another repository's commits (a mirror).
// "generateCommits" builds a long linear history instead of listing it (for
// paging); see generateCommits() below. In such a repository, branch targets
// and comment keys may name a generated commit as "#<n>".
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

function countLines(patch, marker) {
  if (!patch) return 0;
  return patch.split('\n').filter((l) => l.startsWith(marker)).length;
}

function expandFile(file) {
  const f = { ...file };
  if (f.generate) {
    const lines = [];
    for (let n = 1; n <= f.generate.lines; n++) lines.push(f.generate.template.replaceAll('{n}', String(n)));
    f.content = lines.join('\n') + '\n';
    f.patch = `@@ -0,0 +1,${lines.length} @@\n` + lines.map((l) => '+' + l).join('\n');
    delete f.generate;
  }
  f.additions = countLines(f.patch, '+');
  f.deletions = countLines(f.patch, '-');
  return f;
}

// {"count": n, "file"?: "history.txt", "authors"?: ["octo"], "bodyEvery"?: k,
//  "newest"?: ISO date}: commits "Commit n" (newest, listed first) down to
// "Commit 1", one hour apart, by the authors in turn; every k-th message has
// a second paragraph. SHAs are derived from the repository and the number,
// so they are stable across runs. Commit i makes `file` hold "entry 1".."entry i"
// and a last line "total i": its patch has a context line, a deletion and
// two additions (commit 1 adds the file).
function generateCommits(repo, options) {
  const file = options.file ?? 'history.txt';
  const authors = options.authors ?? ['octo'];
  const newest = Date.parse(options.newest ?? '2024-06-30T12:00:00Z');
  const commits = [];
  for (let i = options.count; i >= 1; i--) {
    const entries = Array.from({ length: i }, (_, k) => `entry ${k + 1}`);
    const patch = i === 1
      ? '@@ -0,0 +1,2 @@\n+entry 1\n+total 1'
      : `@@ -${i - 1},2 +${i - 1},3 @@\n entry ${i - 1}\n-total ${i - 1}\n+entry ${i}\n+total ${i}`;
    commits.push({
      sha: generatedSha(repo, i),
      message: options.bodyEvery && i % options.bodyEvery === 0 ? `Commit ${i}\n\nDetails of change ${i}.` : `Commit ${i}`,
      author: authors[(i - 1) % authors.length],
      date: new Date(newest - (options.count - i) * 3600 * 1000).toISOString().replace('.000Z', 'Z'),
      files: [{ path: file, status: i === 1 ? 'added' : 'modified', patch, content: [...entries, `total ${i}`].join('\n') + '\n' }],
    });
  }
  return commits;
}

function generatedSha(repo, n) {
  return crypto.createHash('sha1').update(`${repo.fullName}#${n}`).digest('hex');
}

// "#<n>" names generated commit n; anything else is taken as it stands.
function resolveRef(repo, ref) {
  const m = /^#(\d+)$/.exec(ref);
  if (!m) return ref;
  const n = Number(m[1]);
  if (n < 1 || n > repo.generateCommits.count) throw new Error(`${repo.fullName}: no generated commit ${ref}`);
  return generatedSha(repo, n);
}

export function loadFixtures(dir) {
  const users = JSON.parse(fs.readFileSync(path.join(dir, 'users.json'), 'utf8'));
  const repos = [];
  for (const name of fs.readdirSync(dir).sort()) {
    if (!name.endsWith('.json') || name === 'users.json') continue;
    const repo = JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'));
    repo.fullName = `${repo.owner}/${repo.name}`;
    repo.comments ??= {};
    repo.pulls ??= [];
    if (repo.generateCommits) {
      repo.commits = generateCommits(repo, repo.generateCommits);
      repo.branches = Object.fromEntries(Object.entries(repo.branches ?? {}).map(([b, ref]) => [b, resolveRef(repo, ref)]));
      repo.comments = Object.fromEntries(Object.entries(repo.comments).map(([ref, list]) => [resolveRef(repo, ref), list]));
    }
    repos.push(repo);
  }
  for (const repo of repos) {
    if (!repo.historyOf) repo.commits = repo.commits.map((c) => ({ ...c, files: c.files.map(expandFile) }));
  }
  for (const repo of repos) {
    if (!repo.historyOf) continue;
    const source = repos.find((r) => r.fullName === repo.historyOf);
    if (!source) throw new Error(`${repo.fullName}: historyOf names no fixture repository: ${repo.historyOf}`);
    repo.commits = source.commits;
    repo.branches = source.branches;
  }
  return { users, repos, nextCommentId: 100000 };
}

export function findRepo(data, platform, owner, name) {
  return data.repos.find((r) => r.platform === platform && r.owner === owner && r.name === name);
}

// Private repositories are visible to any request that carries credentials;
// anonymous requests see them as missing, as the real services do.
export function visible(repo, ctx) {
  return repo && (!repo.private || ctx.authorization !== '');
}

export function findCommit(repo, ref) {
  const sha = repo.branches?.[ref] ?? ref;
  const i = repo.commits.findIndex((c) => c.sha === sha || (sha.length >= 7 && c.sha.startsWith(sha)));
  return i < 0 ? null : { commit: repo.commits[i], index: i };
}

// The file at `ref`: {file} for a file, {directory: [names]} for a folder,
// null when there is neither. Linear history: older commits follow.
export function fileAt(repo, ref, filePath) {
  const found = findCommit(repo, ref);
  if (!found) return null;
  const seen = new Map();
  for (const c of repo.commits.slice(found.index)) {
    for (const f of c.files) {
      if (!seen.has(f.path)) seen.set(f.path, f);
      if (f.previous && !seen.has(f.previous)) seen.set(f.previous, { status: 'removed' });
    }
  }
  const file = seen.get(filePath);
  if (file && file.status !== 'removed') return { file };
  const prefix = filePath === '' ? '' : filePath.replace(/\/$/, '') + '/';
  const entries = [...seen.entries()].filter(([p, f]) => f.status !== 'removed' && p.startsWith(prefix));
  if (entries.length === 0) return null;
  return { directory: [...new Set(entries.map(([p]) => p.slice(prefix.length).split('/')[0]))].sort() };
}

export function contentBytes(file) {
  if (file.contentBase64) return Buffer.from(file.contentBase64, 'base64');
  return Buffer.from(file.content ?? '', 'utf8');
}

export function userOf(data, login) {
  return login ? data.users[login] ?? { login, name: login, avatar: null } : null;
}
