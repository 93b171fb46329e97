/*
 * Draws an indeterminate spinner whose every frame is derived from a clock started at
 * construction; the timer only triggers repaints, and it runs just while the widget is shown.
 */
#include "progressring.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kelvadon {

ProgressRing::ProgressRing(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

void ProgressRing::setStrokeWidth(qreal width)
{
    m_strokeWidth = width;
    update();
}

void ProgressRing::setDiameter(int diameter)
{
    m_diameter = diameter;
    updateGeometry();
    update();
}

QSize ProgressRing::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // Half the stroke plus half a pixel keeps the antialiased pen inside the widget: the default
    // 4.5 insets the box by 2.75 on each side.
    const qreal inset = m_strokeWidth / 2 + 0.5;
    const QRectF box((width() - side) / 2 + inset, (height() - side) / 2 + inset, side - 2 * inset,
                     side - 2 * inset);

    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.08);
    painter.setPen(QPen(track, m_strokeWidth));
    painter.drawEllipse(box);

    // A 2 s cycle: the arc's length swings between 10 and 270 degrees while
    // the whole ring turns, as the Fluent ring does.
    const qreal t = (m_clock.elapsed() % 2000) / 2000.0;
    const qreal swing = (1 - std::cos(t * 2 * M_PI)) / 2;
    const qreal span = 10 + 260 * swing;
    // 0.36 degrees per millisecond is one turn per second, added to the start's own 360 degrees
    // per 2 s cycle.
    const qreal rotation = std::fmod(m_clock.elapsed() * 0.36, 360.0);
    const qreal start = -(rotation + t * 360);

    QPen pen(palette().color(QPalette::Highlight), m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt angles are sixteenths of a degree, positive counter-clockwise, so the negated values
    // sweep clockwise; at 500 ms the span is 140 and the start is -270.
    painter.drawArc(box, int(start * 16), int(-span * 16));
}

} // namespace kelvadon
