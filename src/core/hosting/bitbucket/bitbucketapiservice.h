/*
 * Declares the Bitbucket client that GitApiService uses for every repository whose platform is not
 * github. It implements the PlatformApiService operations over owner and repo names. All HTTP
 * traffic goes through one HostingHttp member built from the API root given at construction.
 * Private helpers cover JSON reads, raw byte reads, writes and diffstat file lists, and the static
 * diff splitter and authorization builder can be called without an instance.
 */
#pragma once

#include "diff/diffsplit.h"
#include "hosting/hostinghttp.h"
#include "hosting/platformapiservice.h"

#include <QUrl>

namespace kelvadon {

// Bitbucket Cloud REST API 2.0. Its diffstats carry no patches, so the file
// operations also read the whole diff as text and cut it per file.
class BitbucketApiService final : public PlatformApiService {
public:
    explicit BitbucketApiService(QUrl apiRoot);

    // page and perPage belong to the shared interface; GitApiService always passes page 1 and
    // perPage 30 here.
    QCoro::Task<QList<Repository>> getUserRepositories(OptionalAccount account, int page, int perPage) override;
    QCoro::Task<QStringList> getBranches(OptionalAccount account, QString owner, QString repo) override;
    // sha is passed through unchanged from GitApiService::getCommits, where it defaults to
    // nullopt.
    QCoro::Task<QList<Commit>> getRepositoryCommits(OptionalAccount account, QString owner, QString repo, int page,
                                                    int perPage, std::optional<QString> sha) override;
    // GitApiService always passes "all" as the state.
    QCoro::Task<QList<PullRequest>> getRepositoryPullRequests(OptionalAccount account, QString owner, QString repo,
                                                              int page, int perPage, QString state) override;
    QCoro::Task<Commit> getCommit(OptionalAccount account, QString owner, QString repo, QString sha) override;
    QCoro::Task<QList<CommitFile>> getCommitFiles(OptionalAccount account, QString owner, QString repo,
                                                  QString sha) override;
    QCoro::Task<QList<Comment>> getCommitComments(OptionalAccount account, QString owner, QString repo,
                                                  QString sha) override;
    QCoro::Task<Comment> createCommitComment(OptionalAccount account, QString owner, QString repo, QString sha,
                                             QString body) override;
    // The GitHub counterpart ignores newLine and oldLine and sends only patchPosition minus one,
    // but this interface still carries all three.
    QCoro::Task<Comment> createInlineCommitComment(OptionalAccount account, QString owner, QString repo, QString sha,
                                                   QString body, std::optional<int> newLine,
                                                   std::optional<int> oldLine, QString path,
                                                   int patchPosition) override;
    QCoro::Task<> deleteCommitComment(OptionalAccount account, QString owner, QString repo, QString sha,
                                      qint64 commentId) override;
    // For this and the next two pull-request reads, GitApiService always passes page 1 and perPage
    // 30.
    QCoro::Task<QList<Commit>> getPullRequestCommits(OptionalAccount account, QString owner, QString repo,
                                                     int number, int page, int perPage) override;
    QCoro::Task<QList<CommitFile>> getPullRequestFiles(OptionalAccount account, QString owner, QString repo,
                                                       int number, int page, int perPage) override;
    QCoro::Task<QList<Comment>> getPullRequestComments(OptionalAccount account, QString owner, QString repo,
                                                       int number, int page, int perPage) override;
    // The result is optional: the GitHub counterpart answers nullopt for directories and for
    // std::exception failures other than ApiAuthException.
    QCoro::Task<std::optional<QString>> getFileContent(OptionalAccount account, QString owner, QString repo,
                                                       QString path, QString ref) override;

    // One patch per file path of a whole diff (see splitUnifiedDiff).
    static SplitDiff _parseDiffToPatches(const QString &diff) { return splitUnifiedDiff(diff); }
    // "Basic base64(email:token)" for basic accounts, else "Bearer token".
    static QByteArray authorizationFor(const Account &account);

private:
    QCoro::Task<QJsonDocument> _get(OptionalAccount account, QString path, QUrlQuery query);
    QCoro::Task<QByteArray> _getRaw(OptionalAccount account, QString path);
    QCoro::Task<QJsonDocument> _write(OptionalAccount account, QByteArray method, QString path, QJsonObject body);
    QCoro::Task<QList<CommitFile>> _diffstat(OptionalAccount account, QString path, QUrlQuery query);

    HostingHttp m_http;
};

} // namespace kelvadon
