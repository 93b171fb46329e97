/*
 * Builds the fixed-width Add Repository dialog, which collects a remote URL or a local folder, a
 * display name and an account. User edits go into an AddRepositoryViewModel through signal
 * connections. Its changed signal calls render, which rewrites the mode, the fields and a status
 * line, and enables Add only while the view model is valid. The dialog closes only through Add or
 * Cancel. showAddRepositoryDialog waits for it to finish and returns the view model's result only
 * when it was accepted.
 */
#include "addrepositorydialog.h"
#include "widgets/formparts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoroSignal>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Plain text format keeps URLs, paths or error messages containing markup characters from being
// interpreted as rich text.
QLabel *smallLine(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    return label;
}

// Placeholder path in the host platform's own style: a drive path on Windows, a root-based path
// elsewhere.
QString localPlaceholder()
{
#ifdef Q_OS_WIN
    return u"C:\\path\\to\\repository"_s;
#else
    return u"/path/to/repository"_s;
#endif
}

} // namespace

// QFileDialog::getExistingDirectory returns an empty string on cancel, which matches the
// FolderPicker contract.
FolderPicker platformFolderPicker()
{
    return [](QWidget *parent, const QString &title) { return QFileDialog::getExistingDirectory(parent, title); };
}

AddRepositoryDialog::AddRepositoryDialog(AddRepositoryViewModel *viewModel, QString exampleHost, FolderPicker picker,
                                         QWidget *parent)
    : QDialog(parent)
    , m_viewModel(viewModel)
    , m_exampleHost(std::move(exampleHost))
    , m_picker(std::move(picker))
{
    m_viewModel->setParent(this);
    setWindowTitle(u"Add Repository"_s);
    // Same fixed 368-pixel width as the account dialogs, so only the height changes.
    setMinimumWidth(368);
    setMaximumWidth(368);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);
    layout->addWidget(dialogTitle(u"Add Repository"_s, this));
    layout->addSpacing(8);

    layout->addWidget(fieldLabel(u"Repository Type"_s, this));
    m_remote = new QRadioButton(u"Remote"_s, this);
    m_remote->setObjectName(u"remote"_s);
    m_local = new QRadioButton(u"Local"_s, this);
    m_local->setObjectName(u"local"_s);
    // The group makes the two radio buttons mutually exclusive.
    auto *group = new QButtonGroup(this);
    group->addButton(m_remote);
    group->addButton(m_local);
    auto *modes = new QHBoxLayout;
    modes->addWidget(m_remote);
    modes->addWidget(m_local);
    modes->addStretch();
    layout->addLayout(modes);
    layout->addSpacing(4);

    m_urlLabel = fieldLabel(QString(), this);
    layout->addWidget(m_urlLabel);
    m_url = new QLineEdit(this);
    m_url->setObjectName(u"url"_s);
    m_browse = new QPushButton(u"Browse..."_s, this);
    m_browse->setObjectName(u"browse"_s);
    auto *urlRow = new QHBoxLayout;
    urlRow->addWidget(m_url, 1);
    urlRow->addWidget(m_browse);
    layout->addLayout(urlRow);
    m_status = smallLine(this, u"status"_s);
    layout->addWidget(m_status);
    layout->addSpacing(4);

    layout->addWidget(fieldLabel(u"Display Name"_s, this));
    m_displayName = new QLineEdit(this);
    m_displayName->setObjectName(u"displayName"_s);
    m_displayName->setPlaceholderText(u"Repository name"_s);
    layout->addWidget(m_displayName);
    layout->addSpacing(4);

    layout->addWidget(fieldLabel(u"Account"_s, this));
    m_account = new QComboBox(this);
    m_account->setObjectName(u"account"_s);
    m_account->setPlaceholderText(u"Select an account"_s);
    // The item data keeps the raw choice string, including the kAnonymous sentinel, while the
    // visible text replaces the sentinel with a readable label.
    for (const QString &choice : m_viewModel->accountChoices())
        m_account->addItem(choice == AddRepositoryViewModel::kAnonymous ? u"Anonymous (public repos only)"_s : choice,
                           choice);
    // Starting at index -1 shows the placeholder, so no account looks chosen until the user picks
    // one.
    m_account->setCurrentIndex(-1);
    m_account->setMinimumHeight(m_url->sizeHint().height());
    layout->addWidget(m_account);
    m_anonymousNote = smallLine(this, u"anonymousNote"_s);
    m_anonymousNote->setText(u"Anonymous access is rate-limited and only works with public repositories."_s);
    m_anonymousNote->setProperty("role", u"accentText"_s);
    layout->addWidget(m_anonymousNote);
    layout->addSpacing(10);

    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cancel"_s);
    m_add = new QPushButton(u"Add"_s, this);
    m_add->setObjectName(u"add"_s);
    m_add->setProperty("accent", true);
    m_add->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_add);
    layout->addLayout(buttons);

    // toggled fires on both buttons at each switch, once on and once off. Only the button turning
    // on forwards, so each switch sends a single setLocal. render's setChecked also fires this,
    // sending back the state the view model already has.
    connect(m_remote, &QRadioButton::toggled, m_viewModel, [this](bool on) {
        if (on)
            m_viewModel->setLocal(false);
    });
    connect(m_local, &QRadioButton::toggled, m_viewModel, [this](bool on) {
        if (on)
            m_viewModel->setLocal(true);
    });
    // textEdited ignores programmatic setText, so render syncing the fields from the view model
    // does not feed back.
    connect(m_url, &QLineEdit::textEdited, m_viewModel, &AddRepositoryViewModel::setUrlText);
    connect(m_displayName, &QLineEdit::textEdited, m_viewModel, &AddRepositoryViewModel::setDisplayNameText);
    // activated fires only on user selection, unlike currentIndexChanged, so the initial -1 index
    // never counts as a choice.
    connect(m_account, &QComboBox::activated, m_viewModel,
            [this](int index) { m_viewModel->chooseAccount(m_account->itemData(index).toString()); });
    // An empty result means the picker was cancelled, and the current URL text is then left alone.
    // A picked folder replaces the URL text in the view model.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString folder = m_picker(this, u"Select Repository Folder"_s);
        if (!folder.isEmpty())
            m_viewModel->setUrlText(folder);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Validity is checked again at click time, so the dialog is never accepted with an invalid
    // view model.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_viewModel->isValid())
            accept();
    });
    connect(m_viewModel, &AddRepositoryViewModel::changed, this, &AddRepositoryDialog::render);
    render();
}

