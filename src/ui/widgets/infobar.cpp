/*
 * Lays out an info bar's icon, texts, action button and close button, and paints a tinted rounded
 * background from one severity colour with a light and a dark variant. The colour is recomputed
 * from the palette on each paint and in _restyle. The constructor, setSeverity and every palette
 * change call _restyle, so the icon badge and background follow theme switches. Button clicks are
 * forwarded as the actionTriggered and closeRequested signals.
 */
#include "infobar.h"

#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Info is handled after the switch, so it and any value outside the listed cases get the blue info
// colour.
QColor severityColor(InfoBar::Severity s, bool dark)
{
    switch (s) {
    case InfoBar::Severity::Success:
        return dark ? QColor(0x6C, 0xCB, 0x5F) : QColor(0x0F, 0x7B, 0x0F);
    case InfoBar::Severity::Warning:
        return dark ? QColor(0xFC, 0xE1, 0x00) : QColor(0x9D, 0x5D, 0x00);
    case InfoBar::Severity::Error:
        return dark ? QColor(0xFF, 0x99, 0xA4) : QColor(0xC4, 0x2B, 0x1C);
    case InfoBar::Severity::Info:
        break;
    }
    return dark ? QColor(0x58, 0xA6, 0xFF) : QColor(0x00, 0x5F, 0xB8);
}

} // namespace

InfoBar::InfoBar(QWidget *parent)
    : QFrame(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_message(new QLabel(this))
    , m_action(new QPushButton(this))
    , m_close(new QPushButton(u"\u2715"_s, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(10);
    m_icon->setFixedSize(18, 18);
    m_icon->setAlignment(Qt::AlignCenter);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // Titles and messages often come from servers: never read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_message->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, &InfoBar::actionTriggered);
    m_close->hide();
    m_close->setFlat(true);
    m_close->setFixedSize(24, 24);
    m_close->setToolTip(u"Close"_s);
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QPushButton::clicked, this, &InfoBar::closeRequested);
    // Title over message: a long message wraps under its title instead of
    // squeezing beside it.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    // The message takes the row's spare width and never shrinks vertically below its size hint.
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    _restyle();
}

void InfoBar::setSeverity(Severity severity)
{
    m_severity = severity;
    _restyle();
}

void InfoBar::setTitle(const QString &title)
{
    m_title->setText(title);
    // An empty title hides its label, so the message sits alone with no blank line above it.
    m_title->setVisible(!title.isEmpty());
}

void InfoBar::setMessage(const QString &message)
{
    m_message->setText(message);
}

void InfoBar::setActionText(const QString &text)
{
    m_action->setText(text);
    m_action->setVisible(!text.isEmpty());
}

void InfoBar::setClosable(bool closable)
{
    m_close->setVisible(closable);
}

QString InfoBar::title() const
{
    return m_title->text();
}

QString InfoBar::message() const
{
    return m_message->text();
}

void InfoBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        _restyle();
}

void InfoBar::_restyle()
{
    const QColor c = severityColor(m_severity, isDarkTheme(palette()));
    // Success shows a check mark, Info an "i", and Warning and Error an exclamation mark.
    const QString glyph = m_severity == Severity::Success ? u"\u2713"_s
                          : m_severity == Severity::Info  ? u"i"_s
                                                          : u"!"_s;
    m_icon->setText(glyph);
    // The badge is an 18-pixel label with a 9-pixel radius, which makes it a circle. Its glyph is
    // black on the lighter dark-theme colours and white on the darker light-theme ones.
    m_icon->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 9px; font-weight: 700; }"_s.arg(
        c.name(), isDarkTheme(palette()) ? u"#000000"_s : u"#FFFFFF"_s));
    update();
}

void InfoBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = severityColor(m_severity, isDarkTheme(palette()));
    // The fill uses the icon's hue at 16% opacity in dark themes and 10% in light ones, and the
    // border uses it at 35%, so text stays readable over the tint.
    fill.setAlphaF(isDarkTheme(palette()) ? 0.16 : 0.10);
    QColor border = severityColor(m_severity, isDarkTheme(palette()));
    border.setAlphaF(0.35);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The rectangle is inset half a pixel so the one-pixel border falls on whole pixels instead of
    // blurring across two.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace kelvadon
