/*
 * Builds the ApiAuthException that reports authentication, permission, rate-limit and not-found
 * answers. Its message is chosen from the HTTP status, the remaining-requests header and the
 * response body.
 */
#include "hosting/hostingerrors.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace kelvadon {

ApiAuthException::ApiAuthException(int statusCode, const QString &message)
    : std::runtime_error(u"ApiAuthException(%1): %2"_s.arg(statusCode).arg(message).toStdString())
    , m_statusCode(statusCode)
    , m_message(message)
{
}

QString ApiAuthException::toString() const
{
    return u"ApiAuthException(%1): %2"_s.arg(m_statusCode).arg(m_message);
}

bool ApiAuthException::isRateLimited(const QByteArray &rateLimitRemaining, const QByteArray &body)
{
    // A remaining count of "0", with surrounding spaces ignored, decides the case at once without
    // reading the body.
    if (rateLimitRemaining.trimmed() == "0")
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject()) {
            const QJsonValue message = doc.object().value("message"_L1);
            return message.isString() && message.toString().contains("rate limit"_L1, Qt::CaseInsensitive);
        }
        // Valid JSON that is not an object, such as an array, never counts as rate limiting.
        return false;
    }
    // Only a body that fails to parse as JSON is searched as plain text.
    return QString::fromUtf8(body).contains("rate limit"_L1, Qt::CaseInsensitive);
}

ApiAuthException ApiAuthException::fromResponse(int statusCode, const QByteArray &rateLimitRemaining,
                                                const QByteArray &body)
{
    // A 403 counts as rate limiting only when isRateLimited agrees; otherwise it falls through to
    // the forbidden message below.
    if (statusCode == 403 && isRateLimited(rateLimitRemaining, body))
        return {statusCode, u"API rate limit exceeded — sign in for higher limits"_s};
    if (statusCode == 401)
        return {statusCode, u"Authentication required to access this resource"_s};
    if (statusCode == 403)
        return {statusCode, u"Access forbidden — this may be a private repository"_s};
    // Every other status, such as 404 or 500, gets the not-found message.
    return {statusCode, u"Repository not found — it may be private or require authentication"_s};
}

} // namespace kelvadon
