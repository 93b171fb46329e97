/*
 * Builds the widgets for one hosting comment. ReactionChips turns non-zero reaction counts into
 * pills. Its _layout computes the chip positions for a given width, and heightForWidth, sizeHint
 * and paintEvent all share it. renderCommentMarkdown converts a body into label HTML, replacing
 * images with text and restyling code. CommentCard stacks avatar, author, date, location, body and
 * chips inside a Card, re-renders the body on palette changes, and, when deletable, shows a delete
 * button only while hovered.
 */
#include "commentcard.h"

#include "fluentcircleavatar.h"
#include "glyphs.h"
#include "theme/theme.h"
#include "util/dateformatter.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

// ---------------------------------------------------------------- chips

QList<QPair<QString, int>> ReactionChips::chips(const Reactions &r)
{
    // The list is fixed, so chip order never depends on the counts. Entries with a count of zero
    // or less are dropped. For example, plusOne 2 and heart 1 give [(👍,2),(❤️,1)].
    const QList<QPair<QString, int>> all = {
        {u"👍"_s, r.plusOne}, {u"👎"_s, r.minusOne}, {u"😄"_s, r.laugh},  {u"🎉"_s, r.hooray},
        {u"😕"_s, r.confused}, {u"❤️"_s, r.heart},   {u"🚀"_s, r.rocket}, {u"👀"_s, r.eyes},
    };
    QList<QPair<QString, int>> shown;
    for (const auto &chip : all)
        if (chip.second > 0)
            shown << chip;
    return shown;
}

