/*
 * A scroll area that paints diff or full-file rows itself, one fixed-height row per line. It can
 * also place arbitrary extra widgets under chosen rows. _row normalises either source into a type,
 * number and text. relayoutExtras measures the extras into a sorted anchor list with running
 * height sums. _rowTop, rowAtViewportY, painting and the scroll ranges use that list to map
 * between content y and rows. Viewport mouse events track the hovered row and turn clicks on the
 * gutter add button into addCommentRequested.
 */
#include "difflinesview.h"

#include "glyphs.h"
#include "theme/theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// The side of the gutter's add button and markers, in pixels.
constexpr int kMarkerSize = 12;
constexpr int kTabWidth = 4;
// Room left of the prefix and after the longest text: the "14 + 20" of the
// width estimate is gutter + these.
constexpr int kTextPadding = 4;

// Replaces each tab with spaces up to the next multiple of 4 columns in the output. For example,
// "ab\tc" becomes "ab" plus two spaces plus "c", and "\tx" becomes four spaces plus "x".
QString expandTabs(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        if (c == u'\t')
            out.append(QString(kTabWidth - out.size() % kTabWidth, u' '));
        else
            out.append(c);
    }
    return out;
}

} // namespace

DiffLinesView::DiffLinesView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // With both bars always present, the viewport's size does not change as the content grows or
    // shrinks.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    // Mouse tracking delivers MouseMove without a button held, which hover highlighting needs.
    viewport()->setMouseTracking(true);
    // The viewport is not auto-filled because paintEvent fills the clip itself.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kDiffRowHeight * 3);
    horizontalScrollBar()->setSingleStep(kDiffCharWidth * 4);
    _applyFont();
    m_colors = DiffColors::forTheme(isDarkTheme(palette()));
}

// Sets a 13 px monospace font with Monaco inserted right after Courier New when that is listed. It
// caches the width of "M" and the rounded-up ascent, treating every character as that wide for
// column and baseline math.
void DiffLinesView::_applyFont()
{
    QFont font = monospaceFont();
    QStringList families = font.families();
    if (const qsizetype i = families.indexOf(u"Courier New"_s); i >= 0)
        families.insert(i + 1, u"Monaco"_s);
    font.setFamilies(families);
    font.setPixelSize(13);
    viewport()->setFont(font);
    const QFontMetricsF fm(font);
    m_charWidth = fm.horizontalAdvance(u'M');
    m_ascent = int(std::ceil(fm.ascent()));
}

// Switches to diff mode and clears the full-context rows. Hover is reset because row indexes now
// refer to other lines. Column widths come from the extent rather than being measured here.
void DiffLinesView::setDiffLines(const PatchLines &lines, const DiffExtent &extent)
{
    m_full = false;
    m_diff = lines;
    m_fullLines = {};
    m_numberColumnWidth = extent.numberColumnWidth();
    m_contentWidth = extent.contentWidth();
    m_hoveredRow = -1;
    _updateScrollBars();
    viewport()->update();
}

void DiffLinesView::setFullContextLines(const QList<FullContextLine> &lines, const DiffExtent &extent)
{
    m_full = true;
    m_fullLines = lines;
    m_diff = {};
    m_numberColumnWidth = extent.numberColumnWidth();
    m_contentWidth = extent.contentWidth();
    m_hoveredRow = -1;
    _updateScrollBars();
    viewport()->update();
}

void DiffLinesView::setCommentingEnabled(bool enabled)
{
    if (m_commenting == enabled)
        return;
    m_commenting = enabled;
    viewport()->update();
}

// Maps a row to a marker: true paints a defect marker, false a comment marker.
void DiffLinesView::setMarkers(const QHash<int, bool> &markers)
{
    m_markers = markers;
    viewport()->update();
}

int DiffLinesView::rowCount() const
{
    return int(m_full ? m_fullLines.size() : m_diff.size());
}

// The row must be in range. Deletions carry their old line number, other non-header diff lines
// their new one, and headers none. Full-context rows are only additions or context.
DiffLinesView::RowView DiffLinesView::_row(int row) const
{
    RowView v;
    if (m_full) {
        const FullContextLine &l = m_fullLines[row];
        v.type = l.isAddition ? DiffLineType::addition : DiffLineType::context;
        v.number = l.lineNumber;
        v.text = l.content;
    } else {
        const DiffLine &l = m_diff[row];
        v.type = l.type;
        v.text = l.content;
        if (l.type == DiffLineType::deletion)
            v.number = l.oldLineNumber;
        else if (l.type != DiffLineType::header)
            v.number = l.newLineNumber;
    }
    return v;
}

