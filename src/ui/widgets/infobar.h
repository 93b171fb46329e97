#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace kelvadon {

// A Fluent info bar: a tinted, rounded strip with a severity icon, a bold
// title, a message and an optional action button.
class InfoBar : public QFrame {
    Q_OBJECT
public:
    enum class Severity { Info, Success, Warning, Error };

    explicit InfoBar(QWidget *parent = nullptr);

    void setSeverity(Severity severity);
    void setTitle(const QString &title);
    void setMessage(const QString &message);
    // An empty text hides the action button.
    void setActionText(const QString &text);
    // A close button ("×") at the end that emits closeRequested(); the
    // owner decides whether the bar goes away.
    void setClosable(bool closable);
    QPushButton *closeButton() const { return m_close; }
    QString title() const;
    QString message() const;

Q_SIGNALS:
    void actionTriggered();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _restyle();

    Severity m_severity = Severity::Info;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_action;
    QPushButton *m_close;
};

} // namespace kelvadon
