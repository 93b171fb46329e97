/*
 * Builds the sign-in form on the shared auth scaffold and keeps it in step with LoginViewModel in
 * both directions. User edits reach the view model through textEdited, which Qt emits only for
 * user input, so the setText calls in render() do not feed back. Each change the view model
 * announces re-runs render(), which copies texts, busy state and the message back onto the
 * widgets. The constructor ends with one render() so the form starts from the view model's state
 * rather than from empty widgets.
 */
#include "loginview.h"

#include "loginviewmodel.h"
#include "views/authscaffold.h"
#include "widgets/busybutton.h"
#include "widgets/formparts.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Tags the button with the dynamic property "link" and gives it a pointing-hand cursor; both
// text-style buttons under the form are made this way.
QPushButton *linkButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("link", true);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

LoginView::LoginView(LoginViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // Reparenting makes the view model a child of this view, so Qt deletes it together with the
    // view.
    m_viewModel->setParent(this);
    QVBoxLayout *form = buildAuthScaffold(this, u"Sign in to continue"_s);
    // The scaffold's layout sits on a card widget, and every form widget below is parented to that
    // card.
    QWidget *card = form->parentWidget();

    m_email = new QLineEdit(card);
    m_email->setObjectName(u"email"_s);
    m_email->setPlaceholderText(u"Enter your email"_s);
    m_password = new QLineEdit(card);
    m_password->setObjectName(u"password"_s);
    m_password->setPlaceholderText(u"Enter your password"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_signIn = new BusyButton(u"Sign In"_s, u"Signing in..."_s, QIcon(u":/kelvadon/signin.svg"_s), card);
    m_signIn->setObjectName(u"signIn"_s);
    m_forgot = linkButton(u"Forgot password?"_s, u"forgotPassword"_s, card);
    m_toSignup = linkButton(u"Don't have an account? Sign up"_s, u"toSignup"_s, card);
    m_message = new QLabel(card);
    m_message->setObjectName(u"message"_s);
    m_message->setProperty("role", u"error"_s);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);

    form->addWidget(fieldLabel(u"Email"_s, card));
    form->addWidget(m_email);
    form->addSpacing(10);
    form->addWidget(fieldLabel(u"Password"_s, card));
    form->addWidget(m_password);
    form->addSpacing(18);
    form->addWidget(m_signIn);
    form->addSpacing(8);
    form->addWidget(m_forgot, 0, Qt::AlignHCenter);
    form->addWidget(m_toSignup, 0, Qt::AlignHCenter);
    form->addSpacing(4);
    form->addWidget(m_message);

    connect(m_email, &QLineEdit::textEdited, m_viewModel, &LoginViewModel::setEmail);
    connect(m_password, &QLineEdit::textEdited, m_viewModel, &LoginViewModel::setPassword);
    // Return in the password field and a click on Sign In both end in the same login() call. With
    // the view model as context object, these connections are dropped if it is destroyed first.
    connect(m_password, &QLineEdit::returnPressed, m_viewModel, [this] { m_viewModel->login(); });
    connect(m_signIn, &QPushButton::clicked, m_viewModel, [this] { m_viewModel->login(); });
    connect(m_forgot, &QPushButton::clicked, m_viewModel, [this] { m_viewModel->resetPassword(); });
    connect(m_toSignup, &QPushButton::clicked, m_viewModel, &LoginViewModel::navigateToSignup);
    connect(m_viewModel, &LoginViewModel::changed, this, &LoginView::render);
    // Focus given to the view lands in the email field.
    setFocusProxy(m_email);
    render();
}

void LoginView::render()
{
    const LoginViewModel &vm = *m_viewModel;
    // Only push text that differs, so typing keeps its cursor.
    if (m_email->text() != vm.email())
        m_email->setText(vm.email());
    if (m_password->text() != vm.password())
        m_password->setText(vm.password());
    // While busy, every input and link is disabled. Sign In also stays disabled when idle until
    // canLogin() allows it.
    const bool busy = vm.isBusy();
    m_email->setEnabled(!busy);
    m_password->setEnabled(!busy);
    m_forgot->setEnabled(!busy);
    m_toSignup->setEnabled(!busy);
    m_signIn->setBusy(busy);
    m_signIn->setEnabled(!busy && vm.canLogin());
    // With no message the label is emptied and hidden, so it takes no space in the form.
    m_message->setText(vm.message().value_or(QString()));
    m_message->setVisible(vm.message().has_value());
}

} // namespace kelvadon
