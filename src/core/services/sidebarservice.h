#pragma once

#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>

namespace kelvadon {

class StorageService;

// Whether the home shell's sidebar is collapsed, kept across runs.
// changed() follows the same order as ThemeService's.
class SidebarService : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("sidebar_collapsed");

    explicit SidebarService(StorageService &storage, QObject *parent = nullptr);

    bool isCollapsed() const { return m_isCollapsed; }

    // Anything but exactly "true" means expanded. Raises StorageError.
    QCoro::Task<> initialize();
    // Raises StorageError when the new state cannot be stored.
    QCoro::Task<> toggleCollapsed();

Q_SIGNALS:
    void changed();

private:
    StorageService &m_storage;
    bool m_isCollapsed = false;
    LifeGuard m_guard;
};

} // namespace kelvadon
