/*
 * Draws vector icons onto any QPainter by mapping a 16 × 16 design grid onto the target box, and
 * bakes them into QIcons at 1× and 2× pixel ratios. paintGlyph saves the painter state and applies
 * the translate-and-scale transform. It then dispatches on the glyph to inline drawing or to the
 * shared helpers, and restores the state, so the caller's pen, brush and transform are left as
 * they were. glyphIcon renders each ratio into a transparent pixmap through the same paintGlyph
 * call.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kelvadon {

namespace {

// Glyphs are drawn on a 16 × 16 grid, scaled into the box.
void drawDocument(QPainter &p, const QColor &c)
{
    // The outline runs from the top-left to the cut corner between (9.5, 1.5) and (12.5, 4.5); the
    // two lines drawn after it form the folded flap.
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(9.5, 1.5);
    path.lineTo(12.5, 4.5);
    path.lineTo(12.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    p.setPen(QPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
}

void drawBubble(QPainter &p, const QColor &c, bool filled)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 2.5, 13, 9), 2.5, 2.5);
    QPainterPath tail;
    tail.moveTo(4.5, 11);
    tail.lineTo(4.5, 14.5);
    tail.lineTo(8, 11);
    tail.closeSubpath();
    // Uniting the tail with the rounded body gives one outline, so the stroke leaves no seam where
    // the tail joins.
    path = path.united(tail);
    p.setPen(QPen(c, 1.2));
    p.setBrush(filled ? QBrush(c) : QBrush(Qt::NoBrush));
    p.drawPath(path);
}

void drawFolder(QPainter &p, const QColor &c, bool open)
{
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    // The outline is drawn a little darker than the fill. An open folder also darkens its back, so
    // the front flap drawn over it in the plain colour stands out.
    p.setPen(QPen(c.darker(130), 0.8));
    p.setBrush(open ? c.darker(115) : c);
    p.drawPath(back);
    if (open) {
        QPainterPath front;
        front.moveTo(3.5, 7);
        front.lineTo(15.5, 7);
        front.lineTo(13.5, 13.5);
        front.lineTo(1.5, 13.5);
        front.closeSubpath();
        p.setBrush(c);
        p.drawPath(front);
    }
}

void drawStatusSquare(QPainter &p, const QColor &c)
{
    p.setPen(QPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2, 12, 12), 2.5, 2.5);
}

} // namespace

void paintGlyph(QPainter &p, const QRectF &box, Glyph glyph, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 16.0, box.height() / 16.0);
    // This is the shared stroke for line glyphs, in grid units. Because the painter is scaled and
    // the pen is not cosmetic, its 1.4 width grows with the box: 2.8 pixels in a 32-pixel box.
    QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case Glyph::document:
        drawDocument(p, color);
        break;
    case Glyph::error:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        // The cross is white whatever colour is passed, so it shows against the filled disc.
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case Glyph::comment:
        drawBubble(p, color, false);
        break;
    case Glyph::commentFilled:
        drawBubble(p, color, true);
        break;
    case Glyph::defect: {
        // A bug: body, head and legs.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(4.5, 5, 7, 9.5));
        p.drawEllipse(QRectF(5.5, 1.8, 5, 4));
        p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap));
        // Three pairs of legs, each slanting one unit upward as it leaves the body's sides at x
        // 4.5 and 11.5.
        for (qreal y : {7.0, 9.5, 12.0}) {
            p.drawLine(QPointF(4.5, y), QPointF(1.8, y - 1));
            p.drawLine(QPointF(11.5, y), QPointF(14.2, y - 1));
        }
        break;
    }
    case Glyph::add:
        p.setPen(pen);
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case Glyph::person:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        // Qt angles are in sixteenths of a degree, so 0 to 180 × 16 is the upper half of a 12-wide
        // circle, running from y 8.5 down to its centre at 14.5.
        p.drawChord(QRectF(2, 8.5, 12, 12), 0, 180 * 16);
        break;
    case Glyph::folderClosed:
        drawFolder(p, color, false);
        break;
    case Glyph::folderOpen:
        drawFolder(p, color, true);
        break;
    case Glyph::chevronRight:
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(6, 3.5), QPointF(10.5, 8), QPointF(6, 12.5)}));
        break;
    case Glyph::chevronDown:
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(3.5, 6), QPointF(8, 10.5), QPointF(12.5, 6)}));
        break;
    case Glyph::fileAdded:
        drawStatusSquare(p, color);
        p.setPen(pen);
        p.drawLine(QPointF(8, 5), QPointF(8, 11));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        break;
    case Glyph::fileRemoved:
        drawStatusSquare(p, color);
        p.setPen(pen);
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        break;
    case Glyph::fileRenamed:
        drawStatusSquare(p, color);
        p.setPen(pen);
        p.drawLine(QPointF(4.5, 8), QPointF(11, 8));
        p.drawPolyline(QPolygonF({QPointF(8.5, 5.5), QPointF(11, 8), QPointF(8.5, 10.5)}));
        break;
    case Glyph::fileModified:
        drawStatusSquare(p, color);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        break;
    case Glyph::commit:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 5, 6, 6));
        p.drawLine(QPointF(0.5, 8), QPointF(5, 8));
        p.drawLine(QPointF(11, 8), QPointF(15.5, 8));
        break;
    case Glyph::calendar:
        p.setPen(QPen(color, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 1.5, 1.5);
        p.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
        p.setPen(pen);
        p.drawLine(QPointF(5, 1), QPointF(5, 3.5));
        p.drawLine(QPointF(11, 1), QPointF(11, 3.5));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (qreal x : {4.0, 7.0, 10.0})
            p.drawRect(QRectF(x, 8.5, 2, 2));
        break;
    case Glyph::refresh: {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Starting at 60° and sweeping 280° counter-clockwise leaves an 80° gap at the upper
        // right, where the arrow head goes.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
        // Arrow head at the arc's open end (upper right).
        const QPointF tip(11.25, 3.24);
        p.drawPolyline(QPolygonF({QPointF(8.3, 1.8), tip, QPointF(10.6, 6.3)}));
        break;
    }
    case Glyph::send: {
        QPainterPath plane;
        plane.moveTo(1.5, 2);
        plane.lineTo(14.5, 8);
        plane.lineTo(1.5, 14);
        plane.lineTo(3.5, 8);
        plane.closeSubpath();
        p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color);
        p.drawPath(plane);
        break;
    }
    case Glyph::trash:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(2, 4), QPointF(14, 4));
        p.drawLine(QPointF(6, 4), QPointF(6.5, 1.8));
        p.drawLine(QPointF(6.5, 1.8), QPointF(9.5, 1.8));
        p.drawLine(QPointF(9.5, 1.8), QPointF(10, 4));
        p.drawPolyline(QPolygonF({QPointF(3.5, 4), QPointF(4.5, 14.5), QPointF(11.5, 14.5), QPointF(12.5, 4)}));
        p.drawLine(QPointF(6.5, 7), QPointF(6.5, 12));
        p.drawLine(QPointF(9.5, 7), QPointF(9.5, 12));
        break;
    }
    p.restore();
}

QIcon glyphIcon(Glyph glyph, const QColor &color, int size)
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        // Each pixmap has size × ratio device pixels with its device pixel ratio set, so painting
        // the size × size logical box fills it. At ratio 2, a 16 icon becomes a 32-pixel pixmap.
        QPixmap pixmap(int(size * ratio), int(size * ratio));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintGlyph(painter, QRectF(0, 0, size, size), glyph, color);
        // Painting ends before the pixmap is handed to the icon, so the icon receives the finished
        // image.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace kelvadon
