#pragma once

#include "model/platform.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvadon {

// Credential kind of a hosting account.
enum class Authentication {
    basic,  // e-mail and API token as HTTP Basic credentials (Bitbucket)
    oauth2, // bearer access token from OAuth (GitHub)
};

QString authenticationText(Authentication a); // "Authentication.basic" / "Authentication.oauth2"
Authentication authenticationFromText(const QString &text); // unknown text gives oauth2

// Web host names that form account names. They are part of every stored
// account name (and of backend records that remember which account opened
// a repository), so they must stay stable; settings may override them for
// self-hosted services.
struct AccountHosts {
    QString github = QStringLiteral("github.com");
    QString bitbucket = QStringLiteral("bitbucket.org");
    QString hostFor(Platform p) const { return p == Platform::github ? github : bitbucket; }
};

// A connected hosting account. `token` (and `refreshToken`) are secrets:
// they live only in the secure store and never reach a log, an error
// message or the screen.
struct Account {
    Platform platform = Platform::github;
    Authentication authentication = Authentication::oauth2;
    QString username;                   // hosting login; "" until signed in
    QString token;                      // OAuth access token or Bitbucket API token
    std::optional<QString> refreshToken; // GitHub only
    std::optional<QString> avatarUrl;
    QString email;                      // Bitbucket: the Atlassian account e-mail; "" for GitHub

    // username + "@" + the platform's web host: the account's identity.
    QString getAccountName(const AccountHosts &hosts = {}) const;

    static Account createGithubAccount(const QString &username);
    static Account createBitbucketAccount(const QString &token, const QString &email);

    // The stored form: exactly the keys "platform", "authentication",
    // "username", "token", "refreshToken" (null when none), "avatarUrl"
    // (null when none) and "email".
    QJsonObject toJson() const;
    // Fails (none, with a reason) when "username" or "token" is missing or
    // not text; a missing "email" gives "".
    static std::optional<Account> fromJson(const QJsonObject &json, QString *whyNot = nullptr);
};

} // namespace kelvadon
