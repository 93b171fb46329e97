/*
 * Backs the settings page. Theme and data-collection toggles forward to ThemeService and
 * AnalyticsService, the version comes from the injected package-info callback, and repository
 * edits live in a RepoContext. loadAccounts and applyRepoEdits both read that context, so
 * setRepoContext must come first. Accounts are filtered by the context's platform, and edits are
 * saved to the backend only when the context carries a record. Async methods hold a LifeGuard
 * token and stop after an await if the object is gone.
 */
#include "settingsviewmodel.h"

#include "backend/parseservice.h"
#include "services/analyticsservice.h"
#include "services/themeservice.h"
#include "storage/securestorageservice.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

SettingsViewModel::SettingsViewModel(ThemeService &theme, AnalyticsService &analytics, SecureStorageService &storage,
                                     ParseService &parse, std::function<PackageInfo()> packageInfo, QObject *parent)
    : QObject(parent)
    , m_theme(theme)
    , m_analytics(analytics)
    , m_storage(storage)
    , m_parse(parse)
    , m_packageInfo(std::move(packageInfo))
{
    // Relays theme changes as this object's changed(), so the page redraws when the theme is
    // switched elsewhere.
    m_themeConnection = connect(&m_theme, &ThemeService::changed, this, &SettingsViewModel::changed);
}

SettingsViewModel::~SettingsViewModel()
{
    // dispose() may already have run; breaking an already broken connection has no effect.
    dispose();
}

void SettingsViewModel::dispose()
{
    disconnect(m_themeConnection);
}

bool SettingsViewModel::isDarkMode() const
{
    return m_theme.isDarkMode();
}

bool SettingsViewModel::isDataCollectionEnabled() const
{
    return m_analytics.isEnabled();
}

QString SettingsViewModel::versionText() const
{
    // Shows a dash until package info is loaded; version "2.1" with build "57" gives "2.1 (57)".
    if (m_version.isEmpty())
        return u"—"_s;
    return m_version + u" ("_s + m_buildNumber + u")"_s;
}

void SettingsViewModel::loadPackageInfo()
{
    // Without a callback, changed() still fires and the text stays a dash.
    if (m_packageInfo) {
        const PackageInfo info = m_packageInfo();
        m_version = info.version;
        m_buildNumber = info.buildNumber;
    }
    Q_EMIT changed();
}

QCoro::Task<> SettingsViewModel::setRepoContext(RepoContext context)
{
    m_repo = std::move(context);
    co_await loadAccounts();
}

QCoro::Task<> SettingsViewModel::loadAccounts()
{
    const auto alive = m_guard.token();
    QStringList names;
    std::optional<QString> failure;
    try {
        const QList<Account> accounts = co_await m_storage.getAccounts();
        if (!alive)
            co_return;
        for (const Account &account : accounts)
            if (!m_repo.platform || account.platform == *m_repo.platform)
                names.append(account.getAccountName());
    } catch (const StorageError &e) {
        failure = e.message();
    }
    if (!alive)
        co_return;
    // After a failure this is an empty list. An earlier error is kept when this load succeeds.
    m_accountNames = names;
    if (failure)
        m_error = failure;
    Q_EMIT changed();
}

QCoro::Task<> SettingsViewModel::setDarkMode()
{
    // A store failure still switches the theme for this run.
    try {
        co_await m_theme.setDarkMode(true);
    } catch (const StorageError &) {
    }
}

QCoro::Task<> SettingsViewModel::setLightMode()
{
    try {
        co_await m_theme.setDarkMode(false);
    } catch (const StorageError &) {
    }
}

QCoro::Task<> SettingsViewModel::setDataCollection(bool enabled)
{
    const auto alive = m_guard.token();
    // No catch here, so an analytics failure propagates and changed() is not emitted.
    if (enabled)
        co_await m_analytics.optIn();
    else
        co_await m_analytics.optOut();
    if (!alive)
        co_return;
    Q_EMIT changed();
}

QCoro::Task<bool> SettingsViewModel::applyRepoEdits(QString accountName, QString displayName, QString localPath)
{
    const auto alive = m_guard.token();
    if (m_repo.userRepository) {
        // A second save while one is running returns false without touching any state.
        if (m_saving)
            co_return false;
        // Edits go to a copy; the context's record is replaced only after a successful save, so a
        // failure leaves it as it was.
        ParseUserRepository record = *m_repo.userRepository;
        record.setDisplayName(displayName);
        record.setAccountName(accountName);
        record.setLocalPath(localPath);
        m_saving = true;
        m_error.reset();
        Q_EMIT changed();
        // Starts as a failure, so without a client the save reports "Not connected to the
        // backend."
        Result<void> saved = Error{Error::OtherCause, u"Not connected to the backend."_s, 0};
        if (parse::ParseClient *client = m_parse.client())
            saved = co_await client->save(record);
        if (!alive)
            co_return false;
        m_saving = false;
        if (!saved) {
            m_error = u"Failed to save repository settings: "_s + saved.error().message;
            Q_EMIT changed();
            co_return false;
        }
        m_repo.userRepository = record;
    }
    // Without a backend record, the edits are kept locally and always succeed.
    m_repo.accountName = accountName;
    m_repo.displayName = displayName;
    m_repo.localPath = localPath;
    m_error.reset();
    Q_EMIT changed();
    co_return true;
}

void SettingsViewModel::setAccountName(const QString &accountName)
{
    // An unchanged name emits nothing.
    if (m_repo.accountName == accountName)
        return;
    m_repo.accountName = accountName;
    Q_EMIT changed();
}

} // namespace kelvadon
