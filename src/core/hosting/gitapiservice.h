/*
 * Declares the single entry point to the hosting clients, which owns one GitHub client and one
 * Bitbucket client and chooses between them on each call. Every operation except getRepositories
 * takes a whole Repository instead of owner and repo strings. Every operation returns a QCoro task
 * that the caller must co_await to get either the result or the client's error.
 */
#pragma once

#include "hosting/bitbucket/bitbucketapiservice.h"
#include "hosting/github/githubapiservice.h"
#include "hosting/platformapiservice.h"
#include "settings/hostingsettings.h"

#include <utility>

namespace kelvadon {

// The one way screens and services reach a hosting service: splits the
// repository's full name and forwards to the client of its platform. It
// catches nothing; the clients' errors reach the caller.
class GitApiService {
public:
    // Only the two API roots are read from the settings.
    explicit GitApiService(const HostingSettings &settings);

    // owner and repo of "owner/repo"; any other number of pieces throws
    // HostingError "Invalid repository fullName format: <fullName>".
    static std::pair<QString, QString> _getRepositoryParts(const Repository &repository);

    // Takes a required Account rather than OptionalAccount, because the platform is read from the
    // account.
    QCoro::Task<QList<Repository>> getRepositories(Account account);
    QCoro::Task<QStringList> getBranches(OptionalAccount account, Repository repository);
    QCoro::Task<QList<Commit>> getCommits(OptionalAccount account, Repository repository, int page = 1,
                                          int perPage = 30, std::optional<QString> sha = std::nullopt);
    // perPage comes first and has no default, and page comes second, which is the reverse of the
    // client interface.
    QCoro::Task<QList<PullRequest>> getPullRequests(OptionalAccount account, Repository repository, int perPage,
                                                    int page = 1);
    QCoro::Task<Commit> getCommit(OptionalAccount account, Repository repository, QString sha);
    QCoro::Task<QList<CommitFile>> getCommitFiles(OptionalAccount account, Repository repository, QString sha);
    QCoro::Task<QList<Comment>> getCommitComments(OptionalAccount account, Repository repository, QString sha);
    QCoro::Task<Comment> createCommitComment(OptionalAccount account, Repository repository, QString sha,
                                             QString body);
    QCoro::Task<Comment> createInlineCommitComment(OptionalAccount account, Repository repository, QString sha,
                                                   QString body, std::optional<int> newLine,
                                                   std::optional<int> oldLine, QString path, int patchPosition);
    // sha is forwarded, but the GitHub client deletes by commentId alone.
    QCoro::Task<> deleteCommitComment(OptionalAccount account, Repository repository, QString sha, qint64 commentId);
    QCoro::Task<QList<Commit>> getPullRequestCommits(OptionalAccount account, Repository repository, int number);
    QCoro::Task<QList<CommitFile>> getPullRequestFiles(OptionalAccount account, Repository repository, int number);
    QCoro::Task<QList<Comment>> getPullRequestComments(OptionalAccount account, Repository repository, int number);
    QCoro::Task<std::optional<QString>> getFileContent(OptionalAccount account, Repository repository, QString path,
                                                       QString ref);

private:
    // Returns a reference to one of the two members below, so it must not be kept after the
    // service is destroyed.
    PlatformApiService &_client(Platform platform);

    // Declared before m_bitbucket, so it is constructed first and destroyed last.
    GithubApiService m_github;
    BitbucketApiService m_bitbucket;
};

} // namespace kelvadon