// Old extras that are still viewport children and missing from the new map are hidden and deleted
// later. Widgets present in both maps survive. Null values are skipped and the rest are reparented
// into the viewport. QMap iterates keys in ascending order, which keeps the anchors sorted.
void DiffLinesView::setExtras(const QMap<int, QWidget *> &extras)
{
    QSet<QWidget *> kept;
    for (QWidget *w : extras)
        kept.insert(w);
    for (const QPointer<QWidget> &w : std::as_const(m_extras)) {
        if (w && w->parent() == viewport() && !kept.contains(w.data())) {
            w->hide();
            w->deleteLater();
        }
    }
    m_extras.clear();
    for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
        if (!it.value())
            continue;
        it.value()->setParent(viewport());
        m_extras.insert(it.key(), it.value());
    }
    relayoutExtras();
}

QWidget *DiffLinesView::extra(int row) const
{
    return m_extras.value(row);
}

// Builds m_anchors in ascending row order, each with its measured height and "before", the sum of
// earlier extras' heights. For example, extras of 40 and 30 px under rows 2 and 5 give (row 2,
// height 40, before 0) and (row 5, height 30, before 40), with a total of 70. Extras keyed outside
// the current rows are skipped.
void DiffLinesView::relayoutExtras()
{
    m_anchors.clear();
    m_anchors.reserve(m_extras.size());
    qint64 sum = 0;
    const int width = viewport()->width();
    for (auto it = m_extras.cbegin(); it != m_extras.cend(); ++it) {
        QWidget *w = it->data();
        if (!w || it.key() < 0 || it.key() >= rowCount())
            continue;
        // Style sheets apply on polish; measure with them.
        w->ensurePolished();
        const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        m_anchors.push_back({it.key(), std::max(0, h), sum});
        sum += std::max(0, h);
    }
    m_extrasTotal = sum;
    _updateScrollBars();
    _placeExtras();
    viewport()->update();
}

// An extra sits below its row, so it adds only to later rows. With the anchors above, row 2 gives
// 0, row 5 gives 40 and row 6 gives 70.
qint64 DiffLinesView::_extraBefore(int row) const
{
    // Anchors with anchor.row < row.
    auto it = std::lower_bound(m_anchors.cbegin(), m_anchors.cend(), row,
                               [](const Anchor &a, int r) { return a.row < r; });
    if (it == m_anchors.cbegin())
        return 0;
    const Anchor &last = *(it - 1);
    return last.before + last.height;
}

qint64 DiffLinesView::_rowTop(int row) const
{
    // Content y of a row's top: all earlier rows plus every extra above it, kept in 64 bits so
    // long files do not overflow.
    return qint64(row) * kDiffRowHeight + _extraBefore(row);
}

qint64 DiffLinesView::_contentHeight() const
{
    return qint64(rowCount()) * kDiffRowHeight + m_extrasTotal;
}

// Finds the first anchor whose extra is not wholly above y and subtracts everything before it to
// get a row index. An index past that anchor's row means y falls in its extra. For example, with
// 20 px rows and (row 2, height 40, before 0), y = 65 gives -1 and y = 105 gives row 3.
int DiffLinesView::rowAtViewportY(int viewportY) const
{
    const qint64 y = qint64(viewportY) + verticalScrollBar()->value();
    if (y < 0 || y >= _contentHeight())
        return -1;
    // Anchors whose extra ends at or above y: all their heights lie above.
    auto it = std::partition_point(m_anchors.cbegin(), m_anchors.cend(), [&](const Anchor &a) {
        return qint64(a.row + 1) * kDiffRowHeight + a.before + a.height <= y;
    });
    const qint64 above = it == m_anchors.cbegin() ? 0 : (it - 1)->before + (it - 1)->height;
    const qint64 row = (y - above) / kDiffRowHeight;
    if (it != m_anchors.cend() && row > it->row)
        return -1; // inside the extra under it->row
    return row < rowCount() ? int(row) : -1;
}

QRect DiffLinesView::rowRect(int row) const
{
    const qint64 top = _rowTop(row) - verticalScrollBar()->value();
    const int width = std::max(m_contentWidth, viewport()->width());
    // In viewport coordinates the left edge moves with the horizontal scroll. The width is at
    // least the content width, so backgrounds reach past the viewport.
    return QRect(-horizontalScrollBar()->value(), int(top), width, kDiffRowHeight);
}

QRect DiffLinesView::addButtonRect(int row) const
{
    const QRect r = rowRect(row);
    // Centred vertically in the row, 1 px in from the content's left edge.
    return QRect(r.left() + 1, r.top() + (kDiffRowHeight - kMarkerSize) / 2, kMarkerSize, kMarkerSize);
}

DiffLinesView::Gutter DiffLinesView::gutterAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return Gutter::none;
    // The add button takes priority on the hovered non-header row while commenting is on;
    // otherwise a marker shows if there is one.
    if (row == m_hoveredRow && m_commenting && _row(row).type != DiffLineType::header)
        return Gutter::addButton;
    if (auto it = m_markers.constFind(row); it != m_markers.cend())
        return *it ? Gutter::defectMarker : Gutter::commentMarker;
    return Gutter::none;
}

