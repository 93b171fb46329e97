#pragma once

#include "parse/parseconfig.h"

#include <QProcessEnvironment>
#include <QString>

namespace kelvadon {

// Connection settings of the backend. Each value comes from, in order:
// the environment (KELVADON_SERVER_URL, KELVADON_LIVEQUERY_URL,
// KELVADON_APP_ID, KELVADON_CLIENT_KEY), the settings file ([backend]
// group: serverUrl, liveQueryUrl, appId, clientKey), or the built-in
// defaults, which point at the local backend that `scripts/backend start`
// runs. The file is KELVADON_CONFIG when set, else kelvadon.ini in the
// platform's configuration folder.
//
// The application id and client key are identifiers every client carries,
// not secrets; the backend's master key never reaches the client.
struct BackendSettings {
    static inline const QString kDefaultAppId = QStringLiteral("KelvadonLocalAppId7Qm2Xr9Tz4Wb6Nc8Hd3Jf5");
    static inline const QString kDefaultClientKey = QStringLiteral("KelvadonLocalClientKey4Vp7Ls2Gk9Rt6Yx3Bn");
    static inline const QString kDefaultServerUrl = QStringLiteral("http://127.0.0.1:1337/parse/");
    static inline const QString kDefaultLiveQueryUrl = QStringLiteral("ws://127.0.0.1:1337/parse");

    // Where the values came from, for diagnostics ("environment", a file
    // path, or "defaults").
    QString source;
    parse::ParseConfig config;
    // Keyring entry name of the app's secrets (KELVADON_KEYCHAIN_SERVICE;
    // tests use their own so they never touch a user's entries).
    QString keychainService = QStringLiteral("Kelvadon");

    // Reads the settings; errors (a malformed URL) are returned as text in
    // `problems` and the default is used for that value.
    static BackendSettings load(const QProcessEnvironment &env, QStringList *problems = nullptr);
    static QString defaultConfigFile(const QProcessEnvironment &env);
};

} // namespace kelvadon
