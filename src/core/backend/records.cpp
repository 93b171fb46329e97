/*
 * Picks the stored field name for a user's clone path by the target operating system.
 */
#include "records.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

QString ParseUserRepository::localPathKey()
{
#if defined(Q_OS_WIN)
    return u"localPathWindows"_s;
#elif defined(Q_OS_MACOS)
    return u"localPathMac"_s;
#else
    return u"localPathLinux"_s;
#endif
}

} // namespace kelvadon
