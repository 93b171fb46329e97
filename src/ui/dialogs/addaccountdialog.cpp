/*
 * Builds two fixed-width Qt dialogs: one adds a GitHub or Bitbucket account, the other replaces a
 * stored account's API token. Each dialog owns a view model. Widget edits are pushed into the view
 * model through signal connections. The view model's changed signal calls render, which rewrites
 * the widgets from the view model's state. Its finished signal accepts the dialog. The show
 * functions build a dialog and view model, open it, wait for QDialog::finished, and return the
 * view model's result only when the dialog was accepted.
 */
#include "addaccountdialog.h"

#include "addaccountviewmodel.h"
#include "theme/theme.h"
#include "widgets/busybutton.h"
#include "widgets/formparts.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Used as both minimum and maximum width, so each dialog stays 368 pixels wide and only its height
// follows adjustSize.
constexpr int kMaxWidth = 368;

// Sizes are logical pixels, as the design gives them.
QLabel *smallGrey(const QString &text, int pixelSize, QWidget *parent, bool semibold = false)
{
    auto *label = new QLabel(text, parent);
    // The dynamic "role" property is something a style sheet can match on; the label's look then
    // comes from those rules plus the font set below.
    label->setProperty("role", u"hint"_s);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    // Only the weight changes here; the family and other font attributes stay those inherited from
    // the label.
    if (semibold)
        f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

QLineEdit *tokenField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    // Tokens never show on screen (nor in screenshots), and no input method
    // may "correct" them.
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                               | Qt::ImhHiddenText);
    return field;
}

// Word wrap is needed because the dialog width is fixed. Mouse selection lets the user copy the
// message text.
QLabel *errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(u"error"_s);
    label->setProperty("role", u"error"_s);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The leading stretch pushes both buttons to the right edge, with the primary button last. The
// layout is returned without a parent; the caller's addLayout takes ownership of it.
QHBoxLayout *buttonRow(QPushButton *cancel, BusyButton *primary)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(primary);
    return row;
}

} // namespace

