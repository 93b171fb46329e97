#pragma once

#include <QColor>
#include <QWidget>

namespace kelvadon {

// A small pill with a short text (a state, a count) on a coloured fill.
// Without a colour it uses the accent.
class Badge : public QWidget {
    Q_OBJECT
public:
    explicit Badge(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColors(const QColor &fill, const QColor &textColor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_fill;
    QColor m_textColor;
};

} // namespace kelvadon
