#pragma once

#include <QFrame>

namespace kelvadon {

// A Fluent card: the theme's card background, a hairline border and
// rounded corners. Lay children out in it as in any widget.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);
    void setRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius = 8;
};

} // namespace kelvadon