void AddRepositoryDialog::render()
{
    const bool local = m_viewModel->isLocal();
    m_remote->setChecked(!local);
    m_local->setChecked(local);
    m_urlLabel->setText(local ? u"Path"_s : u"URL"_s);
    m_url->setPlaceholderText(local ? localPlaceholder() : u"https://%1/owner/repo.git"_s.arg(m_exampleHost));
    if (m_url->text() != m_viewModel->urlText())
        m_url->setText(m_viewModel->urlText());
    if (m_displayName->text() != m_viewModel->displayNameText())
        m_displayName->setText(m_viewModel->displayNameText());
    m_browse->setVisible(local);

    // Priority order: an error wins. Otherwise a resolved URL is shown as-is in local mode, and as
    // a fixed confirmation in remote mode. With neither, the status stays empty and the line is
    // hidden.
    QString status;
    QString role;
    if (m_viewModel->errorMessage()) {
        status = u"\u2716  "_s + *m_viewModel->errorMessage();
        role = u"error"_s;
    } else if (m_viewModel->resolvedUrl() && local) {
        status = u"\u21AA  "_s + *m_viewModel->resolvedUrl();
        role = u"accentText"_s;
    } else if (m_viewModel->resolvedUrl()) {
        status = u"\u2714  Valid repository URL"_s;
        role = u"successText"_s;
    }
    m_status->setText(status);
    // Changing a dynamic property does not restyle the widget by itself. Unpolishing and polishing
    // makes the style re-evaluate rules keyed on "role".
    m_status->setProperty("role", role);
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
    m_status->setVisible(!status.isEmpty());

    // Shown only once an account has been chosen but no account is selected, which is the
    // anonymous choice.
    m_anonymousNote->setVisible(m_viewModel->accountChosen() && !m_viewModel->selectedAccount());
    m_add->setEnabled(m_viewModel->isValid());
    adjustSize();
}

QCoro::Task<std::optional<AddRepositoryResult>> showAddRepositoryDialog(QWidget *parent, QList<Account> accounts,
                                                                       AccountHosts hosts, QString exampleHost,
                                                                       FolderPicker picker)
{
    // Held in a QPointer so the code can tell, after waiting, whether the dialog still exists.
    QPointer<AddRepositoryDialog> dialog = new AddRepositoryDialog(
        new AddRepositoryViewModel(std::move(accounts), std::move(hosts)), std::move(exampleHost), std::move(picker),
        parent);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // A rejected dialog yields none regardless of what the view model holds.
    std::optional<AddRepositoryResult> result =
        dialog->result() == QDialog::Accepted ? dialog->viewModel()->result() : std::nullopt;
    // Deferred deletion also frees the view model, which the constructor made a child of the
    // dialog.
    dialog->deleteLater();
    co_return result;
}

} // namespace kelvadon
