#pragma once

#include <QString>
#include <QUrl>

#include <chrono>

namespace kelvadon::parse {

// Where the backend lives and how a client introduces itself. None of these
// values is a secret: every client carries the client key.
struct ParseConfig {
    QString appId;
    QString clientKey;
    QUrl serverUrl;     // REST root, always ending in '/'
    QUrl liveQueryUrl;  // ws:// or wss://
    std::chrono::milliseconds requestTimeout{30000};

    bool operator==(const ParseConfig &) const = default;
};

} // namespace kelvadon::parse
