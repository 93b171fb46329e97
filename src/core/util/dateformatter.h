#pragma once

#include <QDateTime>
#include <QString>

namespace kelvadon {

// Dates for display: converted to the computer's local time, English month
// abbreviations whatever the system locale.
struct DateFormatter {
    static QString formatDate(const QDateTime &dateTime);     // "Mar 5, 2024"
    static QString formatDateTime(const QDateTime &dateTime); // "5 Mar 2024 14:07"
};

} // namespace kelvadon
