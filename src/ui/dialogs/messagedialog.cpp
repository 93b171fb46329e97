/*
 * Builds a modal one-button message dialog and shows it without blocking. The service creates the
 * dialog over whatever parent its callback returns at call time, opens it, suspends the calling
 * coroutine until the dialog finishes, then schedules its deletion. The button is the only
 * built-in way to accept, but closing the dialog by other means still emits finished.
 */
#include "messagedialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace kelvadon {

MessageDialog::MessageDialog(const QString &title, const QString &text, const QString &buttonText, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);
    auto *heading = new QLabel(title, this);
    QFont f = heading->font();
    // The heading is 1.45 times the default size, so a 10 pt font becomes 14.5 pt.
    f.setPointSizeF(f.pointSizeF() * 1.45);
    f.setBold(true);
    heading->setFont(f);
    auto *body = new QLabel(text, this);
    body->setWordWrap(true);
    body->setObjectName(u"dialogText"_s);
    auto *button = new QPushButton(buttonText, this);
    // The app style sheet matches the accent property to give the button the filled accent look.
    button->setProperty("accent", true);
    button->setDefault(true);
    button->setMinimumWidth(110);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

WidgetDialogService::WidgetDialogService(std::function<QWidget *()> parent)
    : m_parent(std::move(parent))
{
}

QCoro::Task<> WidgetDialogService::showMessageDialog(QString title, QString text, QString buttonText)
{
    QPointer<MessageDialog> dialog = new MessageDialog(title, text, buttonText, m_parent ? m_parent() : nullptr);
    // Not exec(): a nested loop would let other coroutines resume inside it.
    // Deleted only after the wait: the signal's delivery to this coroutine
    // is queued and must find the dialog alive.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

} // namespace kelvadon
