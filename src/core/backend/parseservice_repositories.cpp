// The repository operations of ParseService.
#include "parseservice.h"

#include "util/urls.h"

#include <QLoggingCategory>
#include <QSet>

using namespace Qt::StringLiterals;

// Declared here, defined in parseservice.cpp, so both files log under the same category.
Q_DECLARE_LOGGING_CATEGORY(lcParseService)

namespace kelvadon {

QString ParseService::sanitizeUrl(const QString &url)
{
    // A static member, so callers can normalise a URL without an instance.
    return kelvadon::sanitizeUrl(url);
}

QCoro::Task<std::optional<ParseRepository>> ParseService::findRepositoryByUrl(QString normalizedUrl)
{
    parse::ParseQuery query(ParseRepository::kClassName);
    query.whereEqualTo(u"url"_s, normalizedUrl);
    // Two kinds of empty: !found is a backend failure and !*found is no match; both give none
    // below.
    const auto found = co_await m_client->first(query);
    if (!found || !*found)
        co_return std::nullopt;
    co_return ParseRepository(**found);
}

QCoro::Task<std::optional<ParseRepository>> ParseService::createRepository(QString normalizedUrl)
{
    ParseRepository repository;
    repository.setUrl(normalizedUrl);
    // The record is returned only after the backend accepted the save.
    const auto saved = co_await m_client->save(repository);
    if (!saved)
        co_return std::nullopt;
    co_return repository;
}

QCoro::Task<std::optional<ParseUserRepository>> ParseService::createUserRepository(QString accountName,
                                                                                   QString displayName,
                                                                                   QString localPath,
                                                                                   ParseRepository repository)
{
    // With nobody signed in, returns none without contacting the backend.
    const auto user = currentUser();
    if (!user)
        co_return std::nullopt;
    ParseUserRepository link;
    link.setRepository(repository);
    link.setUser(*user);
    link.setDisplayName(displayName);
    link.setAccountName(accountName);
    // Under this operating system's own key: one user's machines must not
    // overwrite each other's clone paths.
    link.setLocalPath(localPath);
    const auto saved = co_await m_client->save(link);
    if (!saved)
        co_return std::nullopt;
    co_return link;
}

QCoro::Task<std::optional<ParseUserRepository>> ParseService::addRepository(QString accountName, QString displayName,
                                                                           QString url, QString localPath)
{
    // The lookup and any new record use the same normal form, so every later lookup of any
    // spelling that normalises alike finds the same "Repository".
    const QString normalized = sanitizeUrl(url);
    std::optional<ParseRepository> repository = co_await findRepositoryByUrl(normalized);
    // A failed lookup is treated like no match, so creation is attempted in either case.
    if (!repository)
        repository = co_await createRepository(normalized);
    if (!repository)
        co_return std::nullopt;
    // This step returns none when nobody is signed in, even after a "Repository" was found or
    // created above.
    co_return co_await createUserRepository(accountName, displayName, localPath, *repository);
}

QCoro::Task<QList<ParseUserRepository>> ParseService::getRecentUserRepositories()
{
    QList<ParseUserRepository> links;
    const auto user = currentUser();
    if (!user) {
        qCWarning(lcParseService) << "getRecentUserRepositories: currentUser is null";
        co_return links;
    }
    parse::ParseQuery query(ParseUserRepository::kClassName);
    // Only links that carry a lastOpenedAt take part; the included repository arrives with its
    // fields in each result.
    query.whereEqualTo(u"user"_s, *user)
        .whereExists(u"lastOpenedAt"_s)
        .orderByDescending(u"lastOpenedAt"_s)
        .setLimit(10)
        .include(u"repository"_s);
    const auto found = co_await m_client->find(query);
    qCInfo(lcParseService).nospace() << "getRecentUserRepositories: success=" << found.ok()
                                     << ", results=" << (found ? found->size() : 0);
    if (!found) {
        qCCritical(lcParseService).noquote() << u"getRecentUserRepositories failed: "_s + found.error().message;
        co_return links;
    }
    for (const ParseObject &o : *found)
        links.append(ParseUserRepository(o));
    co_return links;
}

QCoro::Task<bool> ParseService::updateLastOpenedAt(ParseUserRepository link)
{
    // The stamp is in UTC so the ordering of the recent list does not depend on the machine's time
    // zone.
    link.setLastOpenedAt(QDateTime::currentDateTimeUtc());
    const auto saved = co_await m_client->save(link);
    if (saved)
        qCInfo(lcParseService).noquote() << u"updateLastOpenedAt succeeded for "_s + link.objectId();
    else
        qCCritical(lcParseService).noquote() << u"updateLastOpenedAt failed: "_s + saved.error().message;
    // True only when the backend accepted the save.
    co_return saved.ok();
}

QCoro::Task<bool> ParseService::clearLastOpenedAt(ParseUserRepository link)
{
    // Stored as null: the recent-list query's existence clause leaves it out.
    link.set(u"lastOpenedAt"_s, QJsonValue(QJsonValue::Null));
    const auto saved = co_await m_client->save(link);
    co_return saved.ok();
}

QCoro::Task<bool> ParseService::closeUserRepository(ParseUserRepository link)
{
    // Closing only drops the link from the recent list; the link itself stays stored.
    co_return co_await clearLastOpenedAt(std::move(link));
}

QCoro::Task<bool> ParseService::deleteUserRepository(ParseObject record)
{
    // No signed-in check here: any record passed in is removed if the backend allows it.
    const auto removed = co_await m_client->remove(record);
    co_return removed.ok();
}

QCoro::Task<std::optional<ParseUserRepository>> ParseService::getUserRepositoryById(QString id)
{
    parse::ParseQuery query(ParseUserRepository::kClassName);
    // The repository is included so the result carries its fields; a failure and an unknown id
    // both give none.
    query.whereEqualTo(u"objectId"_s, id).include(u"repository"_s);
    const auto found = co_await m_client->first(query);
    if (!found || !*found)
        co_return std::nullopt;
    co_return ParseUserRepository(**found);
}

QCoro::Task<QList<ParseUserRepository>> ParseService::getRepositoryUsers(ParseRepository repository)
{
    QList<ParseUserRepository> links;
    const auto user = currentUser();
    if (!user)
        co_return links;
    parse::ParseQuery query(ParseUserRepository::kClassName);
    // The current user is excluded by pointer comparison, and each link's user is included for
    // display.
    query.whereEqualTo(u"repository"_s, repository)
        .whereNotEqualTo(u"user"_s, user->toPointer())
        .include(u"user"_s);
    const auto found = co_await m_client->find(query);
    if (!found)
        co_return links;
    // Keeps the first link of each user in result order and skips links with no user; for example
    // links by A, B, A give A, B.
    QSet<QString> seen;
    for (const ParseObject &o : *found) {
        const ParseUserRepository link(o);
        const auto linkUser = link.user();
        if (!linkUser || seen.contains(linkUser->objectId()))
            continue;
        seen.insert(linkUser->objectId());
        links.append(link);
    }
    co_return links;
}

} // namespace kelvadon
