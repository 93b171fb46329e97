/*
 * Draws the shell chrome in code: the top toolbar, the navigation sidebar and its items, and plain
 * placeholder pages. Icons are stroked with QPainter in small fixed coordinate boxes, either into
 * device-pixel-ratio-aware pixmaps or directly during paintEvent, and backgrounds switch on
 * isDarkTheme. AppToolbar keeps the full title and re-elides it whenever the label's width may
 * have changed; its toggle icon is redrawn on each setSidebarCollapsed. NavSidebar creates one
 * checkable, auto-exclusive NavItem per entry, emits itemSelected with the item's position, and
 * its collapse state sets both the items' widths and its own fixed width.
 */
#include "shellwidgets.h"

#include "theme/theme.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Checked nav items use the palette's highlight colour for the accent bar and icon.
QColor accentColor(const QWidget *w)
{
    return w->palette().color(QPalette::Highlight);
}

// Icons in a 20x20 box; `filled` paints the selected form.
void paintNavIcon(QPainter &p, const QRectF &box, NavIcon icon, bool filled, const QColor &color)
{
    // The transform is saved and restored so the caller's painter is unchanged for later text
    // drawing; the scale maps the 20-unit design grid onto the box, e.g. an 18x18 box gives a
    // factor of 0.9.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 20.0, box.height() / 20.0);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The brush fills closed shapes only in the selected form; unselected icons are outlines.
    p.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    QPainterPath path;
    switch (icon) {
    case NavIcon::home:
        path.moveTo(3, 9);
        path.lineTo(10, 3);
        path.lineTo(17, 9);
        path.lineTo(17, 17);
        path.lineTo(12, 17);
        path.lineTo(12, 12);
        path.lineTo(8, 12);
        path.lineTo(8, 17);
        path.lineTo(3, 17);
        path.closeSubpath();
        p.drawPath(path);
        break;
    case NavIcon::person:
        p.drawEllipse(QPointF(10, 6.5), 3.5, 3.5);
        path.moveTo(3.5, 17.5);
        path.cubicTo(3.5, 11.5, 16.5, 11.5, 16.5, 17.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    case NavIcon::settings: {
        // Eight 3x3 teeth rotated in 45-degree steps about the centre, each spanning 8 to 5 units
        // out, just outside the ring.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(10, 10);
            p.rotate(i * 45);
            p.drawRect(QRectF(-1.5, -8, 3, 3));
            p.restore();
        }
        // A ring: the hole stays open in both forms.
        path.setFillRule(Qt::OddEvenFill);
        // Outer radius 5.5 and inner radius 2; with odd-even filling the inner disc counts twice
        // and is left unfilled.
        path.addEllipse(QPointF(10, 10), 5.5, 5.5);
        path.addEllipse(QPointF(10, 10), 2, 2);
        p.drawPath(path);
        break;
    }
    case NavIcon::commits:
        // The two stubs end at 6 and 14, exactly at the edge of the radius-4 circle around 10.
        p.drawLine(QPointF(1.5, 10), QPointF(6, 10));
        p.drawLine(QPointF(14, 10), QPointF(18.5, 10));
        p.drawEllipse(QPointF(10, 10), 4, 4);
        break;
    case NavIcon::pullRequest:
        p.drawEllipse(QPointF(5, 4.5), 2, 2);
        p.drawEllipse(QPointF(5, 15.5), 2, 2);
        p.drawEllipse(QPointF(15, 15.5), 2, 2);
        // Only the three circles take the fill; the stem and curved branch are strokes and must
        // not be filled as a path.
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(5, 6.5), QPointF(5, 13.5));
        path.moveTo(15, 13.5);
        path.lineTo(15, 7);
        path.quadTo(15, 4.5, 12.5, 4.5);
        path.lineTo(9, 4.5);
        p.drawPath(path);
        break;
    case NavIcon::reviews:
        path.moveTo(3, 4);
        path.lineTo(17, 4);
        path.lineTo(17, 14);
        path.lineTo(9, 14);
        path.lineTo(5, 17.5);
        path.lineTo(5, 14);
        path.lineTo(3, 14);
        path.closeSubpath();
        p.drawPath(path);
        // The text lines would vanish against a filled bubble, so only the outline form draws
        // them.
        if (!filled) {
            p.drawLine(QPointF(6, 8), QPointF(14, 8));
            p.drawLine(QPointF(6, 11), QPointF(11, 11));
        }
        break;
    }
    p.restore();
}

} // namespace

