#pragma once

#include <QMainWindow>

namespace kelvadon {

class Router;
class ThemeService;

// The root window: applies the theme app-wide (again on every change of
// ThemeService) and hosts the router that shows the top-level screens.
class GitHubBrowserApp : public QMainWindow {
    Q_OBJECT
public:
    explicit GitHubBrowserApp(ThemeService &theme, QWidget *parent = nullptr);

    Router &router() { return *m_router; }

private:
    void _applyTheme();

    ThemeService &m_theme;
    Router *m_router;
};

} // namespace kelvadon
