#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace kelvadon {

// A hosting request failed: status 0 for a network failure (no answer),
// else the HTTP status of the refusal. `message` is fit for the screen; it
// never holds credentials.
class HostingError : public std::runtime_error {
public:
    HostingError(int statusCode, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_statusCode(statusCode)
        , m_message(message)
    {
    }
    int statusCode() const { return m_statusCode; }
    const QString &message() const { return m_message; }

private:
    int m_statusCode;
    QString m_message;
};

// An anonymous read refused with 401, 403 or 404: the screens offer a
// sign-in on it. Requests made with an account never raise it.
class ApiAuthException : public std::runtime_error {
public:
    ApiAuthException(int statusCode, const QString &message);
    int statusCode() const { return m_statusCode; }
    const QString &message() const { return m_message; }
    // "ApiAuthException(<status>): <message>"
    QString toString() const;

    // Built from a refused answer (status 401, 403 or 404), picking the
    // message by status and by whether the answer says it was
    // rate-limited (header "x-ratelimit-remaining: 0", or "rate limit" in
    // the JSON "message" or in a text body).
    static ApiAuthException fromResponse(int statusCode, const QByteArray &rateLimitRemaining,
                                         const QByteArray &body);
    static bool isRateLimited(const QByteArray &rateLimitRemaining, const QByteArray &body);

private:
    int m_statusCode;
    QString m_message;
};

} // namespace kelvadon
