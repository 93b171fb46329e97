/*
 * Factories for small form widgets, each created under the given parent so Qt's parent ownership
 * frees it. Labels get a style property or a fixed font, and pages and dividers are built from
 * plain widgets and layouts.
 */
#include "formparts.h"

#include <QLabel>
#include <QVBoxLayout>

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

QWidget *centred(QWidget *content, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    // Stretch factors of 1 above and 2 below place the content a third of the way down the spare
    // height.
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return page;
}

QWidget *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QWidget(parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Mid);
    return line;
}

} // namespace kelvadon
