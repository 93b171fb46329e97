#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace kelvadon {

// An indeterminate Fluent progress ring: an accent arc that grows, shrinks
// and spins on a faint track. Animates only while visible.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(QWidget *parent = nullptr);

    void setStrokeWidth(qreal width);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setDiameter(int diameter);
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qreal m_strokeWidth = 4.5;
    int m_diameter = 32;
};

} // namespace kelvadon
