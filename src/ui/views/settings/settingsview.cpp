/*
 * Builds the Settings pane as a scrolling column of four cards (repository, appearance, privacy,
 * about) and mirrors SettingsViewModel into them. User actions go to the view model, and its
 * changed signal re-runs render(), which rewrites every value and blocks the toggles' signals
 * while setting them so nothing echoes back. Editing the repository runs as a coroutine. It awaits
 * the launcher's dialog, then either the host's remove action or the view model's save, and
 * finally reports the new values to the host through SettingsActions.
 */
#include "settingsview.h"

#include "widgets/card.h"
#include "widgets/glyphs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

QLabel *cardTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    // Scales the inherited size by 1.15, so a 10 pt default becomes 11.5 pt.
    f.setPointSizeF(f.pointSizeF() * 1.15);
    label->setFont(f);
    return label;
}

QVBoxLayout *cardLayout(Card *card)
{
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    return layout;
}

// An empty value shows a lighter dash.
void setValue(QLabel *label, const QString &value)
{
    label->setText(value.isEmpty() ? u"—"_s : value);
    // An empty value shows an em dash with role "hint"; any other value clears the role.
    label->setProperty("role", value.isEmpty() ? u"hint"_s : QString());
    // Style sheets do not re-evaluate dynamic-property selectors on their own, so unpolish and
    // polish re-apply them after the role changes.
    label->style()->unpolish(label);
    label->style()->polish(label);
}

} // namespace

