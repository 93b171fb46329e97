#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace kelvadon {

// The sign-in window was closed, or the page could not be shown.
class WebAuthError : public std::runtime_error {
public:
    explicit WebAuthError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Shows a sign-in page and returns the address the service redirected to
// as soon as it uses `callbackScheme`. Raises WebAuthError when the user
// closes the window first. The desktop implementation is an embedded
// browser window (src/ui); tests may script the callback.
class WebAuthFlow {
public:
    virtual ~WebAuthFlow() = default;
    virtual QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) = 0;
};

} // namespace kelvadon
