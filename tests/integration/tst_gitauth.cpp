// Sign-in, verification and refresh against the hosting stand-in's OAuth
// and "/user" endpoints.
#include "accounts/gitauthservice.h"
#include "hostingstandin.h"
#include "testbackend.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;

namespace {

// Plays the browser: loads the authorise page and follows it to the
// callback address. A page that does not redirect is a user who closed
// the window.
class RedirectFollowingFlow final : public WebAuthFlow {
public:
    // Records the URL, then fetches it with redirects turned off so the Location header comes back
    // as sent. A Location whose scheme differs from the callback scheme, including no Location at
    // all, counts as a closed window.
    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override
    {
        requested = url;
        QNetworkAccessManager nam;
        nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = nam.get(QNetworkRequest(url));
        co_await reply;
        reply->deleteLater();
        const QUrl location = QUrl(QString::fromUtf8(reply->rawHeader("Location")));
        if (location.scheme() != callbackScheme)
            throw WebAuthError(u"The sign-in window was closed."_s);
        co_return location;
    }
    // The last authorise URL asked for, read by githubSignInStoresWhatTheServiceGave.
    QUrl requested;
};

// Every message logged while alive, to prove no secret reaches the log.
struct LogCapture {
    // Static because the handler is a capture-less lambda, which can reach its state only through
    // statics; any two captures alive at once would share these.
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;
    LogCapture()
    {
        lines.clear();
        // Each message is stored with its category in front, then passed on to the previous
        // handler so the normal output still appears.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &ctx, const QString &msg) {
            lines.append(QString::fromLatin1(ctx.category ? ctx.category : "") + u' ' + msg);
            previous(type, ctx, msg);
        });
    }
    // Restores the handler that was in place when this capture was built.
    ~LogCapture() { qInstallMessageHandler(previous); }
    bool mentions(const QString &needle) const
    {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.contains(needle); });
    }
};

} // namespace

class TestGitAuth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void githubSignInStoresWhatTheServiceGave();
    void githubSignInFailures_data();
    void githubSignInFailures();
    void githubRefresh();
    void githubVerify();
    void bitbucketTokens_data();
    void bitbucketTokens();
    void bitbucketDeclinesTheChallenge();
    void noSecretReachesTheLog();

private:
    std::unique_ptr<GitAuthService> makeService()
    {
        // The service points at m_standin's URLs with a fixed client id and secret. The flow is
        // shared, so tests can see which URL it was handed.
        GithubAuthService::Config github{m_standin->githubWeb(), m_standin->githubApi(), u"Iv1.standin0000000001"_s,
                                         u"0123456789abcdef0123456789abcdef01234567"_s};
        return std::make_unique<GitAuthService>(github, m_flow, m_standin->bitbucketApi());
    }
    // Recorded requests to exactly this stand-in path.
    QList<QJsonObject> requests(const QString &path) const
    {
        // Each recorded entry is a JSON object with the method, headers and body; only exact path
        // matches are kept.
        QList<QJsonObject> out;
        for (const QJsonValue &v : m_standin->requests())
            if (v.toObject().value(u"path"_s).toString() == path)
                out.append(v.toObject());
        return out;
    }

    // Optional because it can only be filled in initTestCase, after the requirement check.
    std::optional<test::HostingStandin> m_standin;
    std::shared_ptr<RedirectFollowingFlow> m_flow = std::make_shared<RedirectFollowingFlow>();
};

void TestGitAuth::initTestCase()
{
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    m_standin = standin;
}

void TestGitAuth::init()
{
    // Clears the recorded requests, so every count below starts from zero.
    m_standin->reset();
}

