#pragma once

#include "addrepositoryviewmodel.h"
#include "model/repository.h"
#include "util/lifeguard.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <functional>

namespace kelvadon {

struct OpenRepositoryResult {
    // Exactly one of the first three is set.
    std::optional<RecentRepository> recent;
    std::optional<AddRepositoryResult> addResult;
    std::optional<Repository> repository;
    std::optional<Account> account; // the account that listed `repository`
};

// The open-repository dialog: the recent list and the repositories of the
// first GitHub and the first Bitbucket account, fetched side by side.
// changed() follows every change of the rows.
class OpenRepositoryViewModel : public QObject {
    Q_OBJECT
public:
    using FetchRepositories = std::function<QCoro::Task<QList<Repository>>(Account)>;
    using RemoveRecent = std::function<QCoro::Task<bool>(RecentRepository)>;

    struct Row {
        enum class Kind { heading, recent, repository, loading } kind = Kind::heading;
        QString title;    // heading text, display name or repository name
        QString subtitle; // last-opened text or owner
        Platform platform = Platform::github;
        int index = -1;   // into recents() or the platform's repositories
    };

    OpenRepositoryViewModel(QList<Account> accounts, QList<RecentRepository> recent, FetchRepositories fetch,
                            RemoveRecent removeRecent, QObject *parent = nullptr);

    // Starts both fetches; a fetch that fails lists nothing.
    void start();

    const QList<RecentRepository> &recents() const { return m_recent; }
    const std::optional<Account> &githubAccount() const { return m_github.account; }
    const std::optional<Account> &bitbucketAccount() const { return m_bitbucket.account; }
    bool isLoading(Platform p) const { return source(p).loading; }
    // The fetched repositories not already in the recent list.
    QList<Repository> listedRepositories(Platform p) const;
    QList<Row> rows() const;

    // "Today", "Yesterday", "n days ago", else "Mar 5, 2024"; "" for none.
    static QString formatDate(const std::optional<QDateTime> &when, const QDateTime &now = QDateTime::currentDateTime());

    // Waits for the backend; the entry leaves the list only on success.
    QCoro::Task<> removeRecent(int index);
    OpenRepositoryResult chooseRecent(int index) const;
    OpenRepositoryResult chooseRepository(Platform p, int index) const;

Q_SIGNALS:
    void changed();

private:
    struct Source {
        std::optional<Account> account;
        std::optional<QList<Repository>> repositories;
        bool loading = false;
    };
    const Source &source(Platform p) const { return p == Platform::github ? m_github : m_bitbucket; }
    Source &source(Platform p) { return p == Platform::github ? m_github : m_bitbucket; }
    QCoro::Task<> _fetch(Platform p);

    QList<RecentRepository> m_recent;
    FetchRepositories m_fetch;
    RemoveRecent m_removeRecent;
    Source m_github;
    Source m_bitbucket;
    LifeGuard m_guard;
};

} // namespace kelvadon
