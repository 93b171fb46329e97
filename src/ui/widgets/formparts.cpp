#include "formparts.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace kelvadon {

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", u"fieldLabel"_s);
    return label;
}

QLabel *dialogTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    return title;
}

} // namespace kelvadon
