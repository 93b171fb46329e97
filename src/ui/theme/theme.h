#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QPalette;
class QWidget;

namespace kelvadon {

// The shades of an accent colour, darkest to lightest.
struct AccentColor {
    QColor darkest, darker, dark, normal, light, lighter, lightest;
};

// Everything the app's look is made of. Widgets that paint themselves read
// the palette (set from these) so that a theme switch repaints them.
struct Theme {
    bool dark = false;
    AccentColor accent;
    QColor scaffoldBackground;
    QColor cardBackground;
    QColor inactiveBackground;
    QColor inactiveForeground;
    QColor foreground;
    QColor border;
    QColor inputBackground;
    // Fill of primary buttons and the text on it.
    QColor accentFill;
    QColor onAccent;
    QColor error;
    QColor success;
    QColor warning;
};

Theme createLightTheme();
Theme createDarkTheme();

// Installs the theme for every widget of the application: style, palette
// and style sheet. Calling it again switches every open window live.
void applyTheme(QApplication &app, const Theme &theme);

// "Consolas", else "Courier New", else the system's monospace family, and
// always a fixed-pitch face: on systems without the first two the generic
// family name alone can resolve to a proportional font.
QFont monospaceFont(qreal pointSize = 0);

// Whether a widget is drawn in a dark theme: its palette's base is dark.
// Widgets that pick their own colours ask this on every palette change.
bool isDarkTheme(const QPalette &palette);
bool isDarkTheme(const QWidget *widget);

} // namespace kelvadon
