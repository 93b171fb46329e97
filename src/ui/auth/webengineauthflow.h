#pragma once

#include "accounts/webauthflow.h"

#include <QPointer>

class QWidget;

namespace kelvadon {

// Registers the "kelvadon" callback scheme with the web engine. Must run
// before the QApplication is created.
void registerAuthCallbackScheme();

// Web sign-in in an embedded browser window. The window shows the
// service's sign-in page, catches the redirect to the callback scheme,
// closes itself and hands back the callback address. Closing the window
// first raises WebAuthError. The engine is created per sign-in and goes
// with its window: it costs well over 100 MB while open.
class WebEngineAuthFlow final : public WebAuthFlow {
public:
    explicit WebEngineAuthFlow(QWidget *parentWindow = nullptr) : m_parent(parentWindow) {}
    void setParentWindow(QWidget *parent) { m_parent = parent; }

    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace kelvadon