AppToolbar::AppToolbar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"appToolbar"_s);
    setFixedHeight(48);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(8);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(u"sidebarToggle"_s);
    m_toggle->setAutoRaise(true);
    m_toggle->setFixedSize(36, 36);
    m_toggle->setIconSize(QSize(20, 20));
    m_title = new QLabel(this);
    m_title->setObjectName(u"shellTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    // Display names are the user's own text, never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setMinimumWidth(40);
    // An ignored horizontal policy stops a long title from widening the toolbar; _elide then fits
    // the text to whatever width the label gets.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont f = m_title->font();
    f.setWeight(QFont::DemiBold);
    m_title->setFont(f);
    m_bellSlot = new QWidget(this);
    m_bellSlot->setObjectName(u"bellSlot"_s);
    auto *bellLayout = new QHBoxLayout(m_bellSlot);
    bellLayout->setContentsMargins(0, 0, 0, 0);
    m_open = new QPushButton(u"Open Repository"_s, this);
    m_open->setObjectName(u"openRepository"_s);
    m_open->setToolTip(u"Open Repository (Ctrl+O)"_s);
    {
        // A folder before the text.
        QPixmap pm(QSize(16, 16) * devicePixelRatioF());
        pm.setDevicePixelRatio(devicePixelRatioF());
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::ButtonText), 1.3));
        QPainterPath folder;
        folder.moveTo(1.5, 3.5);
        folder.lineTo(6, 3.5);
        folder.lineTo(7.5, 5);
        folder.lineTo(14.5, 5);
        folder.lineTo(14.5, 13);
        folder.lineTo(1.5, 13);
        folder.closeSubpath();
        p.drawPath(folder);
        p.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
        p.end();
        m_open->setIcon(QIcon(pm));
        m_open->setIconSize(QSize(16, 16));
    }
    // The left and right groups get equal room so the title stays centred.
    auto *left = new QWidget(this);
    auto *leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->addWidget(m_toggle);
    leftRow->addStretch(1);
    auto *right = new QWidget(this);
    auto *rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addStretch(1);
    rightRow->addWidget(m_bellSlot);
    rightRow->addWidget(m_open);
    // At narrow widths the left group keeps at least the right group's natural width, so both
    // sides stay equal around the title.
    left->setMinimumWidth(right->sizeHint().width());
    row->addWidget(left, 1);
    row->addWidget(m_title, 3);
    row->addWidget(right, 1);

    connect(m_toggle, &QToolButton::clicked, this, &AppToolbar::toggleSidebarClicked);
    connect(m_open, &QPushButton::clicked, this, &AppToolbar::openRepositoryClicked);
    // Builds the toggle's first icon, tooltip and accessible name.
    setSidebarCollapsed(false);
}

void AppToolbar::setTitle(const QString &title)
{
    // The unelided title is kept for re-eliding on resize; the tooltip always shows it in full.
    m_fullTitle = title;
    m_title->setToolTip(title);
    _elide();
}

void AppToolbar::setSidebarCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_toggle->setToolTip(collapsed ? u"Expand sidebar"_s : u"Collapse sidebar"_s);
    m_toggle->setAccessibleName(m_toggle->toolTip());
    // A panel outline; the sidebar's part is filled while it is expanded.
    QPixmap pm(QSize(20, 20) * devicePixelRatioF());
    pm.setDevicePixelRatio(devicePixelRatioF());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = palette().color(QPalette::WindowText);
    p.setPen(QPen(c, 1.4));
    p.drawRoundedRect(QRectF(2.5, 3.5, 15, 13), 2, 2);
    // Collapsed draws a divider and a right-pointing chevron; expanded fills the sidebar strip
    // instead.
    if (collapsed) {
        p.drawLine(QPointF(7, 3.5), QPointF(7, 16.5));
        p.drawLine(QPointF(10.5, 8), QPointF(12.5, 10));
        p.drawLine(QPointF(12.5, 10), QPointF(10.5, 12));
    } else {
        p.setBrush(c);
        p.drawRect(QRectF(2.5, 3.5, 5, 13));
    }
    p.end();
    m_toggle->setIcon(QIcon(pm));
}

void AppToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The toolbar paints its own solid background, one shade for dark themes and one for light.
    p.fillRect(rect(), isDarkTheme(this) ? QColor::fromRgba(0xFF1E1E1E) : QColor::fromRgba(0xFFE8E8E8));
}

void AppToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _elide();
}

void AppToolbar::_elide()
{
    // Leaves 8 px of slack; qMax keeps the width non-negative while the label is still narrower
    // than that, e.g. before layout.
    m_title->setText(m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, qMax(0, m_title->width() - 8)));
}