void DiffLinesView::scrollToStart()
{
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void DiffLinesView::ensureRowAndExtraVisible(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Scrolls just enough to show the row plus its own extra. When both cannot fit, the top check
    // runs last and wins. The value is clamped to the bar's maximum.
    const qint64 top = _rowTop(row);
    qint64 bottom = top + kDiffRowHeight;
    auto it = std::lower_bound(m_anchors.cbegin(), m_anchors.cend(), row,
                               [](const Anchor &a, int r) { return a.row < r; });
    if (it != m_anchors.cend() && it->row == row)
        bottom += it->height;
    QScrollBar *bar = verticalScrollBar();
    qint64 value = bar->value();
    const int height = viewport()->height();
    if (bottom > value + height)
        value = bottom - height;
    if (top < value)
        value = top;
    bar->setValue(int(std::min<qint64>(value, bar->maximum())));
}

void DiffLinesView::_updateScrollBars()
{
    const QSize vp = viewport()->size();
    const qint64 maxY = std::max<qint64>(0, _contentHeight() - vp.height());
    // The content height is 64-bit, but scroll bars take int, so the range is capped at INT_MAX.
    verticalScrollBar()->setRange(0, int(std::min<qint64>(maxY, INT_MAX)));
    verticalScrollBar()->setPageStep(vp.height());
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
}

void DiffLinesView::_placeExtras()
{
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    const int height = viewport()->height();
    for (const Anchor &a : m_anchors) {
        QWidget *w = m_extras.value(a.row);
        if (!w)
            continue;
        // An extra's top is its row's bottom: (row + 1) rows plus earlier extras, minus the
        // scroll. Only extras overlapping the viewport are positioned and shown.
        const qint64 top = qint64(a.row + 1) * kDiffRowHeight + a.before - scroll;
        const bool inView = top < height && top + a.height > 0;
        if (inView) {
            w->setGeometry(0, int(top), width, a.height);
            if (!w->isVisible())
                w->show();
        } else if (w->isVisible()) {
            w->hide();
        }
    }
}

void DiffLinesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Extras wrap their text at the viewport's width: re-measure.
    relayoutExtras();
}

void DiffLinesView::scrollContentsBy(int, int)
{
    // The deltas are ignored because everything is drawn from the scroll bar values. Repositioning
    // the extras and repainting replace Qt's pixel scroll.
    _placeExtras();
    viewport()->update();
}

void DiffLinesView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // Diff colours follow whether the new palette is dark.
        m_colors = DiffColors::forTheme(isDarkTheme(palette()));
        viewport()->update();
    } else if (event->type() == QEvent::FontChange) {
        // A font change re-applies the fixed monospace face and refreshes the cached metrics.
        _applyFont();
    }
}

void DiffLinesView::_setHovered(int row)
{
    if (row == m_hoveredRow)
        return;
    const int old = m_hoveredRow;
    m_hoveredRow = row;
    // Only the old and new rows' strips are repainted, clipped to the viewport.
    if (old >= 0 && old < rowCount())
        viewport()->update(rowRect(old).intersected(viewport()->rect()).adjusted(0, 0, 0, 0));
    if (row >= 0)
        viewport()->update(rowRect(row).intersected(viewport()->rect()));
}

