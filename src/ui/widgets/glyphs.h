#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace kelvadon {

// Small line icons drawn with the painter, so they follow any colour and
// pixel ratio without image files.
enum class Glyph {
    document,
    error,
    comment,
    commentFilled,
    defect,
    add,
    person,
    folderClosed,
    folderOpen,
    chevronRight,
    chevronDown,
    fileAdded,
    fileRemoved,
    fileRenamed,
    fileModified,
    commit,   // a node on a line
    calendar,
    refresh,
    send,
    trash,
};

void paintGlyph(QPainter &painter, const QRectF &box, Glyph glyph, const QColor &color);
QIcon glyphIcon(Glyph glyph, const QColor &color, int size = 16);

} // namespace kelvadon
