/*
 * Paints a fixed-size pill with centred text in a smaller bold font. The fill and text colours
 * fall back to the palette's Highlight and HighlightedText until setColors supplies valid colours.
 * setText also calls updateGeometry because the width follows the text.
 */
#include "badge.h"

#include <QPainter>

namespace kelvadon {

Badge::Badge(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Badge::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void Badge::setColors(const QColor &fill, const QColor &textColor)
{
    m_fill = fill;
    m_textColor = textColor;
    update();
}

QSize Badge::sizeHint() const
{
    const QFontMetrics fm(font());
    const int h = fm.height() + 4;
    // The width is the text advance plus 14 px but never less than the height, so a single digit
    // still gives a circle.
    return {std::max(h, fm.horizontalAdvance(m_text) + 14), h};
}

void Badge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill.isValid() ? m_fill : palette().color(QPalette::Highlight));
    const QRectF r = rect();
    // A radius of half the height makes both ends fully round.
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.setPen(m_textColor.isValid() ? m_textColor : palette().color(QPalette::HighlightedText));
    painter.drawText(r, Qt::AlignCenter, m_text);
}

} // namespace kelvadon
