#pragma once

#include <QWidget>

namespace kelvadon {

// Plain text wrapped into at most `maxLines` lines, the last one cut with
// an ellipsis when the text goes on. Never read as markup.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(int maxLines = 1, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    void setMaxLines(int maxLines);
    // The lines as shown at the current width, the last one with its
    // ellipsis when cut.
    QStringList visibleLines() const { return m_lines; }
    bool isElided() const { return m_elided; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList _layout(int width, bool *elided) const;
    void _relayout();

    QString m_text;
    int m_maxLines;
    QStringList m_lines;
    bool m_elided = false;
};

} // namespace kelvadon
