/*
 * Fills a given page with the frame shared by the sign-in and sign-up screens. The page holds a
 * frameless scroll area whose content centres a card both vertically and horizontally using
 * stretches. The card opens with the logo, title and subtitle. Its layout is returned so the
 * caller can append the form below that heading.
 */
#include "authscaffold.h"

#include "widgets/card.h"
#include "widgets/logowidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

QVBoxLayout *buildAuthScaffold(QWidget *page, const QString &subtitle)
{
    page->setObjectName(u"page"_s);
    // Lets a style sheet background, selected through the "page" object name, be painted on the
    // page widget.
    page->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    // Created without a parent; scroll->setWidget below takes ownership of it.
    auto *content = new QWidget;
    auto *centre = new QVBoxLayout(content);
    centre->setContentsMargins(24, 32, 24, 32);
    centre->addStretch(1);

    auto *card = new Card(content);
    // 400 plus twice 36 gives 472: a 400 px form plus the 36 px side margins set on the card's
    // layout.
    card->setMaximumWidth(400 + 2 * 36);
    auto *form = new QVBoxLayout(card);
    form->setContentsMargins(36, 32, 36, 28);
    form->setSpacing(6);

    auto *logo = new LogoWidget(64, card);
    form->addWidget(logo, 0, Qt::AlignHCenter);
    form->addSpacing(10);
    auto *title = new QLabel(u"Kelvadon"_s, card);
    title->setProperty("role", u"title"_s);
    title->setAlignment(Qt::AlignHCenter);
    form->addWidget(title);
    auto *sub = new QLabel(subtitle, card);
    sub->setProperty("role", u"subtitle"_s);
    sub->setAlignment(Qt::AlignHCenter);
    form->addWidget(sub);
    form->addSpacing(18);

    // The card takes up to its maximum width; the sides share the rest.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // Stretch 1000 against 1 on each side gives the card nearly all spare width until it reaches
    // its 472 px maximum. After that the side stretches split what is left.
    row->addWidget(card, 1000);
    row->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(1);
    scroll->setWidget(content);
    return form;
}

} // namespace kelvadon