ReactionChips::ReactionChips(const Reactions &reactions, QWidget *parent)
    : QWidget(parent)
    , m_chips(chips(reactions))
{
    // Height-for-width lets layouts ask heightForWidth, so the chips can wrap onto more rows as
    // the card narrows.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ReactionChips::chipTexts() const
{
    QStringList texts;
    for (const auto &chip : m_chips)
        texts << chip.first + u' ' + QString::number(chip.second);
    return texts;
}

// Flows chips left to right. Each chip is its text advance plus 20 px wide and the font height
// plus 8 tall. A chip that would pass the width moves to a new row, unless it is first on its row,
// so an over-wide chip sits alone. For example, at width 100 with chips 60 and 50 wide, the second
// lands at y = height + 4.
QList<QRect> ReactionChips::_layout(int width) const
{
    const QFontMetrics metrics(font());
    const int height = metrics.height() + 8;
    QList<QRect> rects;
    int x = 0;
    int y = 0;
    for (const QString &text : chipTexts()) {
        const int w = metrics.horizontalAdvance(text) + 20;
        if (x > 0 && x + w > width) {
            x = 0;
            y += height + kRunSpacing;
        }
        rects << QRect(x, y, w, height);
        x += w + kSpacing;
    }
    return rects;
}

int ReactionChips::heightForWidth(int width) const
{
    const QList<QRect> rects = _layout(width);
    // QRect::bottom() is inclusive, hence the +1. No chips means a height of 0.
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

QSize ReactionChips::sizeHint() const
{
    // Laid out at QWIDGETSIZE_MAX, nothing wraps, so the hint is one row of all the chips.
    const QList<QRect> rects = _layout(QWIDGETSIZE_MAX);
    return rects.isEmpty() ? QSize(0, 0) : QSize(rects.last().right() + 1, rects.last().bottom() + 1);
}

void ReactionChips::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Layout uses the current width, so the paint matches what heightForWidth reserved. rects and
    // texts share indexes because both come from chipTexts().
    const QList<QRect> rects = _layout(width());
    const QStringList texts = chipTexts();
    QColor fill = palette().color(QPalette::Highlight);
    // The fill alpha depends on whether the theme is dark.
    fill.setAlphaF(isDarkTheme(this) ? 0.22 : 0.10);
    QColor border = palette().color(QPalette::Highlight);
    border.setAlphaF(0.35);
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF r = QRectF(rects.at(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(rects.at(i), Qt::AlignCenter, texts.at(i));
    }
}

// ------------------------------------------------------------- markdown

QString renderCommentMarkdown(const QString &markdown, bool dark)
{
    // Parses the body, then edits the document in two passes, images and then code, before
    // exporting HTML.
    QTextDocument doc;
    doc.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                              QTextDocument::MarkdownNoHTML));
    const QColor codeBackground = dark ? QColor(0x2D, 0x2D, 0x2D) : QColor(0xF0, 0xF0, 0xF0);
    const QFont code = monospaceFont(8.5);

    // Images out first (from the end, so earlier positions stay valid).
    struct Image {
        int position;
        int length;
        QString url;
    };
    // Images are collected before any is replaced, because inserting text while walking would
    // invalidate the block and fragment iterators.
    QList<Image> images;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                images << Image{fragment.position(), fragment.length(),
                                fragment.charFormat().toImageFormat().name()};
        }
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        QTextCursor cursor(&doc);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        // Only http and https addresses become underlined links. Any other scheme gets the bare
        // placeholder with no link.
        const QUrl url(it->url);
        if (url.scheme() == u"http"_s || url.scheme() == u"https"_s) {
            format.setAnchor(true);
            format.setAnchorHref(url.toString());
            format.setFontUnderline(true);
        }
        // insertText replaces the selected image characters with the placeholder text, changing
        // the document's length.
        cursor.insertText(u"[image]"_s, format);
    }

    // Code: fenced blocks get a grey block, inline code a grey run.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // A block counts as code if it carries a code-fence property or has non-breakable lines.
        const bool fenced = block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) ||
                            block.blockFormat().nonBreakableLines();
        if (fenced) {
            QTextCursor cursor(block);
            QTextBlockFormat format = block.blockFormat();
            format.setBackground(codeBackground);
            cursor.setBlockFormat(format);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat current = fragment.charFormat();
            // Outside code blocks, only fixed-pitch fragments (inline code) are restyled.
            if (!fenced && !current.fontFixedPitch() && !current.font().fixedPitch())
                continue;
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setFontFamilies(code.families());
            format.setFontPointSize(code.pointSizeF());
            format.setBackground(codeBackground);
            // Merging keeps the fragment's other attributes, such as links or weight, while
            // setting the family, size and background.
            cursor.mergeCharFormat(format);
        }
    }
    // The exported HTML has the theme's code background baked in, which is why CommentCard
    // re-renders it on palette change.
    return doc.toHtml();
}

// ----------------------------------------------------------------- card

QString CommentCard::locationText(const Comment &comment)
{
    if (!comment.path || comment.path->isEmpty())
        return {};
    if (comment.line)
        return *comment.path + u':' + QString::number(*comment.line);
    if (comment.position)
        return *comment.path + u':' + QString::number(*comment.position);
    return *comment.path;
}

