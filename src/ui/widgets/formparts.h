#pragma once

#include <QString>
#include <Qt>

class QLabel;
class QWidget;

namespace kelvadon {

// The small pieces every form and dialog is built from, so they look the
// same everywhere.

// A field's caption above its input ("Email", "Display Name").
QLabel *fieldLabel(const QString &text, QWidget *parent);
// The heading at the top of a dialog.
QLabel *dialogTitle(const QString &text, QWidget *parent);
// A page showing `content` centred, a little above the middle (busy rings,
// empty and error states).
QWidget *centred(QWidget *content, QWidget *parent);
// A one-pixel line in the theme's border colour between two parts of a
// screen: across (Qt::Horizontal) or down (Qt::Vertical).
QWidget *divider(Qt::Orientation orientation, QWidget *parent);

} // namespace kelvadon
