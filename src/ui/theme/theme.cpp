/*
 * Defines the light and dark colour sets and installs one for the whole application as the Fusion
 * style, a palette and a style sheet built from the same colours. Widgets elsewhere pick variants
 * by setting properties such as role, accent or link, which the sheet's selectors match. It also
 * picks a monospaced font and tells whether a palette is dark from its base colour.
 */
#include "theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPalette>
#include <QWidget>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

QString rgba(const QColor &c)
{
    // Writes each channel as a 0–255 integer for use inside the style sheet.
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor argb(quint32 value)
{
    // The value is read as 0xAARRGGBB, with alpha first.
    return QColor::fromRgba(value);
}

} // namespace

Theme createLightTheme()
{
    Theme t;
    t.dark = false;
    // The toolkit's standard blue accent.
    t.accent = {argb(0xFF004A83), argb(0xFF005494), argb(0xFF0066B4), argb(0xFF0078D4),
                argb(0xFF268CDC), argb(0xFF4CA0E0), argb(0xFF60ABE4)};
    t.scaffoldBackground = argb(0xFFFFFFFF);
    t.cardBackground = argb(0xFFFFFFFF);
    t.inactiveBackground = argb(0xFFE8E8E8);
    t.inactiveForeground = argb(0xFF5C5C5C);
    t.foreground = argb(0xE4000000);
    t.border = argb(0xFFE0E0E0);
    t.inputBackground = argb(0xFFFBFBFB);
    // The filled accent uses the dark shade in the light theme and the darkest shade in the dark
    // theme.
    t.accentFill = t.accent.dark;
    t.onAccent = argb(0xFFFFFFFF);
    t.error = argb(0xFFC42B1C);
    t.success = argb(0xFF0F7B0F);
    t.warning = argb(0xFF9D5D00);
    return t;
}

Theme createDarkTheme()
{
    Theme t;
    t.dark = true;
    t.accent = {argb(0xFF1F6FEB), argb(0xFF388BFD), argb(0xFF58A6FF), argb(0xFF58A6FF),
                argb(0xFF79C0FF), argb(0xFFA5D6FF), argb(0xFFCAE8FF)};
    t.scaffoldBackground = argb(0xFF0D1117);
    t.cardBackground = argb(0xFF161B22);
    t.inactiveBackground = argb(0xFF21262D);
    t.inactiveForeground = argb(0xFF8B949E);
    t.foreground = argb(0xFFFFFFFF);
    t.border = argb(0xFF30363D);
    t.inputBackground = argb(0xFF0D1117);
    t.accentFill = t.accent.darkest;
    t.onAccent = argb(0xFFFFFFFF);
    t.error = argb(0xFFFF99A4);
    t.success = argb(0xFF6CCB5F);
    t.warning = argb(0xFFFCE100);
    return t;
}

namespace {

// QFontInfo::fixedPitch() is unreliable for some monospaced faces (Noto
// Sans Mono reports false): compare the widths of a narrow and a wide glyph.
bool isMonospaced(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
}

} // namespace

QFont monospaceFont(qreal pointSize)
{
    auto make = [pointSize](const QStringList &families) {
        QFont font;
        font.setFamilies(families);
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        // A size of zero or less keeps the default font size.
        if (pointSize > 0)
            font.setPointSizeF(pointSize);
        return font;
    };
    const QFont preferred = make({u"Consolas"_s, u"Courier New"_s, u"monospace"_s});
    // The preferred list is kept only when the face it resolves to really is fixed width.
    if (isMonospaced(preferred))
        return preferred;
    // Systems where none of the three names leads to a fixed-width face.
    for (const QString &family : {u"DejaVu Sans Mono"_s, u"Noto Sans Mono"_s, u"Liberation Mono"_s}) {
        const QFont candidate = make({family});
        // The resolved family must be the one asked for; otherwise substitution could return some
        // other face that happens to pass the width test.
        if (QFontInfo(candidate).family() == family && isMonospaced(candidate))
            return candidate;
    }
    // Last resort: the system's fixed font, resized the same way.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (pointSize > 0)
        fixed.setPointSizeF(pointSize);
    return fixed;
}