CommentCard::CommentCard(const Comment &comment, bool deletable, QWidget *parent)
    : Card(parent)
    , m_comment(comment)
    , m_deletable(deletable)
    , m_avatar(new FluentCircleAvatar(this))
    , m_body(new QLabel(this))
{
    setObjectName(u"commentCard"_s);
    setAttribute(Qt::WA_Hover);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    m_avatar->setDiameter(28);
    // Without an author name the login is used, for both the avatar and the author label.
    const QString name = comment.authorName.value_or(comment.author);
    m_avatar->setName(name);
    // Without an avatar address a person glyph stands in until setAvatar supplies a picture.
    if (!comment.authorAvatarUrl || comment.authorAvatarUrl->isEmpty())
        m_avatar->setImage(glyphIcon(Glyph::person, palette().color(QPalette::PlaceholderText), 28).pixmap(28, 28));
    top->addWidget(m_avatar, 0, Qt::AlignTop);
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    auto *author = new QLabel(name, this);
    author->setObjectName(u"commentAuthor"_s);
    // Plain text makes a name containing markup show literally.
    author->setTextFormat(Qt::PlainText);
    QFont semiBold = author->font();
    semiBold.setWeight(QFont::DemiBold);
    author->setFont(semiBold);
    who->addWidget(author);
    if (comment.createdAt) {
        auto *date = new QLabel(DateFormatter::formatDateTime(*comment.createdAt), this);
        date->setObjectName(u"commentDate"_s);
        date->setProperty("role", u"hint"_s);
        who->addWidget(date);
    }
    top->addLayout(who, 1);
    column->addLayout(top);

    // The location label exists only when locationText is non-empty; otherwise locationLabel()
    // returns null.
    const QString location = locationText(comment);
    if (!location.isEmpty()) {
        m_location = new QLabel(location, this);
        m_location->setObjectName(u"commentLocation"_s);
        m_location->setTextFormat(Qt::PlainText);
        QFont mono = monospaceFont(8.5);
        mono.setFamilies(mono.families() << u"Monaco"_s);
        m_location->setFont(mono);
        m_location->setProperty("role", u"hint"_s);
        m_location->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(m_location);
    }

    m_body->setObjectName(u"commentBody"_s);
    m_body->setWordWrap(true);
    m_body->setTextFormat(Qt::RichText);
    // Link clicks are not opened by the label. They are re-emitted as the card's linkActivated.
    m_body->setOpenExternalLinks(false);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                    Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_body, &QLabel::linkActivated, this, &CommentCard::linkActivated);
    _renderBody();
    column->addWidget(m_body);

    // Chips are created only when reactions exist, so reactions() may return null.
    if (comment.reactions.hasReactions()) {
        m_reactions = new ReactionChips(comment.reactions, this);
        column->addWidget(m_reactions);
    }

    if (m_deletable) {
        m_delete = new QPushButton(this);
        m_delete->setObjectName(u"deleteCommentButton"_s);
        m_delete->setToolTip(u"Delete comment"_s);
        m_delete->setIcon(glyphIcon(Glyph::trash, QColor(0xC4, 0x2B, 0x1C), 16));
        m_delete->setFixedSize(28, 28);
        m_delete->setFlat(true);
        m_delete->setCursor(Qt::PointingHandCursor);
        // The button floats outside the layout, hidden until enterEvent shows it.
        m_delete->hide();
        connect(m_delete, &QPushButton::clicked, this, [this] { Q_EMIT deleteRequested(m_comment); });
    }
}

void CommentCard::setAvatar(const QPixmap &picture)
{
    // A null picture is ignored, keeping the current image.
    if (!picture.isNull())
        m_avatar->setImage(picture);
}

void CommentCard::_renderBody()
{
    m_body->setText(renderCommentMarkdown(m_comment.body, isDarkTheme(this)));
}

void CommentCard::enterEvent(QEnterEvent *event)
{
    Card::enterEvent(event);
    m_hovered = true;
    if (m_delete) {
        // Placing the button before showing it covers any resize since it was last placed. raise()
        // keeps it above the body label.
        _placeDeleteButton();
        m_delete->show();
        m_delete->raise();
    }
}

void CommentCard::leaveEvent(QEvent *event)
{
    Card::leaveEvent(event);
    m_hovered = false;
    if (m_delete)
        m_delete->hide();
}

void CommentCard::resizeEvent(QResizeEvent *event)
{
    Card::resizeEvent(event);
    _placeDeleteButton();
}

void CommentCard::changeEvent(QEvent *event)
{
    Card::changeEvent(event);
    // The body HTML holds theme-dependent colours, so it is rebuilt whenever the palette changes.
    if (event->type() == QEvent::PaletteChange)
        _renderBody();
}

void CommentCard::_placeDeleteButton()
{
    // Sits 6 px from the top and right edges; for example, a card 300 wide with a 28 px button
    // gets x = 266.
    if (m_delete)
        m_delete->move(width() - m_delete->width() - 6, 6);
}

} // namespace kelvadon