AddAccountDialog::AddAccountDialog(AddAccountViewModel *viewModel, QUrl tokenPageUrl, QWidget *parent)
    : QDialog(parent)
    , m_viewModel(viewModel)
{
    // Reparenting makes the dialog own the view model, so it is destroyed with the dialog. This is
    // also why the show functions can pass a freshly allocated view model.
    m_viewModel->setParent(this);
    setWindowTitle(u"Add Account"_s);
    setMaximumWidth(kMaxWidth);
    setMinimumWidth(kMaxWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);

    layout->addWidget(dialogTitle(u"Add Account"_s, this));
    layout->addSpacing(8);

    layout->addWidget(fieldLabel(u"Platform"_s, this));
    m_platform = new QComboBox(this);
    m_platform->setObjectName(u"platform"_s);
    // The item data holds the platform as an int. render picks index 1 for Bitbucket and 0 for
    // anything else, so this item order must stay as it is.
    m_platform->addItem(u"GitHub"_s, QVariant::fromValue(int(Platform::github)));
    m_platform->addItem(u"Bitbucket"_s, QVariant::fromValue(int(Platform::bitbucket)));
    layout->addWidget(m_platform);
    layout->addSpacing(6);

    m_identityLabel = fieldLabel(QString(), this);
    m_identity = new QLineEdit(this);
    m_identity->setObjectName(u"identity"_s);
    layout->addWidget(m_identityLabel);
    layout->addWidget(m_identity);
    // Gives the combo box the same height as the line edit, so the two rows line up.
    m_platform->setMinimumHeight(m_identity->sizeHint().height());

    // Wraps the token label, field, scope hint and link in one widget, so render can show or hide
    // them together; they are visible only for Bitbucket.
    m_tokenBlock = new QWidget(this);
    auto *tokenLayout = new QVBoxLayout(m_tokenBlock);
    tokenLayout->setContentsMargins(0, 6, 0, 0);
    tokenLayout->setSpacing(6);
    tokenLayout->addWidget(fieldLabel(u"API Token"_s, m_tokenBlock));
    m_token = tokenField(u"Enter API token"_s, u"token"_s, m_tokenBlock);
    tokenLayout->addWidget(m_token);
    tokenLayout->addWidget(smallGrey(u"Bitbucket API tokens need the following scopes:\n"
                                     "  read:pullrequest:bitbucket\n"
                                     "  read:repository:bitbucket\n"
                                     "  read:user:bitbucket\n"
                                     "  write:pullrequest:bitbucket\n"
                                     "  write:repository:bitbucket"_s,
                                     12, m_tokenBlock));
    auto *manage = new QPushButton(u"Create and manage API tokens"_s, m_tokenBlock);
    manage->setObjectName(u"manageTokens"_s);
    manage->setProperty("link", true);
    manage->setCursor(Qt::PointingHandCursor);
    QFont linkFont = manage->font();
    linkFont.setPixelSize(12);
    manage->setFont(linkFont);
    tokenLayout->addWidget(manage, 0, Qt::AlignLeft);
    layout->addWidget(m_tokenBlock);

    m_error = errorLabel(this);
    layout->addWidget(m_error);
    layout->addSpacing(10);

    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cancel"_s);
    m_authenticate = new BusyButton(u"Authenticate"_s, QString(), QIcon(), this);
    m_authenticate->setObjectName(u"authenticate"_s);
    // As the default button, it is triggered when the user presses Enter in the dialog.
    m_authenticate->setDefault(true);
    layout->addLayout(buttonRow(cancel, m_authenticate));

    // Maps the new index back to its stored Platform. render also sets the index from the view
    // model, and then this sends back the platform the view model already holds.
    connect(m_platform, &QComboBox::currentIndexChanged, m_viewModel, [this](int index) {
        m_viewModel->setSelectedPlatform(Platform(m_platform->itemData(index).toInt()));
    });
    // textEdited fires only for user edits, not for setText, so render writing the identity back
    // does not echo into the view model.
    connect(m_identity, &QLineEdit::textEdited, m_viewModel, &AddAccountViewModel::setIdentity);
    connect(m_token, &QLineEdit::textEdited, m_viewModel, &AddAccountViewModel::setToken);
    // The URL is captured by value and opened in the system's default handler, outside the dialog.
    connect(manage, &QPushButton::clicked, this, [tokenPageUrl] { QDesktopServices::openUrl(tokenPageUrl); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The view model is the context object, so this connection ends if the view model is
    // destroyed.
    connect(m_authenticate, &QPushButton::clicked, m_viewModel, [this] { m_viewModel->authenticate(); });
    connect(m_viewModel, &AddAccountViewModel::changed, this, &AddAccountDialog::render);
    // Accepting closes the dialog with QDialog::Accepted, which is the only case in which
    // runDialog reads the view model's result.
    connect(m_viewModel, &AddAccountViewModel::finished, this, &QDialog::accept);
    // The initial render applies the view model's starting state, such as the initial platform,
    // before the dialog is shown.
    render();
}

void AddAccountDialog::render()
{
    const bool bitbucket = m_viewModel->selectedPlatform() == Platform::bitbucket;
    m_platform->setCurrentIndex(bitbucket ? 1 : 0);
    m_identityLabel->setText(bitbucket ? u"Email"_s : u"Username"_s);
    m_identity->setPlaceholderText(bitbucket ? u"Enter email"_s : u"Enter username"_s);
    // Compares before writing, because setText moves the cursor to the end; writing
    // unconditionally would jump the cursor while the user types.
    if (m_identity->text() != m_viewModel->identity())
        m_identity->setText(m_viewModel->identity());
    m_tokenBlock->setVisible(bitbucket);
    // When there is no error, the text is cleared and the label hidden, so it takes no space.
    m_error->setText(m_viewModel->errorMessage().value_or(QString()));
    m_error->setVisible(m_viewModel->errorMessage().has_value());
    // The button is disabled while authenticating, so a second click cannot start a second
    // attempt.
    m_authenticate->setBusy(m_viewModel->isAuthenticating());
    m_authenticate->setEnabled(!m_viewModel->isAuthenticating());
    // Lets the height grow or shrink as the token block and error label appear or disappear.
    adjustSize();
}

UpdateTokenDialog::UpdateTokenDialog(UpdateTokenViewModel *viewModel, QWidget *parent)
    : QDialog(parent)
    , m_viewModel(viewModel)
{
    m_viewModel->setParent(this);
    setWindowTitle(u"Update API Token"_s);
    setMaximumWidth(kMaxWidth);
    setMinimumWidth(kMaxWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);
    layout->addWidget(dialogTitle(u"Update API Token"_s, this));
    auto *intro = new QLabel(u"Your API token has expired or is invalid. Please enter a new token to continue."_s, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(8);

    layout->addWidget(fieldLabel(u"Email"_s, this));
    // The e-mail is copied from the account once and shown read-only; render never updates it.
    auto *email = new QLineEdit(m_viewModel->account().email, this);
    email->setObjectName(u"email"_s);
    email->setReadOnly(true);
    layout->addWidget(email);
    layout->addSpacing(6);
    layout->addWidget(fieldLabel(u"New API Token"_s, this));
    m_token = tokenField(u"Enter new API token"_s, u"token"_s, this);
    layout->addWidget(m_token);
    layout->addSpacing(6);
    layout->addWidget(smallGrey(u"Required scopes:"_s, 12, this, true));
    auto *scopes = new QLabel(u"read:pullrequest, read:repository, read:user,\nwrite:pullrequest, write:repository"_s, this);
    scopes->setProperty("role", u"hint"_s);
    QFont mono = monospaceFont();
    mono.setPixelSize(11);
    scopes->setFont(mono);
    layout->addWidget(scopes);

    m_error = errorLabel(this);
    layout->addWidget(m_error);
    layout->addSpacing(10);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cancel"_s);
    m_update = new BusyButton(u"Update"_s, QString(), QIcon(), this);
    m_update->setObjectName(u"update"_s);
    layout->addLayout(buttonRow(cancel, m_update));

    connect(m_token, &QLineEdit::textEdited, m_viewModel, &UpdateTokenViewModel::setNewToken);
    // Enter in the token field submits directly, in addition to the Update button.
    connect(m_token, &QLineEdit::returnPressed, m_viewModel, [this] { m_viewModel->submit(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_update, &QPushButton::clicked, m_viewModel, [this] { m_viewModel->submit(); });
    connect(m_viewModel, &UpdateTokenViewModel::changed, this, &UpdateTokenDialog::render);
    connect(m_viewModel, &UpdateTokenViewModel::finished, this, &QDialog::accept);
    render();
    // Focus is set after render so the user can type the new token immediately.
    m_token->setFocus();
}

// Only the error and busy state are rendered. The token field is never written back from the view
// model.
void UpdateTokenDialog::render()
{
    m_error->setText(m_viewModel->errorMessage().value_or(QString()));
    m_error->setVisible(m_viewModel->errorMessage().has_value());
    m_update->setBusy(m_viewModel->isSubmitting());
    m_update->setEnabled(!m_viewModel->isSubmitting());
    adjustSize();
}

namespace {
// Shared by both show functions. Dialog must provide viewModel() with a result() that yields
// std::optional<Account>. WA_DeleteOnClose is cleared so the dialog still exists after finished
// and its result can be read. The QPointer detects a dialog destroyed while waiting, for example
// with its parent.
template<typename Dialog>
QCoro::Task<std::optional<Account>> runDialog(Dialog *dialog)
{
    QPointer<Dialog> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    // If the dialog was destroyed while waiting, there is nothing left to read, so the result is
    // none.
    if (!guard)
        co_return std::nullopt;
    // A rejected dialog yields none even if the view model already holds an account.
    std::optional<Account> result = dialog->result() == QDialog::Accepted ? dialog->viewModel()->result() : std::nullopt;
    // Deletion is deferred rather than done immediately, because this code resumes from the
    // dialog's own finished signal. The view model is deleted with it, as its child.
    dialog->deleteLater();
    co_return result;
}
} // namespace

QCoro::Task<std::optional<Account>> showAddAccountDialog(QWidget *parent, GitAuthService &auth,
                                                         SecureStorageService &storage, QUrl tokenPageUrl,
                                                         std::optional<Platform> initialPlatform)
{
    // The view model is allocated here and handed to the dialog, whose constructor reparents it.
    auto *dialog = new AddAccountDialog(new AddAccountViewModel(auth, storage, initialPlatform), tokenPageUrl, parent);
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<Account>> showUpdateTokenDialog(QWidget *parent, GitAuthService &auth,
                                                          SecureStorageService &storage, Account account)
{
    auto *dialog = new UpdateTokenDialog(new UpdateTokenViewModel(auth, storage, std::move(account)), parent);
    co_return co_await runDialog(dialog);
}

} // namespace kelvadon