NavItem::NavItem(NavIcon icon, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setText(text);
    setCheckable(true);
    // Auto-exclusivity works among siblings, and every item shares the sidebar as parent, so
    // checking one unchecks all others across main and footer groups.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(text);
    setAccessibleName(text);
}

void NavItem::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    updateGeometry();
    update();
}

QSize NavItem::sizeHint() const
{
    // Only the width changes with collapse; the sidebar's fixed width and margins bound the actual
    // size.
    return QSize(m_collapsed ? 40 : 200, 38);
}

void NavItem::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme(this);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Hover and checked share the rounded background; checked uses a stronger alpha.
    if (isChecked() || m_hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(255, 255, 255, isChecked() ? 20 : 12) : QColor(0, 0, 0, isChecked() ? 15 : 9));
        p.drawRoundedRect(r, 5, 5);
    }
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accentColor(this));
        // A 3x16 accent bar, vertically centred at the item's left edge.
        p.drawRoundedRect(QRectF(r.left(), r.center().y() - 8, 3, 16), 1.5, 1.5);
    }
    const QColor fg = palette().color(QPalette::WindowText);
    // An 18x18 box, so the 20-unit icon grid is drawn at 0.9 scale.
    const QRectF iconBox(r.left() + 10, r.center().y() - 9, 18, 18);
    paintNavIcon(p, iconBox, m_icon, isChecked(), isChecked() ? accentColor(this) : fg);
    // Collapsed items show only the icon; the tooltip set in the constructor still carries the
    // text.
    if (m_collapsed)
        return;
    p.setPen(fg);
    QFont f = font();
    if (isChecked())
        f.setWeight(QFont::DemiBold);
    p.setFont(f);
    // Text starts 12 px after the icon and ends 4 px before the item's inner right edge.
    const QRectF textBox(iconBox.right() + 12, r.top(), r.right() - iconBox.right() - 16, r.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

NavSidebar::NavSidebar(const QList<Entry> &mainItems, const QList<Entry> &footerItems, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"navSidebar"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(4, 8, 4, 8);
    col->setSpacing(2);
    auto add = [&](const Entry &e) {
        auto *item = new NavItem(e.icon, e.text, this);
        // The index is captured at creation, so footer indices continue after the main ones; in
        // the repository view Accounts emits 3 and Settings 4.
        const int index = m_items.size();
        m_items.append(item);
        col->addWidget(item);
        connect(item, &NavItem::clicked, this, [this, index] { Q_EMIT itemSelected(index); });
    };
    for (const Entry &e : mainItems)
        add(e);
    // The stretch pushes the footer items to the bottom.
    col->addStretch(1);
    for (const Entry &e : footerItems)
        add(e);
    setCollapsed(false);
}

void NavSidebar::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    for (NavItem *item : std::as_const(m_items))
        item->setCollapsed(collapsed);
    setFixedWidth(collapsed ? 52 : 220);
}

void NavSidebar::setCurrentIndex(int index)
{
    // QList::value returns a null pointer for an out-of-range index, so such calls do nothing;
    // auto-exclusivity unchecks the previous item.
    if (NavItem *item = m_items.value(index))
        item->setChecked(true);
}

int NavSidebar::currentIndex() const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->isChecked())
            return i;
    }
    // -1 when no item is checked, as before any selection.
    return -1;
}

void NavSidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool dark = isDarkTheme(this);
    p.fillRect(rect(), dark ? QColor::fromRgba(0xFF202020) : QColor::fromRgba(0xFFF0F0F0));
    p.setPen(dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 18));
    // A faint line on the right edge separates the sidebar from the page.
    p.drawLine(rect().topRight(), rect().bottomRight());
}

QWidget *makePlaceholderPage(const QString &objectName, const QString &title, const QString &text, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(objectName);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(32, 32, 32, 32);
    col->addStretch(1);
    auto *t = new QLabel(title, page);
    t->setProperty("role", u"title"_s);
    t->setAlignment(Qt::AlignCenter);
    auto *m = new QLabel(text, page);
    // The hint may carry a filesystem path, so it is shown as plain text and never as markup.
    m->setTextFormat(Qt::PlainText);
    m->setObjectName(u"placeholderText"_s);
    m->setProperty("role", u"hint"_s);
    m->setAlignment(Qt::AlignCenter);
    m->setWordWrap(true);
    col->addWidget(t);
    col->addWidget(m);
    // Stretches of 1 above and 2 below place the title and hint above the vertical middle.
    col->addStretch(2);
    return page;
}

} // namespace kelvadon
