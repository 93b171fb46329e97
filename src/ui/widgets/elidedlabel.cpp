/*
 * Draws plain text wrapped at word boundaries, or anywhere when a word is wider than the line,
 * into at most m_maxLines lines, with the last one elided. _layout does the wrapping for a given
 * width. It feeds both the cached lines that paintEvent draws (through _relayout and resizeEvent)
 * and, without touching the cache, heightForWidth. Text, line-limit and font changes relayout and
 * ask for new geometry; a resize asks only when the number of lines changes.
 */
#include "elidedlabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace kelvadon {

// Clamped to at least 1 so the last-line branch in _layout is always reached; with 1, the first
// line takes the whole text and is elided.
ElidedLabel::ElidedLabel(int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_maxLines(qMax(1, maxLines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text)
{
    // Identical text skips the relayout and the geometry update.
    if (text == m_text)
        return;
    m_text = text;
    _relayout();
}

void ElidedLabel::setMaxLines(int maxLines)
{
    m_maxLines = qMax(1, maxLines);
    _relayout();
}

QStringList ElidedLabel::_layout(int width, bool *elided) const
{
    QStringList lines;
    *elided = false;
    // Empty text or a zero width gives no lines at all; heightForWidth still reserves one line.
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    // Explicit line breaks count like wrapped lines.
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 3, the line at index 2 takes everything from its start, with breaks turned
        // into spaces, and is elided to the width; elided is true only when the cut changed that
        // text.
        if (lines.size() == m_maxLines - 1) {
            // The last line takes the rest and is cut if it does not fit.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            const QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
            *elided = cut != rest;
            lines << cut;
            break;
        }
        // Lines before the last drop their separators and surrounding spaces.
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    return lines;
}

void ElidedLabel::_relayout()
{
    m_lines = _layout(width(), &m_elided);
    updateGeometry();
    update();
}

int ElidedLabel::heightForWidth(int width) const
{
    bool elided = false;
    // At least one line, so an empty label keeps a line's height.
    const int count = qMax(1, int(_layout(width, &elided).size()));
    return count * fontMetrics().lineSpacing();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int wide = metrics.horizontalAdvance(m_text.section(QLatin1Char('\n'), 0, 0));
    return {qMin(wide, 400), heightForWidth(qMax(width(), 1) > 1 ? width() : qMin(wide, 400))};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    const int step = fontMetrics().lineSpacing();
    int y = 0;
    // Each cached line takes one lineSpacing-high band, top to bottom.
    for (const QString &line : std::as_const(m_lines)) {
        p.drawText(QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += step;
    }
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the line count is compared: rewrapping that moves words but keeps the count does not
    // change the height, so the layout is not asked again.
    const QStringList before = m_lines;
    m_lines = _layout(width(), &m_elided);
    if (m_lines.size() != before.size())
        updateGeometry();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The font drives both the metrics and the wrapping, so the cached lines are rebuilt.
    if (event->type() == QEvent::FontChange)
        _relayout();
}

} // namespace kelvadon
