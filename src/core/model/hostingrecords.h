#pragma once

#include "model/platform.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvadon {

// Plain values of hosting data. The JSON constructors throw JsonTypeError
// (model/jsonfields.h) when a required key is missing or mistyped; every
// other key falls back as its comment says.

// Where a review's commits come from in the add-review dialog.
enum class CommitSource { commits, pr };

struct Commit {
    QString sha;
    QString message;
    QString author = QStringLiteral("Unknown");
    std::optional<QString> authorAvatarUrl;
    std::optional<QDateTime> date;

    QString shortSha() const { return sha.left(7); }

    // An element of GitHub's commit list (or a single commit).
    static Commit fromGithubJson(const QJsonObject &json);
    static Commit fromBitbucketJson(const QJsonObject &json);
};

// One file changed by a commit, a pull request or the staged changes.
struct CommitFile {
    QString filename;
    QString status; // "added", "removed", "modified", "renamed", or GitHub's other values
    int additions = 0;
    int deletions = 0;
    int changes = 0;
    std::optional<QString> patch; // unified diff of this file; none for binaries and the like

    bool isAdded() const { return status == QLatin1StringView("added"); }
    bool isRenamed() const { return status == QLatin1StringView("renamed"); }

    // An entry of GitHub's "files".
    static CommitFile fromGithubJson(const QJsonObject &json);
    // A Bitbucket diffstat entry; status and filename come from its "old"
    // and "new" sides. Bitbucket sends no patch.
    static CommitFile fromBitbucketJson(const QJsonObject &json);

    // Stored form (staged-file snapshots): "patch" only when there is one.
    QJsonObject toJson() const;
    static CommitFile fromJson(const QJsonObject &json);
};

struct PullRequest {
    qint64 id = 0;
    int number = 0;
    QString title;
    QString state; // "open", "closed", "merged" (Bitbucket only) or the service's own lower-cased value
    QString author = QStringLiteral("Unknown");
    std::optional<QString> authorAvatarUrl;
    std::optional<QDateTime> createdAt;
    bool draft = false;

    bool isOpen() const { return state == QLatin1StringView("open"); }
    bool isMerged() const { return state == QLatin1StringView("merged"); }

    static PullRequest fromGithubJson(const QJsonObject &json);
    static PullRequest fromBitbucketJson(const QJsonObject &json);
    // OPEN, MERGED, DECLINED, SUPERSEDED in any case; others lower-cased.
    static QString bitbucketState(const QString &state);
};

struct Reactions {
    int plusOne = 0;
    int minusOne = 0;
    int laugh = 0;
    int hooray = 0;
    int confused = 0;
    int heart = 0;
    int rocket = 0;
    int eyes = 0;

    static Reactions empty() { return {}; }
    static Reactions fromJson(const QJsonObject &json);
    bool hasReactions() const
    {
        return plusOne + minusOne + laugh + hooray + confused + heart + rocket + eyes > 0;
    }
};

// A hosting comment on a commit or pull request, or a review annotation
// shown in the same place.
struct Comment {
    qint64 id = 0;
    QString body;
    QString author = QStringLiteral("Unknown");
    std::optional<QString> authorName;
    std::optional<QString> authorAvatarUrl;
    std::optional<QDateTime> createdAt;
    Reactions reactions;
    std::optional<QString> path;   // inline comments only
    std::optional<int> line;
    std::optional<int> position;   // GitHub: index of the line inside the file's patch
    bool isOldSide = false;        // `line` counts lines of the old file
    bool isDefect = false;         // only review annotations of type defect

    static Comment fromGithubJson(const QJsonObject &json);
    static Comment fromBitbucketJson(const QJsonObject &json);
};

} // namespace kelvadon
