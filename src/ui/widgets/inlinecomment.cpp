/*
 * Builds the two inline comment widgets of the diff: a read-only card showing one comment's
 * author, date and body, and an editor for writing a new comment. The card copies what it needs
 * from the Comment at construction. It repaints its background and left accent bar from the
 * theme's diff colours, using the defect colours when the comment is a defect. The editor sizes
 * its text box to its line count and enables Comment only for non-blank text while not submitting.
 * It reports button clicks and height changes through signals for its owner to act on.
 */
#include "inlinecomment.h"

#include "theme/theme.h"

#include "diffpanellogic.h"
#include "fluentcircleavatar.h"
#include "glyphs.h"
#include "progressring.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelvadon {

InlineCommentCard::InlineCommentCard(const Comment &comment, const QDateTime &now, QWidget *parent)
    : QFrame(parent)
    , m_defect(comment.isDefect)
    , m_id(comment.id)
{
    // Colours are read once here for the icon and label; paintEvent reads them again on each paint
    // for the background.
    const DiffColors colors = DiffColors::forTheme(isDarkTheme(this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 8, 10, 8);
    layout->setSpacing(4);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    if (m_defect) {
        auto *icon = new QLabel(this);
        icon->setPixmap(glyphIcon(Glyph::defect, colors.defect, 14).pixmap(14, 14));
        top->addWidget(icon);
        auto *word = new QLabel(u"Defect"_s, this);
        word->setObjectName(u"defectLabel"_s);
        QFont f = word->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 0.85);
        word->setFont(f);
        word->setStyleSheet(u"color: %1;"_s.arg(colors.defect.name()));
        top->addWidget(word);
    }
    auto *avatar = new FluentCircleAvatar(this);
    avatar->setDiameter(20);
    // Pictures are not fetched here (widgets do no I/O): initials stand in
    // for a picture, a person icon for a comment without one.
    if (comment.authorAvatarUrl && !comment.authorAvatarUrl->isEmpty())
        avatar->setName(comment.authorName.value_or(comment.author));
    else
        avatar->setImage(glyphIcon(Glyph::person, colors.mutedText, 20).pixmap(20, 20));
    top->addWidget(avatar);
    // Shows the display name when present, else the author field, as plain text so a name is never
    // parsed as markup.
    auto *author = new QLabel(comment.authorName.value_or(comment.author), this);
    author->setObjectName(u"author"_s);
    author->setTextFormat(Qt::PlainText);
    QFont semibold = author->font();
    semibold.setWeight(QFont::DemiBold);
    author->setFont(semibold);
    top->addWidget(author);
    if (comment.createdAt) {
        // The relative text is measured against the `now` passed to the constructor, not read from
        // the clock here.
        auto *date = new QLabel(relativeCommentDate(*comment.createdAt, now), this);
        date->setObjectName(u"date"_s);
        date->setProperty("role", u"hint"_s);
        QFont small = date->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        date->setFont(small);
        top->addWidget(date);
    }
    top->addStretch();
    layout->addLayout(top);

    auto *body = new QLabel(comment.body, this);
    body->setObjectName(u"body"_s);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(body);
}

void InlineCommentCard::paintEvent(QPaintEvent *)
{
    const DiffColors colors = DiffColors::forTheme(isDarkTheme(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_defect ? colors.defectCardBackground : colors.cardBackground);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    // A 3-pixel strip runs down the left edge: the defect colour for defects, the accent colour
    // otherwise.
    p.setBrush(m_defect ? colors.defect : colors.accent);
    p.drawRect(QRectF(0, 0, 3, height()));
}

InlineCommentEditor::InlineCommentEditor(QWidget *parent)
    : QFrame(parent)
    , m_text(new QPlainTextEdit(this))
    , m_defect(new QCheckBox(u"Defect"_s, this))
    , m_cancel(new QPushButton(u"Cancel"_s, this))
    , m_comment(new QPushButton(u"Comment"_s, this))
    , m_ring(new ProgressRing(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    m_text->setPlaceholderText(u"Write a comment..."_s);
    m_text->setTabChangesFocus(true);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_text);
    auto *row = new QHBoxLayout;
    row->addWidget(m_defect);
    row->addStretch();
    row->addWidget(m_cancel);
    m_comment->setProperty("accent", true);
    row->addWidget(m_comment);
    m_ring->setDiameter(20);
    m_ring->setStrokeWidth(2.5);
    m_ring->hide();
    row->addWidget(m_ring);
    layout->addLayout(row);

    // The _textChanged call below then applies the real enable rule and sizes the text box.
    m_comment->setEnabled(false);
    connect(m_text, &QPlainTextEdit::textChanged, this, &InlineCommentEditor::_textChanged);
    connect(m_comment, &QPushButton::clicked, this, &InlineCommentEditor::submitRequested);
    connect(m_cancel, &QPushButton::clicked, this, &InlineCommentEditor::cancelRequested);
    _textChanged();
}

QString InlineCommentEditor::text() const
{
    return m_text->toPlainText();
}

void InlineCommentEditor::clear()
{
    m_text->clear();
    m_defect->setChecked(false);
}

bool InlineCommentEditor::isDefect() const
{
    return m_defect->isChecked();
}

void InlineCommentEditor::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_text->setEnabled(!submitting);
    m_defect->setEnabled(!submitting);
    m_cancel->setEnabled(!submitting);
    // While submitting, the ring replaces the Comment button in the same row and the inputs are
    // locked. _textChanged then re-checks the enable rule with the new flag.
    m_comment->setVisible(!submitting);
    m_ring->setVisible(submitting);
    _textChanged();
}

void InlineCommentEditor::focusText()
{
    m_text->setFocus(Qt::OtherFocusReason);
}

void InlineCommentEditor::_textChanged()
{
    // Text made only of spaces and newlines counts as empty, so it leaves Comment disabled.
    m_comment->setEnabled(!m_submitting && !text().trimmed().isEmpty());
    // At least two lines, growing with the text up to ten, then scrolling.
    const int lines = std::clamp(m_text->document()->lineCount(), 2, 10);
    // The height changes only when the clamped count changes, so typing within a line neither
    // resizes the box nor emits heightChanged. For example, going from 3 to 4 lines sets the
    // height to four line spacings plus twice the frame width, twice the document margin and 4
    // pixels.
    if (lines != m_lines) {
        m_lines = lines;
        const int frame = m_text->frameWidth() * 2;
        const int margins = int(m_text->document()->documentMargin() * 2);
        m_text->setFixedHeight(lines * m_text->fontMetrics().lineSpacing() + frame + margins + 4);
        Q_EMIT heightChanged();
    }
}

void InlineCommentEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(palette().color(QPalette::Base));
    // The half-pixel inset keeps the one-pixel Mid-coloured border crisp, and the Base fill
    // matches the text box inside it.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace kelvadon
