/*
 * Keeps the dark-mode flag in memory and stores it under kKey as "dark" or "light". initialize()
 * reads it once, setDarkMode() writes it, and each emits changed() when done.
 */
#include "themeservice.h"

#include "storage/storageservice.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

ThemeService::ThemeService(StorageService &storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
}

QCoro::Task<> ThemeService::initialize()
{
    const auto alive = m_guard.token();
    const auto stored = co_await m_storage.getString(kKey);
    if (!alive)
        co_return;
    m_isDarkMode = stored && *stored == QLatin1String("dark");
    Q_EMIT changed();
}

QCoro::Task<> ThemeService::setDarkMode(bool dark)
{
    const auto alive = m_guard.token();
    m_isDarkMode = dark;
    // The failure is held so that changed() can be emitted before it is rethrown. A destroyed
    // service returns without emitting or raising.
    std::exception_ptr failure;
    try {
        co_await m_storage.saveString(kKey, dark ? u"dark"_s : u"light"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Listeners learn of the change even when it could not be stored.
    Q_EMIT changed();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kelvadon
