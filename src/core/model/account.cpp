/*
 * Converts account kinds to and from their stored text and turns accounts into and out of the
 * stored JSON form. The text forms carry a "Platform." or "Authentication." prefix, and the
 * readers fall back on unknown text, so an account with odd values still loads. fromJson rejects
 * an account only when its username or token is missing.
 */
#include "model/account.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace kelvadon {

QString platformName(Platform p)
{
    // Any value other than github maps to "bitbucket".
    return p == Platform::github ? u"github"_s : u"bitbucket"_s;
}

QString platformText(Platform p)
{
    return u"Platform."_s + platformName(p);
}

// Only the full prefixed text matches, so a bare "github" gives the fallback.
Platform platformFromText(const QString &text, Platform fallback)
{
    if (text == "Platform.github"_L1)
        return Platform::github;
    if (text == "Platform.bitbucket"_L1)
        return Platform::bitbucket;
    return fallback;
}

QString authenticationText(Authentication a)
{
    return a == Authentication::basic ? u"Authentication.basic"_s : u"Authentication.oauth2"_s;
}

Authentication authenticationFromText(const QString &text)
{
    // Any text other than exactly "Authentication.basic", including "", gives oauth2.
    return text == "Authentication.basic"_L1 ? Authentication::basic : Authentication::oauth2;
}

QString Account::getAccountName(const AccountHosts &hosts) const
{
    return username + u'@' + hosts.hostFor(platform);
}

Account Account::createGithubAccount(const QString &username)
{
    Account a;
    a.platform = Platform::github;
    a.authentication = Authentication::oauth2;
    a.username = username;
    return a;
}

// The username stays empty here; nothing in this constructor fills it.
Account Account::createBitbucketAccount(const QString &token, const QString &email)
{
    Account a;
    a.platform = Platform::bitbucket;
    a.authentication = Authentication::basic;
    a.token = token;
    a.email = email;
    return a;
}

QJsonObject Account::toJson() const
{
    // A missing value is written as JSON null, so every key is always present in the stored form.
    auto optional = [](const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
    return QJsonObject{{u"platform"_s, platformText(platform)},
                       {u"authentication"_s, authenticationText(authentication)},
                       {u"username"_s, username},
                       {u"token"_s, token},
                       {u"refreshToken"_s, optional(refreshToken)},
                       {u"avatarUrl"_s, optional(avatarUrl)},
                       {u"email"_s, email}};
}

std::optional<Account> Account::fromJson(const QJsonObject &json, QString *whyNot)
{
    // Only these two keys are checked. A missing platform or authentication falls back through the
    // text readers, and a missing email becomes "" because toString() on an absent value gives "".
    for (const QString &key : {u"username"_s, u"token"_s}) {
        if (!json.value(key).isString()) {
            if (whyNot)
                *whyNot = u"a stored account has no text \"%1\""_s.arg(key);
            return std::nullopt;
        }
    }
    auto optional = [&json](const QString &key) {
        const QJsonValue v = json.value(key);
        // Null (as toJson writes it) or any value that is not a string gives none, so an account
        // survives a round trip.
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    Account a;
    a.platform = platformFromText(json.value(u"platform"_s).toString());
    a.authentication = authenticationFromText(json.value(u"authentication"_s).toString());
    a.username = json.value(u"username"_s).toString();
    a.token = json.value(u"token"_s).toString();
    a.refreshToken = optional(u"refreshToken"_s);
    a.avatarUrl = optional(u"avatarUrl"_s);
    a.email = json.value(u"email"_s).toString();
    return a;
}

} // namespace kelvadon