void applyTheme(QApplication &app, const Theme &t)
{
    // Fusion draws the same on every platform and honours the palette
    // fully; the style sheet adds the rounded Fluent shapes on top.
    if (app.style()->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(u"Fusion"_s));

    // Starts from a default palette, so roles not set here keep their default colours.
    QPalette p;
    p.setColor(QPalette::Window, t.scaffoldBackground);
    p.setColor(QPalette::WindowText, t.foreground);
    p.setColor(QPalette::Base, t.cardBackground);
    p.setColor(QPalette::AlternateBase, t.inactiveBackground);
    p.setColor(QPalette::Text, t.foreground);
    p.setColor(QPalette::Button, t.inactiveBackground);
    p.setColor(QPalette::ButtonText, t.foreground);
    p.setColor(QPalette::Highlight, t.accent.normal);
    p.setColor(QPalette::HighlightedText, t.onAccent);
    p.setColor(QPalette::Link, t.dark ? t.accent.normal : t.accent.dark);
    p.setColor(QPalette::PlaceholderText, t.inactiveForeground);
    p.setColor(QPalette::ToolTipBase, t.cardBackground);
    p.setColor(QPalette::ToolTipText, t.foreground);
    p.setColor(QPalette::Mid, t.border);
    p.setColor(QPalette::Dark, t.inactiveForeground);
    p.setColor(QPalette::BrightText, t.error);
    // Disabled text in all three text roles uses the inactive foreground.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, t.inactiveForeground);
    app.setPalette(p);

    QColor hover = t.inactiveBackground;
    // Hover is the inactive background made 25% lighter on dark themes or 6% darker on light ones.
    hover = t.dark ? hover.lighter(125) : hover.darker(106);
    QColor accentHover = t.dark ? t.accentFill.lighter(115) : t.accentFill.lighter(112);
    QColor disabledFill = t.inactiveBackground;
    QColor subtleText = t.inactiveForeground;

    // Each multi-argument arg call fills the lowest placeholders still present. The first nine
    // colours fill %1 to %9, the next six fill %10 to %15, and the last fills %16. Adding a colour
    // means adding a placeholder in this numbering.
    const QString sheet = uR"(
QWidget#page { background: %1; }
QLabel { background: transparent; }
QLabel[role="title"] { font-size: 28pt; font-weight: 700; }
QLabel[role="subtitle"] { color: %4; font-size: 11pt; }
QLabel[role="fieldLabel"] { font-weight: 600; }
QLabel[role="hint"] { color: %4; }
QLabel[role="error"] { color: %11; }
QLabel[role="accentText"] { color: %15; }
QLabel[role="successText"] { color: %16; }
QLineEdit {
    background: %7; color: %5; border: 1px solid %6; border-bottom: 1px solid %4;
    border-radius: 5px; padding: 6px 10px; selection-background-color: %8; min-height: 20px;
    lineedit-password-character: 8226;
}
QLineEdit:hover { border-color: %9; border-bottom-color: %4; }
QLineEdit:focus { border-bottom: 2px solid %8; padding-bottom: 5px; }
QLineEdit:disabled { color: %4; background: %3; }
QPushButton {
    background: %3; color: %5; border: 1px solid %6; border-radius: 5px; padding: 6px 16px; min-height: 20px;
}
QPushButton:hover { background: %9; }
QPushButton:disabled { color: %4; }
QPushButton[accent="true"] { background: %10; color: %12; border: 1px solid %10; font-weight: 600; }
QPushButton[accent="true"]:hover { background: %13; border-color: %13; }
QPushButton[accent="true"]:disabled { background: %14; border-color: %14; color: %4; }
QPushButton[link="true"] { background: transparent; border: none; color: %15; padding: 2px 6px; }
QPushButton[link="true"]:hover { text-decoration: underline; }
QPushButton[link="true"]:disabled { color: %4; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QDialog { background: %2; }
QToolTip { background: %2; color: %5; border: 1px solid %6; padding: 4px; }
)"_s.arg(rgba(t.scaffoldBackground), rgba(t.cardBackground), rgba(t.inactiveBackground), rgba(subtleText),
         rgba(t.foreground), rgba(t.border), rgba(t.inputBackground), rgba(t.accent.normal), rgba(hover))
        .arg(rgba(t.accentFill), rgba(t.error), rgba(t.onAccent), rgba(accentHover), rgba(disabledFill),
             rgba(t.dark ? t.accent.normal : t.accent.dark))
        .arg(rgba(t.success));
    // This replaces any earlier app style sheet, so applying a theme again swaps the whole look.
    app.setStyleSheet(sheet);
}

bool isDarkTheme(const QPalette &palette)
{
    // Lightness runs from 0 to 255: a base colour with lightness 40 counts as dark, and one with
    // 200 counts as light.
    return palette.color(QPalette::Base).lightness() < 128;
}

bool isDarkTheme(const QWidget *widget)
{
    // Reads the widget's own palette, which can differ from the application's.
    return isDarkTheme(widget->palette());
}

} // namespace kelvadon
