#include "homeview.h"

#include "homeviewmodel.h"
#include "widgets/card.h"
#include "widgets/fluentcircleavatar.h"
#include "widgets/infobar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

HomeView::HomeView(HomeViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    m_viewModel->setParent(this);
    setObjectName(u"page"_s);
    setAttribute(Qt::WA_StyledBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);
    auto *card = new Card(this);
    card->setMaximumWidth(520);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    m_avatar = new FluentCircleAvatar(card);
    m_avatar->setDiameter(48);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new QLabel(card);
    m_name->setObjectName(u"userName"_s);
    QFont f = m_name->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    m_name->setFont(f);
    m_email = new QLabel(card);
    m_email->setProperty("role", u"hint"_s);
    texts->addWidget(m_name);
    texts->addWidget(m_email);
    m_signOut = new QPushButton(u"Sign out"_s, card);
    m_signOut->setObjectName(u"signOut"_s);
    row->addWidget(m_avatar);
    row->addLayout(texts, 1);
    row->addWidget(m_signOut);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(card, 1000);
    centre->addStretch(1);
    outer->addLayout(centre);
    m_error = new InfoBar(this);
    m_error->setSeverity(InfoBar::Severity::Error);
    m_error->setFixedWidth(480);
    outer->addWidget(m_error, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    connect(m_signOut, &QPushButton::clicked, m_viewModel, [this] { m_viewModel->signOut(); });
    connect(m_viewModel, &HomeViewModel::changed, this, &HomeView::render);
    render();
}

void HomeView::render()
{
    m_name->setText(m_viewModel->displayName());
    m_email->setText(m_viewModel->email());
    m_avatar->setName(m_viewModel->displayName());
    m_signOut->setEnabled(!m_viewModel->isBusy());
    m_error->setMessage(m_viewModel->errorText());
    m_error->setVisible(!m_viewModel->errorText().isEmpty());
}

} // namespace kelvadon
