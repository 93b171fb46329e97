#pragma once

#include "dialogservice.h"

#include <QDialog>

namespace kelvadon {

// A Fluent content dialog: title, text and one accent button.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(const QString &title, const QString &text, const QString &buttonText, QWidget *parent = nullptr);
};

// Opens dialogs over the main window for the view models.
class WidgetDialogService : public DialogService {
public:
    // `parent` is looked up at each call, so it may change (or be null).
    explicit WidgetDialogService(std::function<QWidget *()> parent);
    QCoro::Task<> showMessageDialog(QString title, QString text, QString buttonText) override;

private:
    std::function<QWidget *()> m_parent;
};

} // namespace kelvadon
