// Renders the screens that need no signed-in user, in both themes, to PNG
// files: kelvadon-screenshots <folder>. Runs offscreen; nothing is sent
// anywhere (the services point at an unused local port and no analytics
// token is set).
#include "backend/parseservice.h"
#include "dialogs/messagedialog.h"
#include "dialogservice.h"
#include "githubbrowserapp.h"
#include "loginviewmodel.h"
#include "navigation/router.h"
#include "navigationservice.h"
#include "services/analyticsservice.h"
#include "services/ipaddressservice.h"
#include "services/themeservice.h"
#include "sessionhooks.h"
#include "signupviewmodel.h"
#include "startupviewmodel.h"
#include "storage/securestorageservice.h"
#include "views/login/loginview.h"
#include "views/signup/signupview.h"
#include "views/startup/startupview.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QTimer>
#include <QCoroTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace kelvadon;

namespace {

// An in-memory keyring: reads of a key never written yield an empty optional, and nothing outlives
// the process.
class MemorySecrets final : public SecretBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::optional<QString> value;
        if (m_values.contains(key))
            value = m_values.value(key);
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        m_values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        m_values.remove(key);
        co_return;
    }

private:
    QHash<QString, QString> m_values;
};

// A keyring that cannot be opened, for the start-up error state.
class BrokenSecrets final : public SecretBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // Thrown inside the coroutine, so the error reaches the caller when it awaits the read;
        // the co_return after it is what makes this a coroutine.
        throw StorageError(u"The keyring is locked."_s);
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override
    {
        throw StorageError(u"The keyring is locked."_s);
        co_return;
    }
    QCoro::Task<> remove(QString) override
    {
        throw StorageError(u"The keyring is locked."_s);
        co_return;
    }
};

class NoNavigation final : public NavigationService {
public:
    // Ignores every navigation, so each screen stays where the capture loop puts it.
    void replaceWith(const QString &) override {}
};

class NoDialogs final : public DialogService {
public:
    QCoro::Task<> showMessageDialog(QString, QString, QString) override { co_return; }
};

// Lets the event loop run for the given time, so layouts, timers and painting can settle before a
// capture.
QCoro::Task<> settle(int ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

} // namespace

int main(int argc, char *argv[])
{
    // Always offscreen, even when the environment names another platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The output folder is the first argument, or the current folder when none is given.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"."_s);
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }

    SecureStorageService storage(std::make_unique<MemorySecrets>());
    parse::ParseConfig config;
    config.serverUrl = QUrl(u"http://127.0.0.1:9/parse/"_s);
    config.liveQueryUrl = QUrl(u"ws://127.0.0.1:9/parse"_s);
    ParseService parse(storage, config);
    IpAddressService ip(QUrl(u"http://127.0.0.1:9/"_s));
    AnalyticsService analytics(ip, storage, AnalyticsSettings{});
    // Only the working backend is initialized; the one over the broken keyring is used as it
    // stands.
    QCoro::waitFor(parse.initialize());
    SecureStorageService brokenStorage(std::make_unique<BrokenSecrets>());
    ParseService brokenParse(brokenStorage, config);
    NoNavigation navigation;
    NoDialogs dialogs;
    SessionHooks hooks;
    ThemeService theme(storage);
    GitHubBrowserApp window(theme);
    window.resize(1000, 760);

    int status = 0;
    // Each page is registered as a route under its file name and shown through the router, then
    // captured after 700 ms; a failed save sets a nonzero status but the remaining screens are
    // still taken.
    auto shoot = [&](const QString &name, QWidget *page) {
        window.router().addRoute(name, [page] { return page; });
        window.router().replaceWith(name);
        window.show();
        QCoro::waitFor(settle(700));
        const QString file = out.filePath(name + u".png"_s);
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            status = 1;
        }
    };

    // Every screen is captured first in the light theme, then in the dark one, with a matching
    // suffix on each file name.
    for (const bool dark : {false, true}) {
        QCoro::waitFor(theme.setDarkMode(dark));
        const QString suffix = dark ? u"-dark"_s : u"-light"_s;

        auto *startupModel = new StartupViewModel(parse, analytics, navigation, hooks);
        // Stays on the start-up screen for the picture.
        startupModel->setDelay(std::chrono::hours(1));
        shoot(u"startup"_s + suffix, new StartupView(startupModel));

        auto *failing = new StartupViewModel(brokenParse, analytics, navigation, hooks);
        // No delay, so the start-up attempt fails on the locked keyring before the capture and the
        // error state is shown.
        failing->setDelay(std::chrono::milliseconds(0));
        shoot(u"startup-error"_s + suffix, new StartupView(failing));

        auto *login = new LoginViewModel(parse, analytics, navigation, hooks);
        login->setEmail(u"ada@example.com"_s);
        auto *loginView = new LoginView(login);
        shoot(u"login"_s + suffix, loginView);

        auto *signup = new SignupViewModel(parse, analytics, navigation, dialogs);
        signup->setDisplayName(u"Ada Lovelace"_s);
        signup->setEmail(u"ada@example.com"_s);
        signup->setPassword(u"analytical"_s);
        signup->setConfirmPassword(u"analytical"_s);
        auto *signupView = new SignupView(signup);
        // The sign-up is awaited before the capture, so the screen shows its state after
        // submitting; the dialog service shows nothing.
        QCoro::waitFor(signup->signup());
        shoot(u"signup"_s + suffix, signupView);

        // Built directly and parented to the window rather than routed, then captured on its own;
        // it is destroyed at the end of each pass.
        MessageDialog created(u"Account Created"_s,
                              u"A verification link has been sent to your email. Please verify your account, then "
                              u"log in."_s,
                              u"Ok"_s, &window);
        created.show();
        QCoro::waitFor(settle(100));
        // A failed save here sets the status but prints no message, unlike the other screens.
        if (!created.grab().save(out.filePath(u"account-created"_s + suffix + u".png"_s)))
            status = 1;
    }
    return status;
}
