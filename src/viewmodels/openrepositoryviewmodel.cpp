/*
 * Builds the open-repository dialog's rows from the recent list and up to two account sources. The
 * constructor keeps the first account of each platform. start() launches a fetch for each source
 * that has one, and each fetch marks its source loading, awaits the injected fetch, then stores
 * what came back. rows() and chooseRepository() both go through listedRepositories(), so a
 * repository row's index points into the filtered list, not the raw fetch. removeRecent delegates
 * to the injected callback and drops the entry only when it reports success.
 */
#include "openrepositoryviewmodel.h"

#include "util/urls.h"

#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace kelvadon {

OpenRepositoryViewModel::OpenRepositoryViewModel(QList<Account> accounts, QList<RecentRepository> recent,
                                                 FetchRepositories fetch, RemoveRecent removeRecent, QObject *parent)
    : QObject(parent)
    , m_recent(std::move(recent))
    , m_fetch(std::move(fetch))
    , m_removeRecent(std::move(removeRecent))
{
    // Only the first account per platform is kept; later ones of the same platform are ignored.
    for (const Account &a : accounts) {
        Source &s = source(a.platform);
        if (!s.account)
            s.account = a;
    }
}

void OpenRepositoryViewModel::start()
{
    // The tasks are not awaited, so the two fetches proceed side by side.
    for (Platform p : {Platform::github, Platform::bitbucket})
        if (source(p).account)
            _fetch(p);
}

QCoro::Task<> OpenRepositoryViewModel::_fetch(Platform p)
{
    const auto alive = m_guard.token();
    source(p).loading = true;
    Q_EMIT changed();
    QList<Repository> found;
    try {
        // Safe to dereference: start() only fetches for sources that have an account.
        found = co_await m_fetch(*source(p).account);
    } catch (const std::exception &) {
        found.clear(); // a failed fetch shows the heading with no rows
    }
    if (!alive)
        co_return; // the dialog closed meanwhile
    source(p).repositories = found;
    source(p).loading = false;
    Q_EMIT changed();
}

QList<Repository> OpenRepositoryViewModel::listedRepositories(Platform p) const
{
    // Both sides go through normalizeUrl, so a repository already in the recent list is hidden
    // from its platform section.
    QSet<QString> recentUrls;
    for (const RecentRepository &r : m_recent)
        recentUrls.insert(normalizeUrl(r.url));
    QList<Repository> listed;
    // A source not yet fetched counts as an empty list.
    for (const Repository &repo : source(p).repositories.value_or(QList<Repository>()))
        if (!recentUrls.contains(normalizeUrl(repo.htmlUrl)))
            listed.append(repo);
    return listed;
}

QList<OpenRepositoryViewModel::Row> OpenRepositoryViewModel::rows() const
{
    QList<Row> rows;
    // The Recent heading is always the first row, even with no entries.
    rows.append({Row::Kind::heading, u"Recent"_s, {}, Platform::github, -1});
    for (int i = 0; i < m_recent.size(); ++i)
        rows.append({Row::Kind::recent, m_recent[i].displayName, formatDate(m_recent[i].lastOpenedAt),
                     m_recent[i].platform, i});
    for (Platform p : {Platform::github, Platform::bitbucket}) {
        const Source &s = source(p);
        // A platform without an account gets no heading at all.
        if (!s.account)
            continue;
        rows.append({Row::Kind::heading, p == Platform::github ? u"GitHub"_s : u"Bitbucket"_s, {}, p, -1});
        // While fetching, one loading row stands in for the repository rows.
        if (s.loading) {
            rows.append({Row::Kind::loading, {}, {}, p, -1});
            continue;
        }
        const QList<Repository> listed = listedRepositories(p);
        for (int i = 0; i < listed.size(); ++i)
            rows.append({Row::Kind::repository, listed[i].name, listed[i].owner(), p, i});
    }
    return rows;
}

QString OpenRepositoryViewModel::formatDate(const std::optional<QDateTime> &when, const QDateTime &now)
{
    if (!when)
        return {};
    // Days are elapsed seconds over 86400, not calendar days. For example, 30 hours earlier gives
    // 108000 / 86400 = 1, so "Yesterday". Something 23 hours earlier reads "Today" even if it was
    // the previous evening.
    const qint64 days = when->secsTo(now) / 86400; // whole days, truncated
    if (days == 0)
        return u"Today"_s;
    if (days == 1)
        return u"Yesterday"_s;
    if (days >= 2 && days <= 6)
        return u"%1 days ago"_s.arg(days);
    // A fixed English locale keeps month names independent of the system language.
    return QLocale(QLocale::English).toString(when->toLocalTime().date(), u"MMM d, yyyy"_s);
}

QCoro::Task<> OpenRepositoryViewModel::removeRecent(int index)
{
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= m_recent.size())
        co_return;
    const auto alive = m_guard.token();
    // Copied before the await because the list can change meanwhile. Removal then goes by id,
    // since the index may have shifted.
    const RecentRepository entry = m_recent[index];
    const bool removed = co_await m_removeRecent(entry);
    if (!alive || !removed)
        co_return;
    m_recent.removeIf([&](const RecentRepository &r) { return r.id == entry.id; });
    Q_EMIT changed();
}

OpenRepositoryResult OpenRepositoryViewModel::chooseRecent(int index) const
{
    OpenRepositoryResult r;
    r.recent = m_recent.value(index);
    return r;
}

OpenRepositoryResult OpenRepositoryViewModel::chooseRepository(Platform p, int index) const
{
    OpenRepositoryResult r;
    // The index refers to the filtered list, matching the indexes rows() hands out.
    r.repository = listedRepositories(p).value(index);
    r.account = source(p).account;
    return r;
}

} // namespace kelvadon
