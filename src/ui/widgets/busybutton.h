#pragma once

#include <QIcon>
#include <QPushButton>

namespace kelvadon {

class ProgressRing;

// A primary (accent-filled) button that, while busy, swaps its icon for a
// small progress ring and shows its busy text.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString &text, const QString &busyText, const QIcon &icon, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeRing();

    QString m_text;
    QString m_busyText;
    QIcon m_icon;
    ProgressRing *m_ring;
    bool m_busy = false;
};

} // namespace kelvadon
