/*
 * Signs in to GitHub with the OAuth web flow. A browser authorization through WebAuthFlow returns
 * a code to the kelvadon scheme, the code is exchanged for tokens, and the access token fetches
 * the user's login and avatar. jsonObject turns each HTTP answer into an object or a reason and is
 * shared by the exchange, the user lookup and the refresh. Sign-in raises AuthenticationError on
 * failure, while verification and refresh log the problem and answer false or none.
 */
#include "githubauthservice.h"

#include "authlog.h"

#include <QJsonDocument>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Defines the category declared in authlog.h, showing info messages and above by default.
Q_LOGGING_CATEGORY(lcAuth, "kelvadon.auth", QtInfoMsg)

namespace kelvadon {

namespace {

const QString kRedirectUri = u"kelvadon://callback"_s;

QUrl appendPath(QUrl base, const QString &path)
{
    QString p = base.path();
    if (p.endsWith(u'/'))
        p.chop(1);
    base.setPath(p + path);
    return base;
}

// The JSON object of an answer, or an explanation of why there is none.
std::optional<QJsonObject> jsonObject(const AuthHttpAnswer &answer, QString *whyNot)
{
    if (!answer.networkError.isEmpty()) {
        *whyNot = answer.networkError;
        return std::nullopt;
    }
    if (answer.status < 200 || answer.status >= 300) {
        *whyNot = u"HTTP %1"_s.arg(answer.status);
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        *whyNot = u"the answer is not a JSON object"_s;
        return std::nullopt;
    }
    return doc.object();
}

// A missing key or a non-text value gives none rather than an empty string.
std::optional<QString> optionalText(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

GithubAuthService::GithubAuthService(Config config, std::shared_ptr<WebAuthFlow> webAuth)
    : m_config(std::move(config))
    , m_webAuth(std::move(webAuth))
{
}

QUrl GithubAuthService::webEndpoint(const QString &path) const
{
    return appendPath(m_config.webUrl, path);
}

// Asks for the repo scope and passes the username as a login hint. The redirect here must match
// the one sent in the token exchange.
QUrl GithubAuthService::authorizeUrl(const QString &loginHint) const
{
    QUrl url = webEndpoint(u"/login/oauth/authorize"_s);
    QUrlQuery q;
    q.addQueryItem(u"client_id"_s, m_config.clientId);
    q.addQueryItem(u"redirect_uri"_s, QString::fromLatin1(QUrl::toPercentEncoding(kRedirectUri)));
    q.addQueryItem(u"scope"_s, u"repo"_s);
    q.addQueryItem(u"login"_s, QString::fromLatin1(QUrl::toPercentEncoding(loginHint)));
    url.setQuery(q);
    return url;
}

QCoro::Task<std::optional<Account>> GithubAuthService::authenticateAccount(Account account)
{
    // Missing client configuration is raised before any browser authorization starts.
    if (m_config.clientId.isEmpty() || m_config.clientSecret.isEmpty())
        throw AuthenticationError(u"GitHub sign-in is not configured (set KELVADON_GITHUB_CLIENT_ID and "
                                  "KELVADON_GITHUB_CLIENT_SECRET)."_s);

    const QUrl callback = co_await m_webAuth->authenticate(authorizeUrl(account.username), u"kelvadon"_s);
    const QString code = QUrlQuery(callback).queryItemValue(u"code"_s, QUrl::FullyDecoded);
    // A callback without a code query item is a failure.
    if (code.isEmpty())
        throw AuthenticationError(u"Authorization failed: no code returned"_s);

    QNetworkRequest request(webEndpoint(u"/login/oauth/access_token"_s));
    request.setRawHeader("Accept", "application/json");
    const QJsonObject body{{u"client_id"_s, m_config.clientId},
                           {u"client_secret"_s, m_config.clientSecret},
                           {u"code"_s, code},
                           {u"redirect_uri"_s, kRedirectUri}};
    const AuthHttpAnswer answer = co_await m_http.postJson(request, body);

    QString whyNot;
    const auto tokens = jsonObject(answer, &whyNot);
    if (!tokens)
        throw AuthenticationError(u"Token exchange failed: "_s + whyNot);
    // A 2xx answer may still carry an error field, so it is checked separately. Its description is
    // preferred, and the error code itself is used when the description is empty.
    if (tokens->contains(u"error"_s)) {
        const QString description = tokens->value(u"error_description"_s).toString();
        throw AuthenticationError(u"Token exchange failed: "_s
                                  + (description.isEmpty() ? tokens->value(u"error"_s).toString() : description));
    }
    const QString accessToken = tokens->value(u"access_token"_s).toString();
    if (accessToken.isEmpty())
        throw AuthenticationError(u"Token exchange failed: the answer has no access token"_s);

    // fetchUserInfo does not raise on HTTP failure but returns an empty UserInfo, so a failed
    // lookup still signs in with an empty username.
    const UserInfo user = co_await fetchUserInfo(accessToken);
    Account signedIn;
    signedIn.platform = Platform::github;
    signedIn.authentication = Authentication::oauth2;
    signedIn.username = user.login.value_or(QString());
    signedIn.token = accessToken;
    // The refresh token is kept only when the answer holds it as text.
    signedIn.refreshToken = optionalText(*tokens, u"refresh_token"_s);
    signedIn.avatarUrl = user.avatarUrl;
    co_return signedIn;
}

QCoro::Task<GithubAuthService::UserInfo> GithubAuthService::fetchUserInfo(QString token)
{
    // Sends a Bearer token to the API host, not the web host used for authorization.
    QNetworkRequest request(appendPath(m_config.apiUrl, u"/user"_s));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/vnd.github.v3+json");
    const AuthHttpAnswer answer = co_await m_http.get(request);
    QString whyNot;
    const auto user = jsonObject(answer, &whyNot);
    if (!user) {
        qCWarning(lcAuth).noquote() << u"Failed to fetch user info: "_s + whyNot;
        // Failures are logged and give an empty UserInfo, which callers read as no login.
        co_return UserInfo{};
    }
    co_return UserInfo{optionalText(*user, u"login"_s), optionalText(*user, u"avatar_url"_s)};
}

QCoro::Task<bool> GithubAuthService::verifyAccount(Account account)
{
    try {
        const UserInfo user = co_await fetchUserInfo(account.token);
        co_return user.login.has_value();
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to verify account: "_s + QString::fromUtf8(e.what());
        co_return false;
    }
}

QCoro::Task<std::optional<Account>> GithubAuthService::refreshToken(Account account)
{
    // Without a stored refresh token, no request is made.
    if (!account.refreshToken || account.refreshToken->isEmpty())
        co_return std::nullopt;

    QNetworkRequest request(webEndpoint(u"/login/oauth/access_token"_s));
    request.setRawHeader("Accept", "application/json");
    const QJsonObject body{{u"client_id"_s, m_config.clientId},
                           {u"client_secret"_s, m_config.clientSecret},
                           {u"grant_type"_s, u"refresh_token"_s},
                           {u"refresh_token"_s, *account.refreshToken}};
    const AuthHttpAnswer answer = co_await m_http.postJson(request, body);
    QString whyNot;
    const auto tokens = jsonObject(answer, &whyNot);
    if (!tokens) {
        qCWarning(lcAuth).noquote() << u"Failed to refresh token: "_s + whyNot;
        co_return std::nullopt;
    }
    // An error field in the answer gives none without a log line, unlike the other failures.
    if (tokens->contains(u"error"_s))
        co_return std::nullopt;
    const QString accessToken = tokens->value(u"access_token"_s).toString();
    if (accessToken.isEmpty()) {
        qCWarning(lcAuth).noquote() << u"Failed to refresh token: the answer has no access token"_s;
        co_return std::nullopt;
    }
    // Copies the account so every other field stays as it was; only the tokens change.
    Account refreshed = account;
    refreshed.token = accessToken;
    // GitHub does not always rotate the refresh token; keep ours then.
    if (const auto rotated = optionalText(*tokens, u"refresh_token"_s))
        refreshed.refreshToken = rotated;
    co_return refreshed;
}

} // namespace kelvadon
