/*
 * Builds a signed-in user and the services HomeViewModel takes. start() opens a keyring under a
 * new random service name and puts ParseService over it. It then signs a unique address up and in,
 * and points GitAuthService at HostingStandin's addresses and AnalyticsService at the owned
 * AnalyticsStandIn. makeViewModel and addRecent dereference the pointers that start() fills, so
 * start() must have returned true first.
 */
#pragma once

// A freshly signed-up user with the services the home shell uses, on the
// live backend, the hosting stand-in and a throwaway keyring.
#include "accounts/gitauthservice.h"
#include "accounts/webauthflow.h"
#include "analyticsstandin.h"
#include "backend/parseservice.h"
#include "homeviewmodel.h"
#include "hostingstandin.h"
#include "recordingnavigation.h"
#include "services/analyticsservice.h"
#include "services/ipaddressservice.h"
#include "sessionhooks.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"

#include <QUuid>

namespace kelvadon::test {

// These tests never sign in through the web.
class NoWebAuth final : public WebAuthFlow {
public:
    // Throws on every call, so any path that reaches web sign-in fails at once; the co_return is
    // what makes the function a coroutine.
    QCoro::Task<QUrl> authenticate(QUrl, QString) override
    {
        throw WebAuthError(QStringLiteral("web sign-in is not part of this test"));
        co_return QUrl();
    }
};

struct HomeFixture {
    std::unique_ptr<AnalyticsStandIn> analyticsStandIn = std::make_unique<AnalyticsStandIn>();
    std::unique_ptr<SecureStorageService> storage;
    std::unique_ptr<ParseService> parse;
    std::unique_ptr<GitAuthService> auth;
    std::unique_ptr<IpAddressService> ip;
    std::unique_ptr<AnalyticsService> analytics;
    // makeViewModel passes these by reference, along with the services, so the fixture must
    // outlive any view model it makes.
    RecordingNavigation navigation;
    SessionHooks hooks;

    // Signs a new user up and in; false when the backend refused.
    bool start(const parse::ParseConfig &config, const HostingStandin &standin, const QString &tag)
    {
        storage = std::make_unique<SecureStorageService>(
            createKeychainBackend(QStringLiteral("KelvadonHomeTests-") + QUuid::createUuid().toString(QUuid::Id128)));
        parse = std::make_unique<ParseService>(*storage, config);
        await(parse->initialize());
        const QString email = TestBackend::uniqueEmail(tag);
        // The sign-up result is not checked; the login that follows decides whether start
        // succeeds.
        await(parse->signUp(email, TestBackend::password(), QStringLiteral("Home Tester")));
        if (!await(parse->login(email, TestBackend::password())))
            return false;
        // Web sign-in is handled by NoWebAuth, so only the hosting addresses from standin are
        // reachable.
        auth = std::make_unique<GitAuthService>(
            GithubAuthService::Config{standin.githubWeb(), standin.githubApi(), QStringLiteral("Iv1.standin0000000001"),
                                      QStringLiteral("0123456789abcdef0123456789abcdef01234567")},
            std::make_shared<NoWebAuth>(), standin.bitbucketApi());
        AnalyticsSettings settings;
        settings.projectToken = QStringLiteral("0123456789abcdef0123456789abcdef");
        settings.trackUrl = analyticsStandIn->trackUrl();
        settings.engageUrl = analyticsStandIn->engageUrl();
        settings.ipEchoUrl = analyticsStandIn->ipUrl();
        ip = std::make_unique<IpAddressService>(settings.ipEchoUrl);
        analytics = std::make_unique<AnalyticsService>(*ip, *storage, settings);
        // A one-hour flush interval keeps timed flushes out of a short test.
        analytics->setFlushInterval(std::chrono::hours(1));
        await(analytics->initialize());
        return true;
    }

    HomeViewModel *makeViewModel()
    {
        // Returns a new object that the fixture does not keep, so the caller is responsible for
        // deleting or parenting it.
        return new HomeViewModel(*parse, *storage, *auth, *analytics, navigation, hooks);
    }

    // A repository link of this user, already on the recent list.
    std::optional<ParseUserRepository> addRecent(const QString &url, const QString &accountName,
                                                 const QString &displayName = QStringLiteral("Repo"))
    {
        // Gives an empty optional if adding or opening fails, so a returned link is always one
        // that was marked opened.
        auto link = await(parse->addRepository(accountName, displayName, url));
        if (!link || !await(parse->updateLastOpenedAt(*link)))
            return std::nullopt;
        return link;
    }

    static QString freshUrl(const QString &host = QStringLiteral("github.com"))
    {
        return QStringLiteral("https://") + host + QStringLiteral("/kelvadon-test/")
               + QUuid::createUuid().toString(QUuid::Id128);
    }

    static QString githubToken(const QString &login, int n = 1)
    {
        // The token is "gho_", then the login's UTF-8 bytes in URL-safe Base64 without padding,
        // then an underscore and n. Different n give distinct tokens for the same login.
        return QStringLiteral("gho_") + QString::fromLatin1(login.toUtf8().toBase64(QByteArray::Base64UrlEncoding
                                                                                     | QByteArray::OmitTrailingEquals))
               + u'_' + QString::number(n);
    }
};

} // namespace kelvadon::test
