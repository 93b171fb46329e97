#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace kelvadon {

// Where usage analytics go. Each value comes from, in order: the
// environment (KELVADON_ANALYTICS_TOKEN, KELVADON_ANALYTICS_TRACK_URL,
// KELVADON_ANALYTICS_ENGAGE_URL, KELVADON_IP_ECHO_URL), the settings file's
// [analytics] group (token, trackUrl, engageUrl, ipEchoUrl; the same file
// as BackendSettings), or the defaults below.
//
// No token is built in: without one configured, analytics are off and
// nothing is queued or sent.
struct AnalyticsSettings {
    static inline const QString kDefaultTrackUrl = QStringLiteral("https://api.mixpanel.com/track");
    static inline const QString kDefaultEngageUrl = QStringLiteral("https://api.mixpanel.com/engage");
    static inline const QString kDefaultIpEchoUrl = QStringLiteral("https://api.ipify.org");

    QString projectToken;
    QUrl trackUrl = QUrl(kDefaultTrackUrl);
    QUrl engageUrl = QUrl(kDefaultEngageUrl);
    QUrl ipEchoUrl = QUrl(kDefaultIpEchoUrl);

    // Malformed URLs are reported in `problems` and replaced by the default.
    static AnalyticsSettings load(const QProcessEnvironment &env, QStringList *problems = nullptr);
};

} // namespace kelvadon