SettingsView::SettingsView(SettingsViewModel *viewModel, std::optional<RepoContext> context, SettingsActions actions,
                           EditRepositoryLauncher editRepository, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_actions(std::move(actions))
    , m_editRepository(std::move(editRepository))
{
    // Makes the view model a child of this view, so Qt deletes it together with the view.
    m_viewModel->setParent(this);
    setObjectName(u"settingsView"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 24, 32, 0);
    auto *title = new QLabel(u"Settings"_s, this);
    title->setProperty("role", u"title"_s);
    outer->addWidget(title);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(scroll);
    column->setObjectName(u"settingsColumn"_s);
    auto *cards = new QVBoxLayout(column);
    cards->setContentsMargins(0, 8, 0, 24);
    cards->setSpacing(16);
    scroll->setWidget(column);
    outer->addWidget(scroll, 1);

    // Repository
    m_repositoryCard = new Card(column);
    m_repositoryCard->setObjectName(u"repositoryCard"_s);
    auto *rl = cardLayout(m_repositoryCard);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(m_repositoryCard);
    icon->setPixmap(glyphIcon(Glyph::document, palette().color(QPalette::WindowText), 20).pixmap(20, 20));
    header->addWidget(icon);
    header->addWidget(cardTitle(u"Repository"_s, m_repositoryCard), 1);
    m_editButton = new QPushButton(u"Edit Repository..."_s, m_repositoryCard);
    m_editButton->setObjectName(u"editRepository"_s);
    header->addWidget(m_editButton);
    // The close button is created only when the host supplied a close action at construction;
    // nothing adds it later.
    if (m_actions.close) {
        auto *close = new QPushButton(u"Close Repository"_s, m_repositoryCard);
        close->setObjectName(u"closeRepository"_s);
        header->addWidget(close);
        connect(close, &QPushButton::clicked, this, [this] { m_actions.close(); });
    }
    rl->addLayout(header);
    auto *grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(12);
    int row = 0;
    // Each call appends a key/value row to the grid and advances row, which is captured by
    // reference, so the four rows land at rows 0 to 3 in call order. The returned value label is
    // what render() fills later.
    auto addRow = [&](const QString &label, const QString &name) {
        auto *key = new QLabel(label, m_repositoryCard);
        key->setProperty("role", u"fieldLabel"_s);
        key->setFixedWidth(100);
        auto *value = new QLabel(m_repositoryCard);
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        grid->addWidget(key, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1);
        ++row;
        return value;
    };
    m_url = addRow(u"URL"_s, u"urlValue"_s);
    m_displayName = addRow(u"Display Name"_s, u"displayNameValue"_s);
    m_account = addRow(u"Account"_s, u"accountValue"_s);
    m_localPath = addRow(u"Local Path"_s, u"localPathValue"_s);
    rl->addLayout(grid);
    m_repoError = new QLabel(m_repositoryCard);
    m_repoError->setObjectName(u"repositoryError"_s);
    m_repoError->setProperty("role", u"error"_s);
    m_repoError->setWordWrap(true);
    rl->addWidget(m_repoError);
    cards->addWidget(m_repositoryCard);

    // Appearance
    auto *appearance = new Card(column);
    appearance->setObjectName(u"appearanceCard"_s);
    auto *al = cardLayout(appearance);
    al->addWidget(cardTitle(u"Appearance"_s, appearance));
    m_light = new QRadioButton(u"Light Mode"_s, appearance);
    m_light->setObjectName(u"lightMode"_s);
    m_dark = new QRadioButton(u"Dark Mode"_s, appearance);
    m_dark->setObjectName(u"darkMode"_s);
    // A QButtonGroup is exclusive by default, so checking one mode unchecks the other.
    auto *group = new QButtonGroup(appearance);
    group->addButton(m_light);
    group->addButton(m_dark);
    al->addWidget(m_light);
    al->addWidget(m_dark);
    cards->addWidget(appearance);

    // Privacy
    auto *privacy = new Card(column);
    privacy->setObjectName(u"privacyCard"_s);
    auto *pl = cardLayout(privacy);
    pl->addWidget(cardTitle(u"Privacy"_s, privacy));
    auto *toggleRow = new QHBoxLayout;
    m_dataCollection = new QCheckBox(privacy);
    m_dataCollection->setObjectName(u"dataCollection"_s);
    auto *explanation = new QLabel(
        u"Share usage data to help improve this product. No source code or repository data is collected."_s, privacy);
    explanation->setWordWrap(true);
    toggleRow->addWidget(m_dataCollection, 0, Qt::AlignTop);
    toggleRow->addWidget(explanation, 1);
    pl->addLayout(toggleRow);
    cards->addWidget(privacy);

    // About
    auto *about = new Card(column);
    about->setObjectName(u"aboutCard"_s);
    auto *abl = cardLayout(about);
    abl->addWidget(cardTitle(u"About"_s, about));
    auto *versionRow = new QHBoxLayout;
    auto *versionKey = new QLabel(u"Version"_s, about);
    versionKey->setProperty("role", u"fieldLabel"_s);
    versionKey->setFixedWidth(100);
    m_version = new QLabel(about);
    m_version->setObjectName(u"versionValue"_s);
    versionRow->addWidget(versionKey);
    versionRow->addWidget(m_version, 1);
    abl->addLayout(versionRow);
    // The year is read once, at construction, from the local clock.
    auto *notice = new QLabel(u"© "_s + QString::number(QDate::currentDate().year())
                                  + u" The Kelvadon developers. All rights reserved."_s,
                              about);
    notice->setObjectName(u"ownershipNotice"_s);
    notice->setProperty("role", u"hint"_s);
    abl->addWidget(notice);
    cards->addWidget(about);
    cards->addStretch(1);

    // The returned task is discarded, so the click handler returns at the first suspension inside
    // _edit() while the edit continues on its own.
    connect(m_editButton, &QPushButton::clicked, this, [this] { _edit(); });
    // Only the button turning on acts, and only when the view model's mode differs, so redundant
    // toggles cause no call.
    connect(m_light, &QRadioButton::toggled, this, [this](bool on) {
        if (on && m_viewModel->isDarkMode())
            m_viewModel->setLightMode();
    });
    connect(m_dark, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_viewModel->isDarkMode())
            m_viewModel->setDarkMode();
    });
    // clicked fires only for user clicks, not for the setChecked call in render().
    connect(m_dataCollection, &QCheckBox::clicked, this,
            [this](bool checked) { m_viewModel->setDataCollection(checked); });
    connect(m_viewModel, &SettingsViewModel::changed, this, &SettingsView::render);

    // Package info is requested before the first render. A context with an empty URL is treated
    // like no open repository.
    m_viewModel->loadPackageInfo();
    if (context && !context->url.isEmpty())
        m_viewModel->setRepoContext(*context);
    render();
}

