#pragma once

#include <QMetaType>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace kelvadon {

// A failure reported as a value: backend operations never throw into their
// callers, they hand back one of these instead.
struct Error {
    // Parse's numeric error codes where the server gave one; the transport
    // codes below otherwise.
    int code = 0;
    QString message;
    // HTTP status of the answer, 0 when none arrived (network failure).
    int httpStatus = 0;

    // Codes used for failures that did not come from the server's JSON body.
    // They match the ones the Parse SDKs use for the same situations.
    static constexpr int ConnectionFailed = 100;
    static constexpr int InvalidJson = 107;
    static constexpr int Timeout = 124;
    static constexpr int OtherCause = -1;
};

template<typename T>
class [[nodiscard]] Result {
public:
    // Default-constructed means "never completed"; QCoro::waitFor needs it.
    Result() : m_data(std::in_place_index<1>, Error{Error::OtherCause, QStringLiteral("The operation did not complete."), 0}) {}
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_data); }
    T &value() & { return std::get<0>(m_data); }
    T &&value() && { return std::get<0>(std::move(m_data)); }
    const T *operator->() const { return &value(); }
    const T &operator*() const & { return value(); }

    const Error &error() const { return std::get<1>(m_data); }

    T valueOr(T fallback) const & { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_data;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

} // namespace kelvadon

Q_DECLARE_METATYPE(kelvadon::Error)
