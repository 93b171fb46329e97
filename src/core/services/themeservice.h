#pragma once

#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>

namespace kelvadon {

class StorageService;

// The light/dark choice, global to the machine (not per backend user).
//
// changed() is emitted after the new value is in memory and, for
// setDarkMode, after it was written to the store.
class ThemeService : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("app_theme_mode");

    explicit ThemeService(StorageService &storage, QObject *parent = nullptr);

    bool isDarkMode() const { return m_isDarkMode; }

    // Reads the stored choice; anything but exactly "dark" means light.
    // Raises StorageError when the store cannot be read.
    QCoro::Task<> initialize();
    // Raises StorageError when the choice cannot be stored; the theme still
    // changes for this run.
    QCoro::Task<> setDarkMode(bool dark);

Q_SIGNALS:
    void changed();

private:
    StorageService &m_storage;
    bool m_isDarkMode = false;
    LifeGuard m_guard;
};

} // namespace kelvadon
