/*
 * Fills the service registry with factories for settings, storage, backend, navigation, dialogs,
 * theme, analytics, hosting APIs, sign-in and the home shell's panes. Each factory resolves its
 * own dependencies from the registry when it runs rather than at registration, and most lambdas
 * capture the registry by reference, so it must outlive them. The panes are closures that build
 * the welcome, accounts, commit and settings views with fresh view models; the accounts and commit
 * panes share one network manager for avatar images, which are fetched only over http or https.
 */
#include "setuplocator.h"

#include "accounts/gitauthservice.h"
#include "auth/webengineauthflow.h"
#include "backend/parseservice.h"
#include "settings/oauthsettings.h"
#include "hosting/gitapiservice.h"
#include "registry/serviceregistry.h"
#include "dialogs/messagedialog.h"
#include "dialogs/addaccountdialog.h"
#include "dialogs/editprofiledialog.h"
#include "views/account/accountview.h"
#include "views/commit/commitview.h"
#include "views/home/homepanes.h"
#include "views/settings/settingsview.h"
#include "views/welcome/welcomeview.h"
#include "accountviewmodel.h"
#include "commitviewmodel.h"
#include "settingsviewmodel.h"
#include "welcomeviewmodel.h"
#include "navigationhost.h"
#include "services/analyticsservice.h"
#include "services/ipaddressservice.h"
#include "services/sidebarservice.h"
#include "services/themeservice.h"
#include "sessionhooks.h"
#include "storage/securestorageservice.h"

#include <QApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

