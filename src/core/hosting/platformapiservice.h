#pragma once

#include "model/account.h"
#include "model/hostingrecords.h"
#include "model/repository.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace kelvadon {

using OptionalAccount = std::optional<Account>;

// One hosting service's REST client. `owner` and `repo` are the two halves
// of a repository's full name. Reads may be anonymous (no account); writes
// need one. Failures raise: ApiAuthException for anonymous refusals,
// HostingError for other HTTP and network failures, JsonTypeError for
// answers of the wrong shape.
class PlatformApiService {
public:
    virtual ~PlatformApiService() = default;

    virtual QCoro::Task<QList<Repository>> getUserRepositories(OptionalAccount account, int page, int perPage) = 0;
    virtual QCoro::Task<QStringList> getBranches(OptionalAccount account, QString owner, QString repo) = 0;
    virtual QCoro::Task<QList<Commit>> getRepositoryCommits(OptionalAccount account, QString owner, QString repo,
                                                            int page, int perPage, std::optional<QString> sha) = 0;
    virtual QCoro::Task<QList<PullRequest>> getRepositoryPullRequests(OptionalAccount account, QString owner,
                                                                      QString repo, int page, int perPage,
                                                                      QString state) = 0;
    virtual QCoro::Task<Commit> getCommit(OptionalAccount account, QString owner, QString repo, QString sha) = 0;
    virtual QCoro::Task<QList<CommitFile>> getCommitFiles(OptionalAccount account, QString owner, QString repo,
                                                          QString sha) = 0;
    virtual QCoro::Task<QList<Comment>> getCommitComments(OptionalAccount account, QString owner, QString repo,
                                                          QString sha) = 0;
    virtual QCoro::Task<Comment> createCommitComment(OptionalAccount account, QString owner, QString repo,
                                                     QString sha, QString body) = 0;
    // newLine: the commented line's new-file number unless it is a
    // deletion; oldLine: its old-file number for a deletion; patchPosition:
    // its DiffLine::patchPosition.
    virtual QCoro::Task<Comment> createInlineCommitComment(OptionalAccount account, QString owner, QString repo,
                                                           QString sha, QString body, std::optional<int> newLine,
                                                           std::optional<int> oldLine, QString path,
                                                           int patchPosition) = 0;
    virtual QCoro::Task<> deleteCommitComment(OptionalAccount account, QString owner, QString repo, QString sha,
                                              qint64 commentId) = 0;
    virtual QCoro::Task<QList<Commit>> getPullRequestCommits(OptionalAccount account, QString owner, QString repo,
                                                             int number, int page, int perPage) = 0;
    virtual QCoro::Task<QList<CommitFile>> getPullRequestFiles(OptionalAccount account, QString owner, QString repo,
                                                               int number, int page, int perPage) = 0;
    virtual QCoro::Task<QList<Comment>> getPullRequestComments(OptionalAccount account, QString owner, QString repo,
                                                               int number, int page, int perPage) = 0;
    // The file's text at `ref`; none when it cannot be had (a directory,
    // not UTF-8, a failure other than ApiAuthException).
    virtual QCoro::Task<std::optional<QString>> getFileContent(OptionalAccount account, QString owner, QString repo,
                                                               QString path, QString ref) = 0;
};

} // namespace kelvadon
