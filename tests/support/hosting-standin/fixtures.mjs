// Loads the fixture repositories (fixtures/*.json, one repository each, plus
// users.json) into the shape the route modules read:
//   data.users[login], data.repos[] with {platform, owner, name, fullName,
//   private, commits (newest first), comments{sha: []}, pulls[]}.
// A file entry may say {"generate": {"lines": n, "template": "... {n} ..."}}
// instead of giving its text; the text and an all-added patch are built here.
// "historyOf": "owner/name" borrows another repository's commits (a mirror).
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

export function loadFixtures(dir) {
  const users = JSON.parse(fs.readFileSync(path.join(dir, 'users.json'), 'utf8'));
  const repos = [];
  for (const name of fs.readdirSync(dir).sort()) {
    if (!name.endsWith('.json') || name === 'users.json') continue;
    const repo = JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'));
    repo.fullName = `${repo.owner}/${repo.name}`;
    repo.comments ??= {};
    repo.pulls ??= [];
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
