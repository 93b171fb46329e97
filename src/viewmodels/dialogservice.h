#pragma once

#include <QCoroTask>
#include <QString>

namespace kelvadon {

// Opens dialogs for view models, which know no widgets.
class DialogService {
public:
    virtual ~DialogService() = default;
    // A message with a single button; completes when the dialog is closed.
    virtual QCoro::Task<> showMessageDialog(QString title, QString text, QString buttonText) = 0;
};

} // namespace kelvadon
