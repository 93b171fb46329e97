/*
 * A push button that, while busy, shows its busy text and swaps its icon for a transparent 16x16
 * pixmap. It overlays a child ProgressRing where the icon sat. setBusy acts only on a real change,
 * and the ring is repositioned on each state change and resize.
 */
#include "busybutton.h"

#include "progressring.h"

#include <algorithm>

namespace kelvadon {

BusyButton::BusyButton(const QString &text, const QString &busyText, const QIcon &icon, QWidget *parent)
    : QPushButton(text, parent)
    , m_text(text)
    , m_busyText(busyText)
    , m_icon(icon)
    , m_ring(new ProgressRing(this))
{
    setProperty("accent", true);
    setIcon(icon);
    setIconSize({16, 16});
    setCursor(Qt::PointingHandCursor);
    m_ring->setDiameter(16);
    m_ring->setStrokeWidth(2.2);
    m_ring->hide();
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The icon's room keeps the ring's place, so the text does not jump.
    setText(busy ? m_busyText : m_text);
    if (busy) {
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        setIcon(QIcon(blank));
    } else {
        setIcon(m_icon);
    }
    m_ring->setVisible(busy);
    _placeRing();
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    _placeRing();
}

void BusyButton::_placeRing()
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int content = iconSize().width() + 6 + textWidth;
    // Centres icon, 6 px gap and text, shifts them 2 px left, and keeps at least 4 px from the
    // edge. For example, width 120 and text 60 give content 82 and x = 17.
    const int x = std::max(4, (width() - content) / 2 - 2);
    m_ring->setGeometry(x, (height() - 16) / 2, 16, 16);
}

} // namespace kelvadon
