#pragma once

#include "model/repository.h"
#include "settings/hostingsettings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace kelvadon::test {

// The hosting stand-in that scripts/test starts
// (tests/support/hosting-standin). Its address comes in through
// KELVADON_HOSTING_URL; tests fail, never skip, without it.
class HostingStandin {
public:
    static std::optional<HostingStandin> fromEnvironment(QString *whyNot);

    QUrl githubApi() const { return QUrl(m_base + QStringLiteral("/github/api")); }
    QUrl bitbucketApi() const { return QUrl(m_base + QStringLiteral("/bitbucket/2.0")); }
    QUrl githubWeb() const { return QUrl(m_base + QStringLiteral("/github/web")); }
    // Both hosting clients pointed at the stand-in.
    HostingSettings hostingSettings() const
    {
        HostingSettings settings;
        settings.githubApiUrl = githubApi();
        settings.bitbucketApiUrl = bitbucketApi();
        return settings;
    }

    // Forgets scripted answers, recorded requests and written comments.
    void reset() const;
    // Scripts the next answer(s) to a path: {"path", "method"?, "status"?,
    // "headers"?, "body"?, "delayMs"?, "broken"?, "times"?}.
    void script(const QJsonObject &rule) const;
    // Requests received since the last reset: {method, path, query, headers, body}.
    QJsonArray requests() const;
    // The requests whose path starts with `pathPrefix` (after the service prefix).
    QList<QJsonObject> requestsTo(const QString &pathPrefix) const;
    // The requests with this method whose whole path contains `pathPart`.
    QList<QJsonObject> requestsMatching(const QString &method, const QString &pathPart) const;

private:
    explicit HostingStandin(QString base) : m_base(std::move(base)) {}
    QByteArray call(const QByteArray &method, const QString &path, const QByteArray &body = {}) const;
    QString m_base;
};

// A fixture repository as a listing gives it: platform, names, privacy
// and the service's own web address.
inline Repository standinRepository(Platform platform, const QString &fullName, bool isPrivate = false)
{
    Repository r;
    r.platform = platform;
    r.fullName = fullName;
    r.name = fullName.section(u'/', 1);
    r.isPrivate = isPrivate;
    r.htmlUrl = (platform == Platform::github ? QStringLiteral("https://github.com/")
                                              : QStringLiteral("https://bitbucket.org/")) + fullName;
    return r;
}

#define KELVADON_REQUIRE_HOSTING_STANDIN(var)                                                                          \
    QString whyNoStandin_;                                                                                             \
    const auto var##Opt_ = ::kelvadon::test::HostingStandin::fromEnvironment(&whyNoStandin_);                          \
    if (!var##Opt_)                                                                                                    \
        QFAIL(qPrintable(whyNoStandin_));                                                                              \
    const ::kelvadon::test::HostingStandin &var = *var##Opt_;

} // namespace kelvadon::test