QCoro::Task<> SettingsView::_edit()
{
    // Without a launcher the Edit button does nothing.
    if (!m_editRepository)
        co_return;
    // The QPointer turns null if this view is destroyed while a co_await is pending, and each
    // resume checks it before touching members.
    QPointer<SettingsView> self(this);
    // The copy is taken before the dialog so its fields stay valid across the await.
    const RepoContext repo = m_viewModel->repo();
    const std::optional<EditRepositoryResult> result = co_await m_editRepository(
        this, repo.accountName, m_viewModel->accountNames(), repo.displayName, repo.isPrivate, repo.localPath);
    // An empty result ends the edit without any change.
    if (!self || !result)
        co_return;
    // Removal skips saving entirely, so the view model is never asked to apply the edited fields.
    if (result->remove) {
        if (m_actions.remove)
            co_await m_actions.remove();
        co_return;
    }
    const EditRepositoryResult edit = *result;
    // The host hears about changes only after the view model reports a successful save.
    const bool saved = co_await m_viewModel->applyRepoEdits(edit.accountName, edit.displayName, edit.localPath);
    if (!self || !saved)
        co_return;
    // The host may rebuild this pane from any of these; copy what is needed.
    const SettingsActions actions = m_actions;
    // Display name and local path are reported synchronously. The account change comes last and is
    // awaited.
    if (actions.displayNameChanged)
        actions.displayNameChanged(edit.displayName);
    if (actions.localPathChanged)
        actions.localPathChanged(edit.localPath);
    if (actions.accountChanged)
        co_await actions.accountChanged(edit.accountName);
}

void SettingsView::render()
{
    const SettingsViewModel &vm = *m_viewModel;
    // Without a user repository the card is hidden and its labels keep their previous text.
    m_repositoryCard->setVisible(vm.hasUserRepository());
    if (vm.hasUserRepository()) {
        const RepoContext &repo = vm.repo();
        // The shown URL gets ".git" appended, so "host/owner/repo" shows as "host/owner/repo.git".
        // An empty URL stays empty and shows the dash.
        setValue(m_url, repo.url.isEmpty() ? QString() : repo.url + u".git"_s);
        setValue(m_displayName, repo.displayName);
        // An empty account name shows as "Anonymous", not as the dash.
        setValue(m_account, repo.accountName.isEmpty() ? u"Anonymous"_s : repo.accountName);
        setValue(m_localPath, repo.localPath);
        // Editing is blocked while the view model is saving.
        m_editButton->setEnabled(!vm.isSaving());
    }
    m_repoError->setText(vm.error().value_or(QString()));
    m_repoError->setVisible(vm.error().has_value());
    // The blockers stop setChecked from emitting toggled back into the view model until render()
    // returns.
    const QSignalBlocker lightBlock(m_light);
    const QSignalBlocker darkBlock(m_dark);
    m_light->setChecked(!vm.isDarkMode());
    m_dark->setChecked(vm.isDarkMode());
    const QSignalBlocker dataBlock(m_dataCollection);
    m_dataCollection->setChecked(vm.isDataCollectionEnabled());
    // An empty version shows the dash; otherwise versionText() supplies the text.
    setValue(m_version, vm.version().isEmpty() ? QString() : vm.versionText());
}

} // namespace kelvadon
