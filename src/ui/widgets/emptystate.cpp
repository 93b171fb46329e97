/*
 * Builds a vertically centred column of icon, title and optional smaller subtitle between two
 * stretches. The icon is a pixmap rendered from the stored glyph, size and colour. It is rendered
 * again on setIcon and on palette changes, so the default muted colour follows the theme.
 */
#include "emptystate.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

EmptyState::EmptyState(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    // Full width, centred by the labels themselves: a wrapping label placed
    // with an alignment only gets its preferred width and is cut off.
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    layout->addStretch();
    // Subtitles often carry a server's error text: never read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setProperty("role", u"hint"_s);
    // The subtitle uses 90 % of the inherited point size, so 10 pt becomes 9 pt.
    QFont small = m_subtitle->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_subtitle->setFont(small);
    // Hidden until setSubtitle receives non-empty text.
    m_subtitle->hide();
    // Renders the default glyph so the icon label has a pixmap before any setIcon call.
    _renderIcon();
}

void EmptyState::setIcon(Glyph glyph, int size, const QColor &color)
{
    m_glyph = glyph;
    m_size = size;
    m_color = color;
    _renderIcon();
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

void EmptyState::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    // Visibility follows emptiness, so an empty subtitle takes no space in the layout.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString EmptyState::title() const
{
    return m_title->text();
}

QString EmptyState::subtitle() const
{
    return m_subtitle->text();
}

void EmptyState::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        _renderIcon();
}

void EmptyState::_renderIcon()
{
    // The fallback is resolved at render time and not stored, which is what lets a palette change
    // pick up the new muted colour.
    const QColor color = m_color.isValid() ? m_color : palette().color(QPalette::PlaceholderText);
    // The pixmap is requested at the widget's device pixel ratio, while the label is fixed to the
    // logical size.
    m_icon->setPixmap(glyphIcon(m_glyph, color, m_size).pixmap(QSize(m_size, m_size), devicePixelRatioF()));
    m_icon->setFixedSize(m_size, m_size);
}

} // namespace kelvadon