void TestGitAuth::githubSignInStoresWhatTheServiceGave()
{
    // The full sign-in runs the authorise page, the redirect with a code, the code exchange and
    // the user fetch. The account gets its tokens and avatar from the answers, and its email stays
    // empty.
    auto service = makeService();
    const auto account = await(service->authenticateAccount(Account::createGithubAccount(u"octo"_s)));
    QVERIFY(account);
    QCOMPARE(account->platform, Platform::github);
    QCOMPARE(account->authentication, Authentication::oauth2);
    QCOMPARE(account->username, u"octo"_s);
    QVERIFY(account->token.startsWith(u"gho_"_s));
    QVERIFY(account->refreshToken && account->refreshToken->startsWith(u"ghr_"_s));
    QCOMPARE(account->avatarUrl, std::optional<QString>(u"https://avatars.example/octo.png"_s));
    QCOMPARE(account->email, QString());

    // The authorise page got our client id, callback, scope and login hint.
    const QUrlQuery authorize(m_flow->requested);
    QCOMPARE(authorize.queryItemValue(u"client_id"_s), u"Iv1.standin0000000001"_s);
    // FullyDecoded because the callback address is percent-encoded inside the query.
    QCOMPARE(authorize.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded), u"kelvadon://callback"_s);
    QCOMPARE(authorize.queryItemValue(u"scope"_s), u"repo"_s);
    QCOMPARE(authorize.queryItemValue(u"login"_s), u"octo"_s);

    // The code exchange: JSON body, JSON answer asked for.
    const auto exchange = requests(u"/github/web/login/oauth/access_token"_s);
    QCOMPARE(exchange.size(), 1);
    QCOMPARE(exchange[0][u"method"_s].toString(), u"POST"_s);
    QCOMPARE(exchange[0][u"headers"_s][u"accept"_s].toString(), u"application/json"_s);
    const QJsonObject body = exchange[0][u"body"_s].toObject();
    QCOMPARE(body[u"client_secret"_s].toString(), u"0123456789abcdef0123456789abcdef01234567"_s);
    QCOMPARE(body[u"redirect_uri"_s].toString(), u"kelvadon://callback"_s);
    QVERIFY(body[u"code"_s].toString().startsWith(u"code."_s));

    const auto user = requests(u"/github/api/user"_s);
    QCOMPARE(user.size(), 1);
    QCOMPARE(user[0][u"headers"_s][u"authorization"_s].toString(), u"Bearer "_s + account->token);
    QCOMPARE(user[0][u"headers"_s][u"accept"_s].toString(), u"application/vnd.github.v3+json"_s);
}

void TestGitAuth::githubSignInFailures_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("message");
    // The login hint makes the server answer each row differently; the second column is the
    // message the error must carry.
    QTest::newRow("no code") << u"nocode"_s << u"Authorization failed: no code returned"_s;
    QTest::newRow("exchange error") << u"exchange-error"_s
                                    << u"Token exchange failed: The code passed is incorrect or expired."_s;
    QTest::newRow("error without description") << u"exchange-error-bare"_s
                                               << u"Token exchange failed: bad_verification_code"_s;
    QTest::newRow("window closed") << u"stay"_s << u"The sign-in window was closed."_s;
}

void TestGitAuth::githubSignInFailures()
{
    QFETCH(QString, login);
    QFETCH(QString, message);
    auto service = makeService();
    // A closed window surfaces as WebAuthError from RedirectFollowingFlow, and the other failures
    // as AuthenticationError. Both are caught so the row's message is compared whichever type
    // arrives, and QFAIL catches a sign-in that succeeds.
    try {
        await(service->authenticateAccount(Account::createGithubAccount(login)));
        QFAIL("the sign-in must fail");
    } catch (const AuthenticationError &e) {
        QCOMPARE(e.message(), message);
    } catch (const WebAuthError &e) {
        QCOMPARE(e.message(), message);
    }
    // Nothing was fetched for a user that never signed in.
    QCOMPARE(requests(u"/github/api/user"_s).size(), 0);
}

void TestGitAuth::githubRefresh()
{
    auto service = makeService();
    Account account = Account::createGithubAccount(u"octo"_s);
    account.token = u"gho_old"_s;
    account.avatarUrl = u"https://avatars.example/octo.png"_s;

    // The answer carries no new refresh token, so the old one is kept along with the avatar, while
    // the access token changes.
    account.refreshToken = u"ghr_norotate_b2N0bw_7"_s;
    auto refreshed = await(service->refreshToken(account));
    QVERIFY(refreshed);
    QVERIFY(refreshed->token.startsWith(u"gho_"_s) && refreshed->token != u"gho_old"_s);
    QCOMPARE(refreshed->refreshToken, account.refreshToken); // the answer had none: keep ours
    QCOMPARE(refreshed->avatarUrl, account.avatarUrl);
    const auto body = requests(u"/github/web/login/oauth/access_token"_s).last()[u"body"_s].toObject();
    QCOMPARE(body[u"grant_type"_s].toString(), u"refresh_token"_s);
    QCOMPARE(body[u"refresh_token"_s].toString(), u"ghr_norotate_b2N0bw_7"_s);

    // This time the answer rotates the refresh token, so the result holds a different one.
    account.refreshToken = u"ghr_b2N0bw_7"_s;
    refreshed = await(service->refreshToken(account));
    QVERIFY(refreshed && refreshed->refreshToken != account.refreshToken);

    account.refreshToken = u"ghr_bad"_s;
    QVERIFY(!await(service->refreshToken(account)));

    // Clearing the log first lets the final count prove that an empty or missing refresh token,
    // and a Bitbucket account, fail without sending any request.
    m_standin->reset();
    account.refreshToken = u""_s;
    QVERIFY(!await(service->refreshToken(account)));
    account.refreshToken.reset();
    QVERIFY(!await(service->refreshToken(account)));
    Account bitbucket = Account::createBitbucketAccount(u"tok"_s, u"a@b.test"_s);
    bitbucket.refreshToken = u"ghr_b2N0bw_1"_s;
    QVERIFY(!await(service->refreshToken(bitbucket)));
    QCOMPARE(m_standin->requests().size(), 0); // none of these asked anything
}

