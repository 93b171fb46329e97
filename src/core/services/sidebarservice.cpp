/*
 * Keeps the sidebar's collapsed flag in memory and mirrors it to StorageService under kKey as
 * "true" or "false". initialize() loads it once, and toggleCollapsed() flips, stores and signals
 * it.
 */
#include "sidebarservice.h"

#include "storage/storageservice.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

SidebarService::SidebarService(StorageService &storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
}

QCoro::Task<> SidebarService::initialize()
{
    const auto alive = m_guard.token();
    const auto stored = co_await m_storage.getString(kKey);
    if (!alive)
        co_return;
    m_isCollapsed = stored && *stored == QLatin1String("true");
    Q_EMIT changed();
}

QCoro::Task<> SidebarService::toggleCollapsed()
{
    const auto alive = m_guard.token();
    // The flag flips before the write, so the toggle holds for this run even if storing fails.
    // changed() is emitted before the failure is rethrown.
    m_isCollapsed = !m_isCollapsed;
    std::exception_ptr failure;
    try {
        co_await m_storage.saveString(kKey, m_isCollapsed ? u"true"_s : u"false"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    Q_EMIT changed();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kelvadon
