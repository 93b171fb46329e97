#pragma once

#include <QWidget>

class QSvgRenderer;

namespace kelvadon {

// The application logo, drawn from its vector source at any pixel ratio.
class LogoWidget : public QWidget {
    Q_OBJECT
public:
    explicit LogoWidget(int size = 80, QWidget *parent = nullptr);
    bool isValid() const;
    QSize sizeHint() const override { return {m_size, m_size}; }

    // The logo as an icon (window icon, buttons).
    static QIcon icon();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSvgRenderer *m_renderer;
    int m_size;
};

} // namespace kelvadon