void TestGitAuth::githubVerify()
{
    auto service = makeService();
    Account account = Account::createGithubAccount(u"octo"_s);
    account.token = u"gho_b2N0bw_1"_s;
    // A working token verifies. The revoked one fails, and the failure is logged with its HTTP
    // status.
    QVERIFY(await(service->verifyAccount(account)));
    account.token = u"gho_revoked"_s;
    LogCapture log;
    QVERIFY(!await(service->verifyAccount(account)));
    QVERIFY(log.mentions(u"Failed to fetch user info: HTTP 401"_s));
}

void TestGitAuth::bitbucketTokens_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("logged");
    // Each token selects the server's answer. "logged" is a line expected in the log; when it is
    // empty, the log is not checked.
    QTest::newRow("all scopes") << u"ATATT-good"_s << true << QString();
    QTest::newRow("no scopes header") << u"noscopes-1"_s << true << QString();
    QTest::newRow("missing write:pullrequest")
        << u"missing-write-pr-1"_s << false << u"API token missing required scopes: write:pullrequest:bitbucket"_s;
    QTest::newRow("no user name") << u"nouser-1"_s << false << QString();
    QTest::newRow("refused") << u"bad-1"_s << false
                             << u"Failed to authenticate account: Bitbucket refused the request (HTTP 401)"_s;
}

void TestGitAuth::bitbucketTokens()
{
    QFETCH(QString, token);
    QFETCH(bool, accepted);
    QFETCH(QString, logged);
    auto service = makeService();
    LogCapture log;
    const Account given = Account::createBitbucketAccount(token, u"team@example.com"_s);
    const auto account = await(service->authenticateAccount(given));
    QCOMPARE(account.has_value(), accepted);
    if (account) {
        QCOMPARE(account->username, u"team"_s);
        QCOMPARE(account->token, token);
        QCOMPARE(account->email, u"team@example.com"_s);
        QVERIFY(account->avatarUrl && account->avatarUrl->endsWith(u"/team.png"_s));
    }
    if (!logged.isEmpty())
        QVERIFY2(log.mentions(logged), qPrintable(log.lines.join(u'\n')));
    // Verification rejects only the refused and the nameless tokens, so the token missing
    // write:pullrequest fails sign-in yet still verifies.
    QCOMPARE(await(service->verifyAccount(given)), token != u"bad-1"_s && token != u"nouser-1"_s);
}

void TestGitAuth::bitbucketDeclinesTheChallenge()
{
    auto service = makeService();
    // The expected header is Basic credentials: the email and the token joined by a colon, then
    // base64-encoded.
    QVERIFY(!await(service->authenticateAccount(Account::createBitbucketAccount(u"bad-1"_s, u"team@example.com"_s))));
    // One request, answered 401 with a challenge, and no second attempt.
    const auto sent = requests(u"/bitbucket/2.0/user"_s);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0][u"headers"_s][u"authorization"_s].toString(),
             u"Basic "_s + QString::fromLatin1("team@example.com:bad-1"_ba.toBase64()));
}

void TestGitAuth::noSecretReachesTheLog()
{
    // Drives sign-in, verify and refresh with both successful and failing outcomes while capturing
    // the log. It then checks that no access token, refresh token, rejected token or the client
    // secret appears in any captured line.
    LogCapture log;
    auto service = makeService();
    const auto github = await(service->authenticateAccount(Account::createGithubAccount(u"octo"_s)));
    QVERIFY(github);
    QVERIFY(await(service->verifyAccount(*github)));
    const auto refreshed = await(service->refreshToken(*github));
    QVERIFY(refreshed);
    Account revoked = *github;
    revoked.token = u"gho_revoked_secret"_s;
    QVERIFY(!await(service->verifyAccount(revoked)));
    QVERIFY(!await(service->authenticateAccount(Account::createBitbucketAccount(u"bad-secret-token"_s, u"t@e.test"_s))));
    QVERIFY(!await(service->authenticateAccount(
        Account::createBitbucketAccount(u"missing-write-pr-secret"_s, u"t@e.test"_s))));

    QVERIFY(!log.lines.isEmpty()); // the failures above were logged
    for (const QString &secret : {github->token, *github->refreshToken, refreshed->token, *refreshed->refreshToken,
                                  revoked.token, u"bad-secret-token"_s, u"missing-write-pr-secret"_s,
                                  u"0123456789abcdef0123456789abcdef01234567"_s})
        QVERIFY2(!log.mentions(secret), qPrintable(u"a log line holds a secret: "_s + log.lines.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestGitAuth)
#include "tst_gitauth.moc"