namespace kelvadon {

namespace {

// Avatars are shown from the web only: a stored URL of another scheme is
// never read.
QCoro::Task<QPixmap> fetchImage(std::shared_ptr<QNetworkAccessManager> network, QString url)
{
    // Any other scheme, including an empty URL, yields a null pixmap without a request.
    const QUrl address(url);
    if (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))
        co_return QPixmap();
    QNetworkRequest request(address);
    // A transfer that stalls for 15 seconds is aborted, and the reply then reports an error.
    request.setTransferTimeout(15000);
    // The reply is owned here and deleted when the coroutine ends; the shared manager stays alive
    // while any fetch still holds it.
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    co_await reply.get();
    QPixmap picture;
    // A failed request is not raised: the caller gets a null pixmap, just as for a rejected
    // scheme.
    if (reply->error() == QNetworkReply::NoError)
        picture.loadFromData(reply->readAll());
    co_return picture;
}

// The welcome, accounts and settings panes of the home shell, built from
// the registry's services.
HomePanes makeHomePanes(ServiceRegistry &registry)
{
    ServiceRegistry *r = &registry;
    // Shared by the welcome and accounts panes, so both open the same add-account dialog with the
    // same token page URL.
    auto addAccount = [r](QWidget *parent, std::optional<Platform> platform) {
        return showAddAccountDialog(parent, r->get<GitAuthService>(), r->get<SecureStorageService>(),
                                    r->get<OAuthSettings>().atlassianTokenPageUrl, platform);
    };
    HomePanes panes;
    panes.welcome = [r, addAccount](const ShellActions &actions, QWidget *parent) -> QWidget * {
        return new WelcomeView(new WelcomeViewModel(r->get<SecureStorageService>(), r->get<GitApiService>()),
                               actions, addAccount, parent);
    };
    // One manager for every avatar load of the accounts and commit panes; each pane's lambda keeps
    // it alive through the shared pointer.
    auto network = std::make_shared<QNetworkAccessManager>();
    panes.accounts = [r, addAccount, network](const ShellActions &, QWidget *parent) -> QWidget * {
        // Guarded so that a title update arriving after the parent widget is destroyed does
        // nothing.
        QPointer<QWidget> host(parent);
        auto setTitle = [host](const QString &title) {
            if (host)
                host->window()->setWindowTitle(title);
        };
        AccountViewDeps deps;
        deps.addAccount = addAccount;
        deps.editProfile = [r](QWidget *p, QPixmap avatar, QString displayName) {
            return showEditProfileDialog(p, r->get<ParseService>(), avatar, displayName);
        };
        deps.confirmDelete = confirmAccountDeletion;
        deps.loadImage = [network](QString url) { return fetchImage(network, url); };
        return new AccountView(new AccountViewModel(r->get<SecureStorageService>(), r->get<ParseService>(),
                                                    r->get<NavigationService>(), r->get<SessionHooks>(), setTitle),
                               deps, parent);
    };
    // The third argument is accepted but not used by this pane.
    panes.commits = [r, network](const OpenTab &tab, const QString &localPath,
                                 std::function<void(const QString &)>, QWidget *parent) -> CommitView * {
        CommitViewDeps deps;
        deps.loadImage = [network](QString url) { return fetchImage(network, url); };
        return new CommitView(new CommitViewModel(r->get<GitApiService>(), tab.repository, tab.account, localPath),
                              deps, parent);
    };
    panes.settings = [r](const std::optional<OpenTab> &tab, const ShellActions &actions,
                         QWidget *parent) -> QWidget * {
        auto packageInfo = [] {
            // The build number is the version's last component.
            const QString version = QCoreApplication::applicationVersion();
            // For example, version 1.4.27 gives a build number of 27; a version with no dot gives
            // the whole string.
            return PackageInfo{version, version.section(QLatin1Char('.'), -1)};
        };
        auto *viewModel = new SettingsViewModel(r->get<ThemeService>(), r->get<AnalyticsService>(),
                                                r->get<SecureStorageService>(), r->get<ParseService>(), packageInfo);
        std::optional<RepoContext> context;
        SettingsActions settingsActions;
        // With no open tab the settings view gets an empty context and default, empty actions, so
        // repository-specific actions have nothing to call.
        if (tab) {
            RepoContext c;
            c.url = tab->repository.htmlUrl;
            // Falls back to the repository's name when there is no user repository or its display
            // name is empty.
            c.displayName = tab->userRepository && !tab->userRepository->displayName().isEmpty()
                ? tab->userRepository->displayName()
                : tab->repository.name;
            c.localPath = tab->userRepository ? tab->userRepository->localPath() : QString();
            // The account name is derived with the configured account hosts, and is empty when the
            // tab has no account.
            c.accountName = tab->account ? tab->account->getAccountName(r->get<HostingSettings>().accountHosts)
                                         : QString();
            c.platform = tab->repository.platform;
            c.isPrivate = tab->repository.isPrivate;
            c.userRepository = tab->userRepository;
            context = c;
            settingsActions.displayNameChanged = actions.updateDisplayName;
            settingsActions.localPathChanged = actions.updateLocalPath;
            settingsActions.accountChanged = actions.updateAccount;
            settingsActions.close = actions.closeRepository;
            settingsActions.remove = actions.removeRepository;
        }
        return new SettingsView(viewModel, context, settingsActions, showEditRepositoryDialog, parent);
    };
    return panes;
}

} // namespace