bool DiffLinesView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *e = static_cast<QMouseEvent *>(event);
        _setHovered(rowAtViewportY(e->position().toPoint().y()));
        break;
    }
    case QEvent::Leave:
        _setHovered(-1);
        break;
    case QEvent::MouseButtonPress: {
        const auto *e = static_cast<QMouseEvent *>(event);
        const QPoint pos = e->position().toPoint();
        const int row = rowAtViewportY(pos.y());
        // The hover may not have been seen (a click without a move first).
        _setHovered(row);
        if (e->button() == Qt::LeftButton && gutterAt(row) == Gutter::addButton
            && addButtonRect(row).adjusted(-2, -4, 2, 4).contains(pos)) {
            Q_EMIT addCommentRequested(row);
            return true;
        }
        break;
    }
    case QEvent::ToolTip: {
        const auto *e = static_cast<QHelpEvent *>(event);
        const int row = rowAtViewportY(e->pos().y());
        if (gutterAt(row) == Gutter::addButton && addButtonRect(row).adjusted(-2, -4, 2, 4).contains(e->pos())) {
            QToolTip::showText(e->globalPos(), u"Add a comment"_s, viewport());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Always handled here. The tooltip appears only over the add button's hit area and is
        // hidden elsewhere.
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DiffLinesView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const QRect clip = event->rect();
    p.fillRect(clip, m_colors.plainBackground);
    const int n = rowCount();
    if (n == 0)
        return;
    // Painting starts at the row under the clip's top edge and stops once a row begins below the
    // clip.
    int row = rowAtViewportY(clip.top());
    if (row < 0) {
        // The top edge is on an extra: start at the row after it.
        const qint64 y = qint64(clip.top()) + verticalScrollBar()->value();
        auto it = std::partition_point(m_anchors.cbegin(), m_anchors.cend(), [&](const Anchor &a) {
            return qint64(a.row + 1) * kDiffRowHeight + a.before + a.height <= y;
        });
        // No anchor left means y is past the content, and n paints nothing.
        row = it == m_anchors.cend() ? n : it->row + 1;
    }
    const int left = horizontalScrollBar()->value();
    const int right = left + viewport()->width();
    for (; row < n; ++row) {
        const QRect r = rowRect(row);
        if (r.top() > clip.bottom())
            break;
        if (r.bottom() >= clip.top())
            _paintRow(p, row, r.top(), left, right);
    }
}

void DiffLinesView::_paintRow(QPainter &p, int row, int y, int left, int right)
{
    const RowView v = _row(row);
    const int width = std::max(m_contentWidth, viewport()->width());
    const QRect full(0, y, viewport()->width(), kDiffRowHeight);
    QColor background = m_colors.plainBackground, mark = m_colors.mutedText, text = m_colors.plainText;
    QChar prefix = u' ';
    switch (v.type) {
    case DiffLineType::header:
        background = m_colors.headerBackground;
        text = m_colors.headerText;
        break;
    case DiffLineType::addition:
        background = m_colors.additionBackground;
        mark = m_colors.additionMark;
        prefix = u'+';
        break;
    case DiffLineType::deletion:
        background = m_colors.deletionBackground;
        mark = m_colors.deletionMark;
        prefix = u'-';
        break;
    case DiffLineType::context:
        break;
    }
    // The background spans the content width starting at -left so it scrolls sideways. The header
    // rules cover only the viewport.
    p.fillRect(QRect(-left, y, width, kDiffRowHeight), background);
    if (v.type == DiffLineType::header) {
        p.setPen(m_colors.headerRule);
        p.drawLine(full.left(), y, full.right(), y);
        p.drawLine(full.left(), y + kDiffRowHeight - 1, full.right(), y + kDiffRowHeight - 1);
    }

    // Gutter.
    switch (gutterAt(row)) {
    case Gutter::addButton: {
        const QRectF b = addButtonRect(row);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colors.accent);
        p.drawEllipse(b);
        paintGlyph(p, b.adjusted(2, 2, -2, -2), Glyph::add, Qt::white);
        p.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    case Gutter::commentMarker:
        paintGlyph(p, addButtonRect(row), Glyph::commentFilled, m_colors.accent);
        break;
    case Gutter::defectMarker:
        paintGlyph(p, addButtonRect(row), Glyph::defect, m_colors.defect);
        break;
    case Gutter::none:
        break;
    }

    // Centres the font height in the row and adds the cached ascent to get the text baseline.
    const int baseline = y + (kDiffRowHeight - QFontMetrics(p.font()).height()) / 2 + m_ascent;
    // Numbers are right-aligned 8 px before the end of the number column. Their width is estimated
    // as digit count times the cached character width.
    const int numberRight = kDiffGutterWidth + m_numberColumnWidth - 8 - left;
    if (v.number) {
        p.setPen(mark);
        const QString number = QString::number(*v.number);
        const int w = int(std::ceil(m_charWidth * number.size()));
        p.drawText(numberRight - w, baseline, number);
    }

    // Text: only the characters that fall inside the viewport are drawn, so
    // a line of megabytes costs what a line of a screen's width does.
    qreal x = kDiffGutterWidth + m_numberColumnWidth + kTextPadding;
    if (v.type != DiffLineType::header) {
        p.setPen(mark);
        p.drawText(QPointF(x - left, baseline), QString(prefix));
        x += m_charWidth;
    }
    const QString expanded = v.text.contains(u'\t') ? expandTabs(v.text) : QString();
    const QStringView line = expanded.isNull() ? v.text : QStringView(expanded);
    // Index of the first visible character, minus one for a partial cell. For example, with an 8
    // px character width, text starting at x 100 and a scroll of 300, first is 24. That character
    // is drawn at -8, half off the left edge.
    const qsizetype first = std::max<qsizetype>(0, qsizetype((left - x) / m_charWidth) - 1);
    if (first >= line.size())
        return;
    // Enough characters to span the viewport plus three for partial cells at both ends.
    const qsizetype count = qsizetype((right - left) / m_charWidth) + 3;
    p.setPen(text);
    p.drawText(QPointF(x + first * m_charWidth - left, baseline), line.mid(first, count).toString());
}

} // namespace kelvadon
