#pragma once

#include "model/hostingrecords.h"

#include <QDateTime>
#include <QFrame>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kelvadon {

class ProgressRing;

// One comment under a diff line: a tinted box with a coloured rule on the
// left (red for a defect), the author with avatar and relative date, and
// the body as plain text.
class InlineCommentCard : public QFrame {
    Q_OBJECT
public:
    InlineCommentCard(const Comment &comment, const QDateTime &now, QWidget *parent = nullptr);

    bool isDefect() const { return m_defect; }
    qint64 commentId() const { return m_id; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_defect;
    qint64 m_id;
};

// The editor under the line being commented on. It holds the text and the
// defect flag; the diff panel decides what submitting and cancelling do.
class InlineCommentEditor : public QFrame {
    Q_OBJECT
public:
    explicit InlineCommentEditor(QWidget *parent = nullptr);

    QString text() const;
    void clear(); // text and defect flag
    bool isDefect() const;
    void setSubmitting(bool submitting);
    bool isSubmitting() const { return m_submitting; }
    void focusText();

    QPlainTextEdit *textEdit() const { return m_text; }
    QCheckBox *defectBox() const { return m_defect; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *commentButton() const { return m_comment; }

Q_SIGNALS:
    void submitRequested();
    void cancelRequested();
    // The editor grew or shrank with its text.
    void heightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _textChanged();

    QPlainTextEdit *m_text;
    QCheckBox *m_defect;
    QPushButton *m_cancel;
    QPushButton *m_comment;
    ProgressRing *m_ring;
    bool m_submitting = false;
    int m_lines = 0;
};

} // namespace kelvadon
