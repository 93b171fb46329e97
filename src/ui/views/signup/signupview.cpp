/*
 * Builds the sign-up form on the shared auth scaffold and keeps it in step with SignupViewModel in
 * both directions. Field edits reach the view model through textEdited, which Qt emits only for
 * user input, and the view model's changed signal re-runs render() to copy its state back. The
 * field() helper both creates and places each caption and input, so fields appear in the order the
 * constructor calls it.
 */
#include "signupview.h"

#include "signupviewmodel.h"
#include "views/authscaffold.h"
#include "widgets/busybutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Appends a caption, an input and 8 px of space to form, all parented to the form's card. When
// hidden is true the input uses password echo.
QLineEdit *field(QVBoxLayout *form, const QString &label, const QString &placeholder, const QString &name,
                 bool hidden)
{
    QWidget *card = form->parentWidget();
    auto *caption = new QLabel(label, card);
    caption->setProperty("role", u"fieldLabel"_s);
    auto *edit = new QLineEdit(card);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    if (hidden)
        edit->setEchoMode(QLineEdit::Password);
    form->addWidget(caption);
    form->addWidget(edit);
    form->addSpacing(8);
    return edit;
}

// Leaves the field alone when its text already matches, so re-rendering while the user types does
// not move the cursor or clear a selection.
void syncText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

SignupView::SignupView(SignupViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // The view model becomes a child of this view and is deleted with it.
    m_viewModel->setParent(this);
    QVBoxLayout *form = buildAuthScaffold(this, u"Create your account"_s);
    QWidget *card = form->parentWidget();

    m_displayName = field(form, u"Display Name"_s, u"Enter your display name"_s, u"displayName"_s, false);
    m_email = field(form, u"Email"_s, u"Enter your email"_s, u"email"_s, false);
    m_password = field(form, u"Password"_s, u"Enter your password"_s, u"password"_s, true);
    m_confirm = field(form, u"Confirm Password"_s, u"Confirm your password"_s, u"confirmPassword"_s, true);

    auto *hint = new QLabel(
        u"Password must be at least 8 characters and contain an uppercase letter, a lowercase letter, and a digit."_s,
        card);
    hint->setProperty("role", u"hint"_s);
    hint->setWordWrap(true);
    form->addWidget(hint);
    form->addSpacing(14);

    m_create = new BusyButton(u"Create Account"_s, u"Creating Account..."_s, QIcon(u":/kelvadon/personadd.svg"_s),
                              card);
    m_create->setObjectName(u"createAccount"_s);
    form->addWidget(m_create);
    form->addSpacing(8);
    m_toLogin = new QPushButton(u"Already have an account? Log in"_s, card);
    m_toLogin->setProperty("link", true);
    m_toLogin->setObjectName(u"toLogin"_s);
    m_toLogin->setCursor(Qt::PointingHandCursor);
    form->addWidget(m_toLogin, 0, Qt::AlignHCenter);
    m_message = new QLabel(card);
    m_message->setObjectName(u"message"_s);
    m_message->setProperty("role", u"error"_s);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    form->addSpacing(4);
    form->addWidget(m_message);

    connect(m_displayName, &QLineEdit::textEdited, m_viewModel, &SignupViewModel::setDisplayName);
    connect(m_email, &QLineEdit::textEdited, m_viewModel, &SignupViewModel::setEmail);
    connect(m_password, &QLineEdit::textEdited, m_viewModel, &SignupViewModel::setPassword);
    connect(m_confirm, &QLineEdit::textEdited, m_viewModel, &SignupViewModel::setConfirmPassword);
    // Only Return in the confirm field submits the form. It and the Create Account button call the
    // same signup().
    connect(m_confirm, &QLineEdit::returnPressed, m_viewModel, [this] { m_viewModel->signup(); });
    connect(m_create, &QPushButton::clicked, m_viewModel, [this] { m_viewModel->signup(); });
    connect(m_toLogin, &QPushButton::clicked, m_viewModel, &SignupViewModel::navigateToLogin);
    connect(m_viewModel, &SignupViewModel::changed, this, &SignupView::render);
    // Focus given to the view goes to the display name field.
    setFocusProxy(m_displayName);
    render();
}

void SignupView::render()
{
    const SignupViewModel &vm = *m_viewModel;
    syncText(m_displayName, vm.displayName());
    syncText(m_email, vm.email());
    syncText(m_password, vm.password());
    syncText(m_confirm, vm.confirmPassword());
    const bool busy = vm.isBusy();
    // The casts give the braced list a single element type. Without them, four QLineEdit pointers
    // and one QPushButton pointer could not form one initializer list.
    for (QWidget *w : {static_cast<QWidget *>(m_displayName), static_cast<QWidget *>(m_email),
                       static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_confirm),
                       static_cast<QWidget *>(m_toLogin)})
        w->setEnabled(!busy);
    m_create->setBusy(busy);
    // Create Account needs both an idle view model and canSignup(). The hint text above checks
    // nothing itself.
    m_create->setEnabled(!busy && vm.canSignup());
    // An absent message empties and hides the label.
    m_message->setText(vm.message().value_or(QString()));
    m_message->setVisible(vm.message().has_value());
}

} // namespace kelvadon
