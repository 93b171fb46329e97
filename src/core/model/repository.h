#pragma once

#include "backend/records.h"
#include "model/account.h"
#include "model/hostingrecords.h"
#include "model/platform.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvadon {

// A hosting repository, as listed by the service or rebuilt from a
// backend record.
struct Repository {
    Platform platform = Platform::github;
    QString name;
    QString fullName; // "owner/name" (GitHub) or "workspace/slug" (Bitbucket)
    bool isPrivate = false;
    QString htmlUrl;
    std::optional<QDateTime> updatedAt;

    // Text before the first "/" of fullName; all of it when there is none.
    QString owner() const { return fullName.section(QLatin1Char('/'), 0, 0); }

    static Repository fromGithubJson(const QJsonObject &json);
    static Repository fromBitbucketJson(const QJsonObject &json);
    // From the linked "Repository" record's url; the user's display name
    // wins over the name found in the URL.
    static Repository fromParseUserRepository(const ParseUserRepository &record);
};

// An entry of the recently opened list.
struct RecentRepository {
    QString id;
    QString displayName;
    QString url;
    Platform platform = Platform::github;
    std::optional<QDateTime> lastOpenedAt;
    QString accountName;

    static RecentRepository fromParseUserRepository(const ParseUserRepository &record);
};

// One open repository of the home shell.
struct OpenTab {
    QString id; // repository URL for a backend record, fullName for a hosting repository
    Repository repository;
    std::optional<ParseUserRepository> userRepository;
    std::optional<Account> account;

    static OpenTab fromParseUserRepository(const ParseUserRepository &record, std::optional<Account> account);
    static OpenTab fromRepository(const Repository &repository, std::optional<Account> account);
    OpenTab copyWithAccount(std::optional<Account> account) const;
};

// The selected cell of a commit-by-file matrix; commitSha "" is the column
// of staged changes.
struct MatrixCell {
    QString commitSha;
    CommitFile file;
};

struct MatrixColumn {
    QString sha;
    QString label;
    QString tooltip;
};

} // namespace kelvadon
