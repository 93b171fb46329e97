/*
 * Paints its own rounded rectangle: Base fill, 1 px Mid border and a radius set by setRadius.
 * Style-sheet background painting is switched off.
 */
#include "card.h"

#include <QPainter>

namespace kelvadon {

Card::Card(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void Card::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Base));
    // The half-pixel inset puts the 1 px pen on whole pixels so the border is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace kelvadon
