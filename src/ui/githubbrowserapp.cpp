/*
 * Creates the root window with the router as its central widget. The app-wide theme is applied at
 * construction and again each time the theme service reports a change.
 */
#include "githubbrowserapp.h"

#include "navigation/router.h"
#include "services/themeservice.h"
#include "theme/theme.h"
#include "widgets/logowidget.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace kelvadon {

GitHubBrowserApp::GitHubBrowserApp(ThemeService &theme, QWidget *parent)
    : QMainWindow(parent)
    , m_theme(theme)
    , m_router(new Router(this))
{
    // The home shell sets the title per open repository.
    setWindowTitle(u"Kelvadon"_s);
    setWindowIcon(LogoWidget::icon());
    setCentralWidget(m_router);
    resize(1180, 780);
    setMinimumSize(480, 560);
    connect(&m_theme, &ThemeService::changed, this, &GitHubBrowserApp::_applyTheme);
    _applyTheme();
}

void GitHubBrowserApp::_applyTheme()
{
    // Does nothing unless the application object is a QApplication.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        applyTheme(*app, m_theme.isDarkMode() ? createDarkTheme() : createLightTheme());
}

} // namespace kelvadon
