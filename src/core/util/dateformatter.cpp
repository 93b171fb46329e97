/*
 * Formats dates for display in local time with US English month names, so the text does not follow
 * the system locale.
 */
#include "util/dateformatter.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

QString format(const QDateTime &dateTime, const QString &pattern)
{
    // Built on first use and then shared by every call.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(dateTime.toLocalTime(), pattern);
}

} // namespace

QString DateFormatter::formatDate(const QDateTime &dateTime)
{
    return format(dateTime, u"MMM d, yyyy"_s);
}

QString DateFormatter::formatDateTime(const QDateTime &dateTime)
{
    return format(dateTime, u"d MMM yyyy HH:mm"_s);
}

} // namespace kelvadon
