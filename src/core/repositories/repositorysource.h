#pragma once

#include <QString>

#include <optional>

namespace kelvadon {

// Checks and readings of where a repository comes from: a remote URL typed
// by the user or the origin remote of a local clone.

// The "owner/repo" path in a clone URL, in any of the accepted forms (an
// HTTPS or git:// URL, "git@host:owner/repo.git", "ssh://user@host/...");
// none when the URL holds no two path segments.
std::optional<QString> extractRepoPath(const QString &url);

// The reason a typed remote URL is refused, or none when it is accepted:
// "Invalid git repository URL format" or "URL does not appear to contain a
// valid repository path".
std::optional<QString> remoteUrlProblem(const QString &url);

// The url of the [remote "origin"] section of a git config text; none when
// the section or its url is missing.
std::optional<QString> extractRemoteUrl(const QString &configText);

// The origin URL of the clone in `folder`, or the message to show:
// "Not a git repository: .git/config not found", "No remote origin URL
// found in .git/config", "Failed to read .git/config: <reason>".
struct LocalRepositoryCheck {
    std::optional<QString> originUrl;
    std::optional<QString> problem;
};
LocalRepositoryCheck checkLocalRepository(const QString &folder);

// The display name proposed for a URL (its last path segment without
// ".git") or a folder (its last path component).
QString proposeDisplayName(const QString &text, bool isLocal);

} // namespace kelvadon
