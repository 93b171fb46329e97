#pragma once

#include "diffpanellogic.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QMap>
#include <QPointer>

#include <vector>

namespace kelvadon {

// The rows of one diff or one whole file, painted straight onto the
// viewport: only the rows in view cost anything, whatever the line count.
// Rows are kDiffRowHeight high and all share one width (the estimate of
// diffExtent, widened to the viewport), so long lines scroll horizontally
// together; both scroll bars are always shown.
//
// Widgets under a row (comment cards, the inline editor) are "extras": one
// widget per row at most, placed below its row at the viewport's width.
// Their heights are kept in a sorted anchor list with running sums, so
// finding the row at a scroll offset is a binary search over the extras,
// not a walk over the lines.
class DiffLinesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Gutter { none, addButton, commentMarker, defectMarker };

    explicit DiffLinesView(QWidget *parent = nullptr);

    // The rows to show. The lists are implicitly shared, not copied.
    // Scroll positions and extras are kept; the caller resets them.
    void setDiffLines(const PatchLines &lines, const DiffExtent &extent);
    void setFullContextLines(const QList<FullContextLine> &lines, const DiffExtent &extent);

    // Whether hovering a row offers "Add a comment" (never on headers).
    void setCommentingEnabled(bool enabled);
    // Rows with marker comments: true when any of them is a defect.
    void setMarkers(const QHash<int, bool> &markers);

    // Replaces every extra at once (one re-measure); takes ownership of the
    // widgets and deletes the previous ones. Take a widget out (setParent)
    // before this call to keep it.
    void setExtras(const QMap<int, QWidget *> &extras);
    void clearExtras() { setExtras({}); }
    QWidget *extra(int row) const;
    // Re-measures the extras (after one of them changed its height).
    void relayoutExtras();

    int rowCount() const;
    int numberColumnWidth() const { return m_numberColumnWidth; }
    int contentWidth() const { return m_contentWidth; }
    int hoveredRow() const { return m_hoveredRow; }
    Gutter gutterAt(int row) const;
    // The row's rectangle in viewport coordinates (scrolling applied).
    QRect rowRect(int row) const;
    // The add-comment button of a row, in viewport coordinates.
    QRect addButtonRect(int row) const;
    // -1 when `y` (viewport coordinates) is on an extra or past the end.
    int rowAtViewportY(int y) const;

    void scrollToStart();
    // Scrolls the least needed to show `row` with its extra.
    void ensureRowAndExtraVisible(int row);

Q_SIGNALS:
    // The add-comment button of `row` was pressed.
    void addCommentRequested(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Anchor {
        int row = 0;
        int height = 0;
        qint64 before = 0; // heights of the extras of earlier anchors
    };
    struct RowView {
        DiffLineType type = DiffLineType::context;
        std::optional<int> number;
        QStringView text;
    };

    RowView _row(int row) const;
    qint64 _rowTop(int row) const;          // content coordinates
    qint64 _extraBefore(int row) const;     // extras of rows < row
    qint64 _contentHeight() const;
    void _updateScrollBars();
    void _placeExtras();
    void _setHovered(int row);
    void _paintRow(QPainter &p, int row, int y, int left, int right);
    void _applyFont();

    bool m_full = false;
    PatchLines m_diff;
    QList<FullContextLine> m_fullLines;
    int m_numberColumnWidth = diffNumberColumnWidth(0);
    int m_contentWidth = 0;
    bool m_commenting = false;
    QHash<int, bool> m_markers;
    QMap<int, QPointer<QWidget>> m_extras;
    std::vector<Anchor> m_anchors;
    qint64 m_extrasTotal = 0;
    int m_hoveredRow = -1;
    DiffColors m_colors;
    qreal m_charWidth = kDiffCharWidth;
    int m_ascent = 0;
};

} // namespace kelvadon