void setupLocator(ServiceRegistry &registry, const BackendSettings &settings, const AnalyticsSettings &analytics)
{
    // The settings are copied into the lambda, so the factory does not depend on the caller's
    // object staying alive.
    registry.registerLazySingleton<BackendSettings>([settings] { return std::make_shared<BackendSettings>(settings); });
    registry.registerLazySingleton<SecureStorageService>([&registry] {
        auto storage = std::make_shared<SecureStorageService>(
            createKeychainBackend(registry.get<BackendSettings>().keychainService));
        // Account names (and so which stored account a save replaces) use
        // the configured web hosts.
        storage->setAccountHosts(registry.get<HostingSettings>().accountHosts);
        return storage;
    });
    // StorageService requests resolve through the SecureStorageService registration.
    registry.registerAlias<StorageService, SecureStorageService>();
    registry.registerLazySingleton<ParseService>([&registry] {
        return std::make_shared<ParseService>(registry.get<SecureStorageService>(),
                                              registry.get<BackendSettings>().config);
    });
    registry.registerLazySingleton<NavigationHost>([] { return std::make_shared<NavigationHost>(); });
    // Routes ask for NavigationService while start-up calls setRouter on NavigationHost; both must
    // resolve to the same object for forwarding to reach the router.
    registry.registerAlias<NavigationService, NavigationHost>();
    registry.registerLazySingleton<DialogService>([] {
        // The parent is looked up at each call, so a dialog attaches to whichever window is active
        // when it is shown, or to none.
        return std::make_shared<WidgetDialogService>([] { return QApplication::activeWindow(); });
    });
    registry.registerLazySingleton<ThemeService>(
        [&registry] { return std::make_shared<ThemeService>(registry.get<SecureStorageService>()); });
    registry.registerLazySingleton<SidebarService>(
        [&registry] { return std::make_shared<SidebarService>(registry.get<SecureStorageService>()); });
    // Filled by the notification service's registration: what starts and
    // ends the signed-in user's notification subscription.
    registry.registerLazySingleton<SessionHooks>([] { return std::make_shared<SessionHooks>(); });
    registry.registerLazySingleton<IpAddressService>(
        [analytics] { return std::make_shared<IpAddressService>(analytics.ipEchoUrl); });
    registry.registerLazySingleton<AnalyticsService>([&registry, analytics] {
        auto service = std::make_shared<AnalyticsService>(registry.get<IpAddressService>(),
                                                          registry.get<SecureStorageService>(), analytics);
        // The screens are read again at each call, so display changes after start-up are
        // reflected.
        service->setDisplaySource([] {
            QList<DisplayInfo> displays;
            for (const QScreen *screen : QGuiApplication::screens())
                displays.append({QSizeF(screen->size()), screen->devicePixelRatio()});
            return displays;
        });
        return service;
    });
    // Hosting API roots and web hosts: environment, settings file, or the
    // public services (settings/hostingsettings.h).
    registry.registerLazySingleton<HostingSettings>([] {
        return std::make_shared<HostingSettings>(HostingSettings::load(QProcessEnvironment::systemEnvironment()));
    });
    registry.registerLazySingleton<GithubApiService>(
        [&registry] { return std::make_shared<GithubApiService>(registry.get<HostingSettings>().githubApiUrl); });
    registry.registerLazySingleton<BitbucketApiService>(
        [&registry] { return std::make_shared<BitbucketApiService>(registry.get<HostingSettings>().bitbucketApiUrl); });
    registry.registerLazySingleton<GitApiService>(
        [&registry] { return std::make_shared<GitApiService>(registry.get<HostingSettings>()); });

    // Sign-in: our OAuth app's credentials are settings, never compiled in.
    registry.registerLazySingleton<OAuthSettings>([] {
        return std::make_shared<OAuthSettings>(OAuthSettings::load(QProcessEnvironment::systemEnvironment()));
    });
    registry.registerLazySingleton<WebAuthFlow>([] {
        return std::make_shared<WebEngineAuthFlow>();
    });
    // Builds the GitHub configuration at each call from the registry's hosting and OAuth settings.
    auto githubConfig = [&registry] {
        const HostingSettings &hosting = registry.get<HostingSettings>();
        const OAuthSettings &oauth = registry.get<OAuthSettings>();
        return GithubAuthService::Config{hosting.githubWebUrl, hosting.githubApiUrl, oauth.githubClientId,
                                         oauth.githubClientSecret};
    };
    auto webAuth = [&registry] {
        // Shares the registry's instance; the registry outlives every user.
        return std::shared_ptr<WebAuthFlow>(std::shared_ptr<WebAuthFlow>(), &registry.get<WebAuthFlow>());
    };
    // This service and GitAuthService each get their own copy of the configuration but share the
    // same web sign-in flow instance.
    registry.registerLazySingleton<GithubAuthService>(
        [githubConfig, webAuth] { return std::make_shared<GithubAuthService>(githubConfig(), webAuth()); });
    registry.registerLazySingleton<BitbucketAuthService>([&registry] {
        return std::make_shared<BitbucketAuthService>(registry.get<HostingSettings>().bitbucketApiUrl);
    });
    registry.registerLazySingleton<GitAuthService>([&registry, githubConfig, webAuth] {
        return std::make_shared<GitAuthService>(githubConfig(), webAuth(),
                                                registry.get<HostingSettings>().bitbucketApiUrl);
    });
    // Registering the panes here is what makes the home route's isRegistered check find them
    // instead of using empty defaults.
    registry.registerLazySingleton<HomePanes>([&registry] { return std::make_shared<HomePanes>(makeHomePanes(registry)); });
}

} // namespace kelvadon
