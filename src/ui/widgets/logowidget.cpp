/*
 * Renders the embedded SVG logo into a fixed square widget and offers the same resource as an
 * icon.
 */
#include "logowidget.h"

#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace kelvadon {

LogoWidget::LogoWidget(int size, QWidget *parent)
    : QWidget(parent)
    , m_renderer(new QSvgRenderer(u":/kelvadon/logo.svg"_s, this))
    , m_size(size)
{
    setFixedSize(size, size);
}

bool LogoWidget::isValid() const
{
    return m_renderer->isValid();
}

QIcon LogoWidget::icon()
{
    return QIcon(u":/kelvadon/logo.svg"_s);
}

void LogoWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaled to the whole rect, so the vector stays sharp at any pixel ratio.
    m_renderer->render(&painter, QRectF(rect()));
}

} // namespace kelvadon
