#pragma once

#include "card.h"
#include "model/hostingrecords.h"

#include <QDateTime>
#include <QPixmap>

class QLabel;
class QPushButton;

namespace kelvadon {

class FluentCircleAvatar;

// Reaction counts as rounded pills ("👍 2"), only those above zero, in the
// hosting services' order, wrapped onto as many rows as the width needs.
class ReactionChips : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kRunSpacing = 4;

    explicit ReactionChips(const Reactions &reactions, QWidget *parent = nullptr);

    // "👍 2", "❤️ 1", ... in display order.
    QStringList chipTexts() const;
    static QList<QPair<QString, int>> chips(const Reactions &reactions);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QRect> _layout(int width) const;

    QList<QPair<QString, int>> m_chips;
};

// Markdown as the rich text of a label: GitHub's dialect without raw HTML,
// inline code and code blocks in a small monospaced face on a light grey
// background, images replaced by their links (a label would otherwise read
// whatever file or device an image address names).
QString renderCommentMarkdown(const QString &markdown, bool dark);

// A hosting comment: avatar, author, date, the file and line it is on, the
// body as selectable Markdown and the reaction chips. With `deletable`, a
// red delete button shows in the top-right corner while the pointer is
// over the card.
class CommentCard : public Card {
    Q_OBJECT
public:
    CommentCard(const Comment &comment, bool deletable, QWidget *parent = nullptr);

    const Comment &comment() const { return m_comment; }
    bool isHovered() const { return m_hovered; }
    QPushButton *deleteButton() const { return m_delete; }
    QLabel *bodyLabel() const { return m_body; }
    QLabel *locationLabel() const { return m_location; }
    ReactionChips *reactions() const { return m_reactions; }
    void setAvatar(const QPixmap &picture);

    // "<path>:<line>", "<path>:<position>", "<path>", or "" without a path.
    static QString locationText(const Comment &comment);

Q_SIGNALS:
    void deleteRequested(const Comment &comment);
    void linkActivated(const QString &url);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _placeDeleteButton();
    void _renderBody();

    Comment m_comment;
    bool m_deletable;
    bool m_hovered = false;
    FluentCircleAvatar *m_avatar;
    QLabel *m_location = nullptr;
    QLabel *m_body;
    ReactionChips *m_reactions = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace kelvadon
