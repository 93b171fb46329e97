#pragma once

#include "parse/parseconfig.h"
#include "parse/sessionstore.h"
#include "storage/secretbackend.h"

#include <QHash>
#include <QString>

#include <optional>

namespace kelvadon::test {

// The live local backend that scripts/test starts; its coordinates come in
// through KELVADON_SERVER_URL, KELVADON_LIVEQUERY_URL, KELVADON_APP_ID and
// KELVADON_CLIENT_KEY. Tests fail, never skip, when they are missing.
struct TestBackend {
    static std::optional<parse::ParseConfig> config(QString *whyNot);
    // An address no earlier run has used.
    static QString uniqueEmail(const QString &tag);
    static QString password() { return QStringLiteral("Correct-horse-42"); }
    // Restarts the backend's server process (the database stays up), and
    // waits until it answers again. Returns an error text or empty.
    static QString restartServer();
};

#define KELVADON_REQUIRE_BACKEND(cfgVar)                                                                               \
    QString whyNoBackend_;                                                                                             \
    const auto cfgVar##Opt_ = ::kelvadon::test::TestBackend::config(&whyNoBackend_);                                  \
    if (!cfgVar##Opt_)                                                                                                 \
        QFAIL(qPrintable(whyNoBackend_));                                                                              \
    const ::kelvadon::parse::ParseConfig cfgVar = *cfgVar##Opt_;

// Session store in memory, for tests of the protocol itself.
class MemorySessionStore final : public parse::SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> load() override { co_return data; }
    QCoro::Task<> save(QByteArray d) override
    {
        data = d;
        co_return;
    }
    QCoro::Task<> clear() override
    {
        data.reset();
        co_return;
    }
    std::optional<QByteArray> data;
};

} // namespace kelvadon::test
