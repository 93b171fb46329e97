/*
 * Declares the GitHub client that GitApiService uses for repositories whose platform is github.
 * Its public methods are the PlatformApiService overrides. Two private helpers carry every
 * request, _get for reads and _write for comment changes, and both send through the single
 * HostingHttp member.
 */
#pragma once

#include "hosting/hostinghttp.h"
#include "hosting/platformapiservice.h"

#include <QUrl>

namespace kelvadon {

// GitHub REST API (version 2022-11-28). Only first pages are read where the
// screens need no more (30 items; branches 100).
class GithubApiService final : public PlatformApiService {
public:
    // apiRoot comes from the hosting settings through GitApiService and is moved into the HTTP
    // member.
    explicit GithubApiService(QUrl apiRoot);

    // page and perPage are ignored, and the repositories come back sorted by last update.
    QCoro::Task<QList<Repository>> getUserRepositories(OptionalAccount account, int page, int perPage) override;
    QCoro::Task<QStringList> getBranches(OptionalAccount account, QString owner, QString repo) override;
    QCoro::Task<QList<Commit>> getRepositoryCommits(OptionalAccount account, QString owner, QString repo, int page,
                                                    int perPage, std::optional<QString> sha) override;
    // state is ignored, and "all" is always requested.
    QCoro::Task<QList<PullRequest>> getRepositoryPullRequests(OptionalAccount account, QString owner, QString repo,
                                                              int page, int perPage, QString state) override;
    QCoro::Task<Commit> getCommit(OptionalAccount account, QString owner, QString repo, QString sha) override;
    QCoro::Task<QList<CommitFile>> getCommitFiles(OptionalAccount account, QString owner, QString repo,
                                                  QString sha) override;
    QCoro::Task<QList<Comment>> getCommitComments(OptionalAccount account, QString owner, QString repo,
                                                  QString sha) override;
    QCoro::Task<Comment> createCommitComment(OptionalAccount account, QString owner, QString repo, QString sha,
                                             QString body) override;
    // newLine and oldLine are ignored; the comment is placed by path and by patchPosition minus
    // one.
    QCoro::Task<Comment> createInlineCommitComment(OptionalAccount account, QString owner, QString repo, QString sha,
                                                   QString body, std::optional<int> newLine,
                                                   std::optional<int> oldLine, QString path,
                                                   int patchPosition) override;
    // sha is ignored, because comments are deleted by id under the repository.
    QCoro::Task<> deleteCommitComment(OptionalAccount account, QString owner, QString repo, QString sha,
                                      qint64 commentId) override;
    // For this and the next two pull-request reads, page and perPage are ignored.
    QCoro::Task<QList<Commit>> getPullRequestCommits(OptionalAccount account, QString owner, QString repo,
                                                     int number, int page, int perPage) override;
    QCoro::Task<QList<CommitFile>> getPullRequestFiles(OptionalAccount account, QString owner, QString repo,
                                                       int number, int page, int perPage) override;
    QCoro::Task<QList<Comment>> getPullRequestComments(OptionalAccount account, QString owner, QString repo,
                                                       int number, int page, int perPage) override;
    // Answers an empty optional for directories, for non-string content and for std::exception
    // failures other than ApiAuthException, which still propagates.
    QCoro::Task<std::optional<QString>> getFileContent(OptionalAccount account, QString owner, QString repo,
                                                       QString path, QString ref) override;

private:
    // The query defaults to empty, for endpoints that take no paging.
    QCoro::Task<QJsonDocument> _get(OptionalAccount account, QString path, QUrlQuery query = QUrlQuery());
    // Throws HostingError before sending anything when no account is given.
    QCoro::Task<QJsonDocument> _write(OptionalAccount account, QByteArray method, QString path, QJsonObject body);

    // Built with the GitHub Accept and API-version headers.
    HostingHttp m_http;
};

} // namespace kelvadon
