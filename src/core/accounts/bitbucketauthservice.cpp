/*
 * Signs in Bitbucket accounts by calling the API's /user endpoint with Basic credentials built
 * from the account's e-mail and token, then checking the granted scopes against a required list.
 * fetchUserInfo raises on any failure. authenticateAccount and verifyAccount catch those errors,
 * log them and answer none or false. Refresh always answers none.
 */
#include "bitbucketauthservice.h"

#include "accounts/authhttp.h"
#include "authlog.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace kelvadon {

const QStringList BitbucketAuthService::kRequiredScopes{
    u"read:repository:bitbucket"_s, u"write:repository:bitbucket"_s, u"read:user:bitbucket"_s,
    u"read:pullrequest:bitbucket"_s, u"write:pullrequest:bitbucket"_s};

BitbucketAuthService::BitbucketAuthService(QUrl apiUrl) : m_apiUrl(std::move(apiUrl)) {}

// Compares case-insensitively by lowering each granted piece; the required names are already lower
// case. For "read:repository:bitbucket, READ:USER:BITBUCKET" the other three come back missing. An
// absent or blank header reports nothing missing.
QStringList BitbucketAuthService::missingScopes(const std::optional<QString> &scopes)
{
    if (!scopes || scopes->trimmed().isEmpty())
        return {};
    QStringList granted;
    for (const QString &piece : scopes->split(u','))
        granted.append(piece.trimmed().toLower());
    QStringList missing;
    for (const QString &required : kRequiredScopes)
        if (!granted.contains(required))
            missing.append(required);
    return missing;
}

QCoro::Task<BitbucketAuthService::UserInfo> BitbucketAuthService::fetchUserInfo(QString email, QString token)
{
    // Joins without doubling the slash, so an API path of "/2.0/" or "/2.0" both become
    // "/2.0/user".
    QUrl url = m_apiUrl;
    QString path = url.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/user"_s);
    QNetworkRequest request(url);
    // Basic credentials are the base64 of "email:token" in UTF-8.
    request.setRawHeader("Authorization", "Basic " + (email + u':' + token).toUtf8().toBase64());

    // A client of its own that declines challenges: a refused token must
    // come back as 401, not be retried with other credentials.
    AuthHttp http(/*declineChallenges=*/true);
    const AuthHttpAnswer answer = co_await http.get(request);
    // Status 0 means no answer at all, and any other non-2xx status is a refusal. A 2xx that still
    // carries a network error had its body cut short. This order keeps the three cases apart.
    if (!answer.networkError.isEmpty() && answer.status == 0)
        throw AuthenticationError(u"Bitbucket cannot be reached: "_s + answer.networkError);
    if (answer.status < 200 || answer.status >= 300)
        throw AuthenticationError(u"Bitbucket refused the request (HTTP %1)"_s.arg(answer.status));
    if (!answer.networkError.isEmpty())
        throw AuthenticationError(u"Bitbucket's answer was cut short: "_s + answer.networkError);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw AuthenticationError(u"Bitbucket's answer is not a JSON object"_s);

    const QJsonObject user = doc.object();
    UserInfo info;
    // The login is the first non-empty text of username, then nickname. If neither has one, there
    // is no login.
    for (const auto key : {"username", "nickname"}) {
        const QJsonValue v = user.value(QLatin1String(key));
        if (v.isString() && !v.toString().isEmpty()) {
            info.login = v.toString();
            break;
        }
    }
    const QJsonValue avatar = user.value(u"links"_s).toObject().value(u"avatar"_s).toObject().value(u"href"_s);
    if (avatar.isString())
        info.avatarUrl = avatar.toString();
    // Checking presence first keeps an absent header as none, while a present but empty one
    // becomes an empty string. Both report no missing scopes.
    if (answer.headerPresent("x-oauth-scopes"))
        info.scopes = QString::fromUtf8(answer.header("x-oauth-scopes"));
    co_return info;
}

QCoro::Task<std::optional<Account>> BitbucketAuthService::authenticateAccount(Account account)
{
    try {
        const UserInfo user = co_await fetchUserInfo(account.email, account.token);
        // No login, or any missing scope, refuses the sign-in. The result keeps the input
        // account's fields and sets username and avatar.
        if (!user.login)
            co_return std::nullopt;
        const QStringList missing = missingScopes(user.scopes);
        if (!missing.isEmpty()) {
            qCWarning(lcAuth).noquote() << u"API token missing required scopes: "_s + missing.join(u", "_s);
            co_return std::nullopt;
        }
        Account signedIn = account;
        signedIn.username = *user.login;
        signedIn.avatarUrl = user.avatarUrl;
        co_return signedIn;
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to authenticate account: "_s + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
}

QCoro::Task<bool> BitbucketAuthService::verifyAccount(Account account)
{
    try {
        const UserInfo user = co_await fetchUserInfo(account.email, account.token);
        co_return user.login.has_value();
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to verify account: "_s + QString::fromUtf8(e.what());
        co_return false;
    }
}

QCoro::Task<std::optional<Account>> BitbucketAuthService::refreshToken(Account)
{
    co_return std::nullopt;
}

} // namespace kelvadon
