/*
 * Routes each repository operation to the GitHub or the Bitbucket client by the repository's
 * platform. Before routing, it turns the "owner/repo" full name into the two pieces the clients
 * expect. Paging that callers do not choose is fixed here: the repository list and the three
 * pull-request reads always ask for page 1 with 30 items, and pull-request lists always ask for
 * state "all". Both clients are members that live as long as the service, so the reference _client
 * returns stays valid for the whole awaited call.
 */
#include "hosting/gitapiservice.h"

#include "hosting/hostingerrors.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

// Each client is built from its own API root in the settings; the settings object itself is not
// kept.
GitApiService::GitApiService(const HostingSettings &settings)
    : m_github(settings.githubApiUrl)
    , m_bitbucket(settings.bitbucketApiUrl)
{
}

std::pair<QString, QString> GitApiService::_getRepositoryParts(const Repository &repository)
{
    // Only the piece count is checked: "/repo" splits into an empty owner and "repo" and passes,
    // while "a/b/c" gives three pieces and throws.
    const QStringList parts = repository.fullName.split(u'/');
    // Status 0 is used because no request has been sent and no HTTP answer exists.
    if (parts.size() != 2)
        throw HostingError(0, u"Invalid repository fullName format: "_s + repository.fullName);
    return {parts.at(0), parts.at(1)};
}

PlatformApiService &GitApiService::_client(Platform platform)
{
    // Any platform other than github, not only bitbucket, falls through to the Bitbucket client.
    if (platform == Platform::github)
        return m_github;
    return m_bitbucket;
}

// Each operation splits the name before its first co_await, so a bad name
// fails without a request.

QCoro::Task<QList<Repository>> GitApiService::getRepositories(Account account)
{
    // The platform is copied out first because the account is moved into the call on the next
    // line.
    const Platform platform = account.platform;
    // There is no repository name to split here, and the paging is fixed at page 1 of 30; the
    // GitHub client ignores both numbers and uses its own first page.
    co_return co_await _client(platform).getUserRepositories(std::move(account), 1, 30);
}

QCoro::Task<QStringList> GitApiService::getBranches(OptionalAccount account, Repository repository)
{
    const auto parts = _getRepositoryParts(repository);
    co_return co_await _client(repository.platform).getBranches(std::move(account), parts.first, parts.second);
}

QCoro::Task<QList<Commit>> GitApiService::getCommits(OptionalAccount account, Repository repository, int page,
                                                     int perPage, std::optional<QString> sha)
{
    const auto parts = _getRepositoryParts(repository);
    co_return co_await _client(repository.platform)
        .getRepositoryCommits(std::move(account), parts.first, parts.second, page, perPage, std::move(sha));
}

QCoro::Task<QList<PullRequest>> GitApiService::getPullRequests(OptionalAccount account, Repository repository,
                                                               int perPage, int page)
{
    // This method takes perPage before page, while the client takes page before perPage; the call
    // below puts them back in the client's order, so changing either signature means checking both
    // sides.
    const auto parts = _getRepositoryParts(repository);
    // The state is fixed, so callers cannot filter open or closed pull requests; the GitHub client
    // also ignores it and sends "all" itself.
    const QString state = u"all"_s;
    co_return co_await _client(repository.platform)
        .getRepositoryPullRequests(std::move(account), parts.first, parts.second, page, perPage, state);
}

QCoro::Task<Commit> GitApiService::getCommit(OptionalAccount account, Repository repository, QString sha)
{
    const auto parts = _getRepositoryParts(repository);
    co_return co_await _client(repository.platform).getCommit(std::move(account), parts.first, parts.second, std::move(sha));
}

QCoro::Task<QList<CommitFile>> GitApiService::getCommitFiles(OptionalAccount account, Repository repository,
                                                             QString sha)
{
    const auto parts = _getRepositoryParts(repository);
    co_return co_await _client(repository.platform).getCommitFiles(std::move(account), parts.first, parts.second, std::move(sha));
}

QCoro::Task<QList<Comment>> GitApiService::getCommitComments(OptionalAccount account, Repository repository,
                                                             QString sha)
{
    const auto parts = _getRepositoryParts(repository);
    co_return co_await _client(repository.platform)
        .getCommitComments(std::move(account), parts.first, parts.second, std::move(sha));
}

QCoro::Task<Comment> GitApiService::createCommitComment(OptionalAccount account, Repository repository, QString sha,
                                                        QString body)
{
    const auto parts = _getRepositoryParts(repository);
    co_return co_await _client(repository.platform)
        .createCommitComment(std::move(account), parts.first, parts.second, std::move(sha), std::move(body));
}

QCoro::Task<Comment> GitApiService::createInlineCommitComment(OptionalAccount account, Repository repository,
                                                              QString sha, QString body, std::optional<int> newLine,
                                                              std::optional<int> oldLine, QString path,
                                                              int patchPosition)
{
    const auto parts = _getRepositoryParts(repository);
    co_return co_await _client(repository.platform)
        .createInlineCommitComment(std::move(account), parts.first, parts.second, std::move(sha), std::move(body), newLine, oldLine,
                                   std::move(path), patchPosition);
}

QCoro::Task<> GitApiService::deleteCommitComment(OptionalAccount account, Repository repository, QString sha,
                                                 qint64 commentId)
{
    const auto parts = _getRepositoryParts(repository);
    // Nothing is returned: the co_await only waits for the client and lets its exception reach the
    // caller.
    co_await _client(repository.platform)
        .deleteCommitComment(std::move(account), parts.first, parts.second, std::move(sha), commentId);
}

QCoro::Task<QList<Commit>> GitApiService::getPullRequestCommits(OptionalAccount account, Repository repository,
                                                                int number)
{
    const auto parts = _getRepositoryParts(repository);
    // Page 1 with 30 items is fixed for all three pull-request reads and matches the only page the
    // GitHub client requests.
    co_return co_await _client(repository.platform)
        .getPullRequestCommits(std::move(account), parts.first, parts.second, number, 1, 30);
}

QCoro::Task<QList<CommitFile>> GitApiService::getPullRequestFiles(OptionalAccount account, Repository repository,
                                                                  int number)
{
    const auto parts = _getRepositoryParts(repository);
    co_return co_await _client(repository.platform)
        .getPullRequestFiles(std::move(account), parts.first, parts.second, number, 1, 30);
}

QCoro::Task<QList<Comment>> GitApiService::getPullRequestComments(OptionalAccount account, Repository repository,
                                                                  int number)
{
    const auto parts = _getRepositoryParts(repository);
    co_return co_await _client(repository.platform)
        .getPullRequestComments(std::move(account), parts.first, parts.second, number, 1, 30);
}

QCoro::Task<std::optional<QString>> GitApiService::getFileContent(OptionalAccount account, Repository repository,
                                                                  QString path, QString ref)
{
    const auto parts = _getRepositoryParts(repository);
    // An empty optional from the client is passed through as is and is not turned into an error
    // here.
    co_return co_await _client(repository.platform)
        .getFileContent(std::move(account), parts.first, parts.second, std::move(path), std::move(ref));
}

} // namespace kelvadon
