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
    QCoro::Task<std::optional<QByteArray>> load() override
    {
        // An explicit copy: g++ 12 treats `co_return data;` as a move out of
        // the member.
        std::optional<QByteArray> copy = data;
        co_return copy;
    }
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

namespace kelvadon::test {

// QCoro::waitFor for tasks that may throw: QCoro's own version never
// returns when the awaited task throws, so tests of raising operations use
// these, which rethrow the task's exception to the caller.
inline void await(QCoro::Task<> &&task)
{
    std::exception_ptr failure;
    auto wrapper = [](QCoro::Task<> t, std::exception_ptr &out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            out = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), failure));
    if (failure)
        std::rethrow_exception(failure);
}

template<typename T>
T await(QCoro::Task<T> &&task)
{
    std::exception_ptr failure;
    auto wrapper = [](QCoro::Task<T> t, std::exception_ptr &out) -> QCoro::Task<T> {
        try {
            co_return co_await std::move(t);
        } catch (...) {
            out = std::current_exception();
        }
        co_return T{};
    };
    T result = QCoro::waitFor(wrapper(std::move(task), failure));
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace kelvadon::test
