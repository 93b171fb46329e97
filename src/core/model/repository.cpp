/*
 * Builds the repository models from the two hosting services' JSON and from backend
 * user-repository records. The GitHub and Bitbucket constructors differ in key names and in which
 * fields are required; both throw JsonTypeError through reqString when name or full_name is
 * missing. The record-based builders derive the platform from the linked repository's URL host and
 * the full name from its path. OpenTab wraps either source together with an optional account.
 */
#include "model/repository.h"

#include "model/jsonfields.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace kelvadon {

using namespace json;

namespace {

// Gives empty text when the record has no linked repository; that then yields an empty host and
// leaves fullName empty below.
QString linkedUrl(const ParseUserRepository &record)
{
    const auto repo = record.repository();
    return repo ? repo->url() : QString();
}

QString hostOf(const QString &url)
{
    const QUrl u(url);
    return u.isValid() ? u.host() : QString();
}

} // namespace

Repository Repository::fromGithubJson(const QJsonObject &json)
{
    Repository r;
    r.platform = Platform::github;
    r.name = reqString(json, {"name"_L1}, "Repository");
    r.fullName = reqString(json, {"full_name"_L1}, "Repository");
    r.isPrivate = optBool(json, {"private"_L1}).value_or(false);
    r.htmlUrl = reqString(json, {"html_url"_L1}, "Repository");
    r.updatedAt = optDate(json, {"updated_at"_L1});
    return r;
}

Repository Repository::fromBitbucketJson(const QJsonObject &json)
{
    Repository r;
    r.platform = Platform::bitbucket;
    r.name = reqString(json, {"name"_L1}, "Repository");
    r.fullName = reqString(json, {"full_name"_L1}, "Repository");
    r.isPrivate = optBool(json, {"is_private"_L1}).value_or(false);
    // Bitbucket's html link is optional here, unlike GitHub's html_url, so a missing link leaves
    // htmlUrl empty instead of throwing.
    r.htmlUrl = optString(json, {"links"_L1, "html"_L1, "href"_L1}).value_or(QString());
    r.updatedAt = optDate(json, {"updated_on"_L1});
    return r;
}

Repository Repository::fromParseUserRepository(const ParseUserRepository &record)
{
    Repository r;
    const QString url = linkedUrl(record);
    const QString host = hostOf(url);
    // An unknown or empty host falls back to GitHub.
    r.platform = host.contains("github"_L1)      ? Platform::github
                 : host.contains("bitbucket"_L1) ? Platform::bitbucket
                                                 : Platform::github;
    const QStringList segments = QUrl(url).path().split(u'/', Qt::SkipEmptyParts);
    if (segments.size() >= 2) {
        QString repo = segments.at(1);
        if (repo.endsWith(".git"_L1))
            repo.chop(4);
        r.fullName = segments.at(0) + u'/' + repo;
    }
    const QString displayName = record.displayName();
    r.name = !displayName.isEmpty() ? displayName : r.fullName.section(u'/', -1);
    r.isPrivate = false;
    r.htmlUrl = url;
    return r;
}

RecentRepository RecentRepository::fromParseUserRepository(const ParseUserRepository &record)
{
    RecentRepository r;
    r.id = record.objectId();
    r.displayName = record.displayName();
    r.url = linkedUrl(record);
    r.platform = hostOf(r.url).contains("bitbucket"_L1) ? Platform::bitbucket : Platform::github;
    r.lastOpenedAt = record.lastOpenedAt();
    r.accountName = record.accountName();
    return r;
}

OpenTab OpenTab::fromParseUserRepository(const ParseUserRepository &record, std::optional<Account> account)
{
    OpenTab t;
    // Keyed by URL here but by fullName in fromRepository, so the same repository reached both
    // ways can get different ids.
    t.id = linkedUrl(record);
    t.repository = Repository::fromParseUserRepository(record);
    t.userRepository = record;
    t.account = std::move(account);
    return t;
}

OpenTab OpenTab::fromRepository(const Repository &repository, std::optional<Account> account)
{
    OpenTab t;
    t.id = repository.fullName;
    t.repository = repository;
    t.account = std::move(account);
    return t;
}

OpenTab OpenTab::copyWithAccount(std::optional<Account> newAccount) const
{
    OpenTab t = *this;
    t.account = std::move(newAccount);
    return t;
}

} // namespace kelvadon
