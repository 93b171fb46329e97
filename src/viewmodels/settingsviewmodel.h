#pragma once

#include "backend/records.h"
#include "model/account.h"
#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace kelvadon {

class AnalyticsService;
class ParseService;
class SecureStorageService;
class ThemeService;

struct PackageInfo {
    QString version;
    QString buildNumber;
};

// The open repository's context as the shell gives it to the settings pane.
struct RepoContext {
    QString url; // htmlUrl, without ".git"
    QString displayName;
    QString localPath;
    QString accountName; // "" for anonymous
    std::optional<Platform> platform;
    bool isPrivate = false;
    std::optional<ParseUserRepository> userRepository;
};

// The settings pane: theme, usage data, version and, with an open
// repository, that repository's settings. changed() follows every state
// change and every theme change.
class SettingsViewModel : public QObject {
    Q_OBJECT
public:
    SettingsViewModel(ThemeService &theme, AnalyticsService &analytics, SecureStorageService &storage,
                      ParseService &parse, std::function<PackageInfo()> packageInfo, QObject *parent = nullptr);
    ~SettingsViewModel() override;

    bool isDarkMode() const;
    bool isDataCollectionEnabled() const;
    const RepoContext &repo() const { return m_repo; }
    bool hasUserRepository() const { return m_repo.userRepository.has_value(); }
    // Account names of the repository's platform (all without a platform).
    const QStringList &accountNames() const { return m_accountNames; }
    const QString &version() const { return m_version; }
    const QString &buildNumber() const { return m_buildNumber; }
    // "1.2.0 (42)", or "—" when the version is unknown.
    QString versionText() const;
    // Why the last repository edit or account read failed; none after a
    // success.
    const std::optional<QString> &error() const { return m_error; }
    bool isSaving() const { return m_saving; }

    void loadPackageInfo();
    QCoro::Task<> setRepoContext(RepoContext context);
    QCoro::Task<> loadAccounts();
    QCoro::Task<> setDarkMode();
    QCoro::Task<> setLightMode();
    QCoro::Task<> setDataCollection(bool enabled);
    // Saves the three values to the repository's backend record and keeps
    // them. When the backend refuses, the old values stay, the error says
    // so and the answer is false; the caller then must not pass the new
    // values on.
    QCoro::Task<bool> applyRepoEdits(QString accountName, QString displayName, QString localPath);
    // The host's account name, when it changed it (no backend write).
    void setAccountName(const QString &accountName);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    ThemeService &m_theme;
    AnalyticsService &m_analytics;
    SecureStorageService &m_storage;
    ParseService &m_parse;
    std::function<PackageInfo()> m_packageInfo;
    QMetaObject::Connection m_themeConnection;
    RepoContext m_repo;
    QStringList m_accountNames;
    QString m_version;
    QString m_buildNumber;
    std::optional<QString> m_error;
    bool m_saving = false;
    LifeGuard m_guard;
};

} // namespace kelvadon
