// The settings and accounts panes and the edit-profile dialog, driven
// through their widgets against the live local backend and the real keyring.
#include "accountviewmodel.h"
#include "backend/parseservice.h"
#include "dialogs/editprofiledialog.h"
#include "recordingnavigation.h"
#include "services/analyticsservice.h"
#include "services/ipaddressservice.h"
#include "services/themeservice.h"
#include "sessionhooks.h"
#include "settingsviewmodel.h"
#include "storage/securestorageservice.h"
#include "theme/theme.h"
#include "testbackend.h"
#include "views/account/accountview.h"
#include "views/settings/settingsview.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTest>
#include <QUuid>

#include <QCoroNetworkReply>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using test::await;

namespace {

// Encodes a solid-colour image of the given size as PNG bytes in memory, to serve as an avatar
// upload or picker result.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0xFF3366CC));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A missing label aborts the whole run with its name, rather than crashing on a null pointer.
QString labelText(QWidget *view, const QString &name)
{
    auto *label = view->findChild<QLabel *>(name);
    if (!label)
        qFatal("no label %s", qPrintable(name));
    return label->text();
}

// Does nothing unless KELVADON_SCREENSHOT_DIR is set. Otherwise it saves the widget as
// "<name>.png" in that directory.
void snapshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("KELVADON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(100); // let pending layout requests settle first
    widget->grab().save(QDir(dir).filePath(name + u".png"_s));
}

} // namespace

// Exercises the settings pane, accounts pane and edit-profile dialog against a live backend. Each
// test gets a fresh keyring namespace, a signed-in session and new services from init(). Injected
// callbacks append tagged lines to m_events, so a test can check both which host actions ran and
// their order.
class TestSettingsAccount : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void settingsWithoutRepository();
    void repositoryCardShowsEmptyValues();
    void editSavesRecordAndTellsHost();
    void refusedSaveKeepsOldValues();
    void removalWritesNothing();
    void accountsListAndDeletion();
    void signedOutShowsNoUserData();
    void profileSave_data();
    void profileSave();
    void profileDialogPicksAndSaves();
    void logoutLeavesForLogin();

private:
    SettingsView *makeSettings(std::optional<RepoContext> context, PackageInfo info = {u"1.4.0"_s, u"7"_s});
    AccountView *makeAccounts(ParseService &parse);
    RepoContext contextFor(const ParseUserRepository &record) const;

    // Backend configuration captured once in initTestCase and reused by every session.
    parse::ParseConfig m_config;
    // Unique address of the single user signed up for the run. Every test logs in as this user.
    QString m_email;
    std::unique_ptr<SecureStorageService> m_storage;
    std::unique_ptr<ParseService> m_parse;
    std::unique_ptr<ThemeService> m_theme;
    std::unique_ptr<IpAddressService> m_ip;
    std::unique_ptr<AnalyticsService> m_analytics;
    test::RecordingNavigation m_navigation;
    SessionHooks m_hooks;
    // Ordered log written by the fake actions, launchers and hooks; cleared in init().
    QStringList m_events;
    // What the fake edit-repository launcher hands back. An empty value means the dialog was
    // cancelled.
    std::optional<EditRepositoryResult> m_editResult;
    // Answer of the fake delete confirmation; false stands for "Cancel".
    bool m_confirmDelete = false;
};

void TestSettingsAccount::initTestCase()
{
    // Screenshots show the screens as the app themes them.
    applyTheme(*qApp, createLightTheme());
    // Tests need a reachable backend; the macro supplies its configuration as cfg.
    KELVADON_REQUIRE_BACKEND(cfg);
    m_config = cfg;
    m_email = test::TestBackend::uniqueEmail(u"panes"_s);
    // A random Id128 suffix gives a keychain namespace no other run shares. This storage and
    // session exist only to create the user.
    SecureStorageService storage(
        createKeychainBackend(u"KelvadonPaneTests-"_s + QUuid::createUuid().toString(QUuid::Id128)));
    ParseService parse(storage, m_config);
    await(parse.initialize());
    await(parse.signUp(m_email, test::TestBackend::password(), u"Pane Tester"_s));
}

void TestSettingsAccount::init()
{
    // Each test gets its own keychain namespace, so saved accounts and the theme choice never leak
    // between tests.
    m_storage = std::make_unique<SecureStorageService>(
        createKeychainBackend(u"KelvadonPaneTests-"_s + QUuid::createUuid().toString(QUuid::Id128)));
    m_parse = std::make_unique<ParseService>(*m_storage, m_config);
    await(m_parse->initialize());
    QVERIFY(await(m_parse->login(m_email, test::TestBackend::password())));
    m_theme = std::make_unique<ThemeService>(*m_storage);
    // No analytics token: nothing is ever sent.
    m_ip = std::make_unique<IpAddressService>(QUrl(u"http://127.0.0.1:9/"_s));
    m_analytics = std::make_unique<AnalyticsService>(*m_ip, *m_storage, AnalyticsSettings{});
    // Callbacks from the previous test may have filled these, so they are reset before anything is
    // recorded.
    m_navigation.routes.clear();
    m_events.clear();
    m_editResult.reset();
    m_confirmDelete = false;
}

// Services are destroyed in reverse order of creation, because each one holds references to those
// made before it.
void TestSettingsAccount::cleanup()
{
    m_analytics.reset();
    m_ip.reset();
    m_theme.reset();
    m_parse.reset();
    m_storage.reset();
}

// Builds a settings view whose host actions only log tagged events. The caller owns the returned,
// already shown view. The fixed 820×760 size keeps snapshots comparable.
SettingsView *TestSettingsAccount::makeSettings(std::optional<RepoContext> context, PackageInfo info)
{
    SettingsActions actions;
    actions.displayNameChanged = [this](const QString &v) { m_events << u"name "_s + v; };
    actions.localPathChanged = [this](const QString &v) { m_events << u"path "_s + v; };
    // The lambda itself is not a coroutine. It logs at once, then returns an already finished
    // task, so the event is recorded even if the task is never awaited.
    actions.accountChanged = [this](const QString &v) -> QCoro::Task<> {
        m_events << u"account "_s + v;
        return []() -> QCoro::Task<> { co_return; }();
    };
    actions.close = [this]() -> QCoro::Task<> {
        m_events << u"close"_s;
        return []() -> QCoro::Task<> { co_return; }();
    };
    actions.remove = [this]() -> QCoro::Task<> {
        m_events << u"remove"_s;
        return []() -> QCoro::Task<> { co_return; }();
    };
    // The fake dialog logs the account and display name it was opened with. It returns whatever
    // m_editResult held at call time, passed into the coroutine by value so the task keeps its own
    // copy.
    auto launcher = [this](QWidget *, QString accountName, QStringList, QString displayName, bool, QString) {
        m_events << u"dialog "_s + accountName + u" | "_s + displayName;
        return [](std::optional<EditRepositoryResult> r) -> QCoro::Task<std::optional<EditRepositoryResult>> {
            co_return r;
        }(m_editResult);
    };
    // The package-info supplier returns the captured info, letting a test control the version
    // label.
    auto *vm = new SettingsViewModel(*m_theme, *m_analytics, *m_storage, *m_parse, [info] { return info; });
    auto *view = new SettingsView(vm, std::move(context), actions, launcher);
    view->resize(820, 760);
    view->show();
    return view;
}

// Uses a fixed GitHub URL and copies name, path and account from the stored record, so the card
// starts from what the backend holds.
RepoContext TestSettingsAccount::contextFor(const ParseUserRepository &record) const
{
    RepoContext c;
    c.url = u"https://github.com/octo/hello"_s;
    c.displayName = record.displayName();
    c.localPath = record.localPath();
    c.accountName = record.accountName();
    c.platform = Platform::github;
    c.userRepository = record;
    return c;
}

void TestSettingsAccount::settingsWithoutRepository()
{
    std::unique_ptr<SettingsView> view(makeSettings(std::nullopt));
    QVERIFY(!view->findChild<QWidget *>(u"repositoryCard"_s)->isVisibleTo(view.get()));
    for (const QString &card : {u"appearanceCard"_s, u"privacyCard"_s, u"aboutCard"_s})
        QVERIFY2(view->findChild<QWidget *>(card)->isVisibleTo(view.get()), qPrintable(card));
    // Version and build combine as "1.4.0 (7)".
    QCOMPARE(labelText(view.get(), u"versionValue"_s), u"1.4.0 (7)"_s);
    // The ownership notice must carry the current year.
    QVERIFY(labelText(view.get(), u"ownershipNotice"_s).contains(QString::number(QDate::currentDate().year())));
    snapshot(view.get(), u"settings-no-repository"_s);

    auto *dark = view->findChild<QRadioButton *>(u"darkMode"_s);
    auto *light = view->findChild<QRadioButton *>(u"lightMode"_s);
    // A fresh keychain namespace has no stored theme, and the light option starts selected.
    QVERIFY(light->isChecked() && !m_theme->isDarkMode());
    QSignalSpy themeChanges(m_theme.get(), &ThemeService::changed);
    // Clicking the radio that is already checked must not emit changed.
    light->click(); // already selected: nothing happens
    QCOMPARE(themeChanges.size(), 0);
    dark->click();
    QTRY_VERIFY(m_theme->isDarkMode());
    QVERIFY(dark->isChecked() && !light->isChecked());
    // The choice is persisted under ThemeService::kKey as "dark".
    QCOMPARE(await(m_storage->getString(ThemeService::kKey)), std::optional<QString>(u"dark"_s));

    auto *share = view->findChild<QCheckBox *>(u"dataCollection"_s);
    // Compares against the current setting instead of assuming a default, then checks that one
    // click flips it.
    const bool before = m_analytics->isEnabled();
    QCOMPARE(share->isChecked(), before);
    share->click();
    QTRY_COMPARE(m_analytics->isEnabled(), !before);
    QCOMPARE(share->isChecked(), !before);

    // Empty package info shows a dash instead of a version.
    std::unique_ptr<SettingsView> unknown(makeSettings(std::nullopt, PackageInfo{}));
    QCOMPARE(labelText(unknown.get(), u"versionValue"_s), u"—"_s);
}

void TestSettingsAccount::repositoryCardShowsEmptyValues()
{
    // The record is created with an empty account name and no local path.
    const auto record = await(m_parse->addRepository(QString(), u"Hello"_s, u"https://github.com/octo/hello"_s));
    QVERIFY(record);
    std::unique_ptr<SettingsView> view(makeSettings(contextFor(*record)));
    QVERIFY(view->findChild<QWidget *>(u"repositoryCard"_s)->isVisibleTo(view.get()));
    // The card shows the URL with ".git" appended. An empty account reads "Anonymous" and an empty
    // path reads as a dash.
    QCOMPARE(labelText(view.get(), u"urlValue"_s), u"https://github.com/octo/hello.git"_s);
    QCOMPARE(labelText(view.get(), u"displayNameValue"_s), u"Hello"_s);
    QCOMPARE(labelText(view.get(), u"accountValue"_s), u"Anonymous"_s);
    QCOMPARE(labelText(view.get(), u"localPathValue"_s), u"—"_s);
    view->findChild<QPushButton *>(u"closeRepository"_s)->click();
    // The close button triggers only the close action.
    QCOMPARE(m_events, QStringList{u"close"_s});
    snapshot(view.get(), u"settings-repository"_s);
}

void TestSettingsAccount::editSavesRecordAndTellsHost()
{
    const auto record = await(m_parse->addRepository(QString(), u"Hello"_s, u"https://github.com/octo/hello"_s));
    QVERIFY(record);
    std::unique_ptr<SettingsView> view(makeSettings(contextFor(*record)));
    m_editResult = EditRepositoryResult{u"Renamed"_s, u"octo@github.com"_s, u"/home/me/src/hello"_s, false};
    view->findChild<QPushButton *>(u"editRepository"_s)->click();
    // Four events are expected. The double space in the first one comes from the empty account
    // name. Name, path and account are then reported to the host in that order.
    QTRY_COMPARE(m_events.size(), 4);
    QCOMPARE(m_events, (QStringList{u"dialog  | Hello"_s, u"name Renamed"_s, u"path /home/me/src/hello"_s,
                                    u"account octo@github.com"_s}));
    QCOMPARE(labelText(view.get(), u"displayNameValue"_s), u"Renamed"_s);
    QCOMPARE(labelText(view.get(), u"accountValue"_s), u"octo@github.com"_s);
    QCOMPARE(labelText(view.get(), u"localPathValue"_s), u"/home/me/src/hello"_s);

    // Rereads the record from the backend to prove the edit was stored, not only shown.
    const auto stored = await(m_parse->getUserRepositoryById(record->objectId()));
    QVERIFY(stored);
    QCOMPARE(stored->displayName(), u"Renamed"_s);
    QCOMPARE(stored->accountName(), u"octo@github.com"_s);
    QCOMPARE(stored->localPath(), u"/home/me/src/hello"_s);
    // A Linux path never lands in the Windows field.
    if (ParseUserRepository::localPathKey() != u"localPathWindows"_s)
        QVERIFY(stored->localPathWindows().isEmpty());
}

void TestSettingsAccount::refusedSaveKeepsOldValues()
{
    const auto record = await(m_parse->addRepository(QString(), u"Hello"_s, u"https://github.com/octo/hello"_s));
    QVERIFY(record);
    std::unique_ptr<SettingsView> view(makeSettings(contextFor(*record)));
    // The record is gone: the backend refuses the update.
    QVERIFY(await(m_parse->deleteUserRepository(*record)));
    m_editResult = EditRepositoryResult{u"Renamed"_s, u"octo@github.com"_s, u"/tmp/x"_s, false};
    view->findChild<QPushButton *>(u"editRepository"_s)->click();
    auto *error = view->findChild<QLabel *>(u"repositoryError"_s);
    QTRY_VERIFY(error->isVisibleTo(view.get()));
    QVERIFY2(error->text().startsWith(u"Failed to save repository settings"_s), qPrintable(error->text()));
    // Only the dialog ran: no host callback fires after a refused save.
    QCOMPARE(m_events, QStringList{u"dialog  | Hello"_s});
    QCOMPARE(labelText(view.get(), u"displayNameValue"_s), u"Hello"_s);
    QCOMPARE(labelText(view.get(), u"accountValue"_s), u"Anonymous"_s);
    // The view model's copy of the record keeps the old name as well as the labels.
    QCOMPARE(view->viewModel().repo().userRepository->displayName(), u"Hello"_s);
    snapshot(view.get(), u"settings-refused-save"_s);
}

void TestSettingsAccount::removalWritesNothing()
{
    const auto record = await(m_parse->addRepository(QString(), u"Hello"_s, u"https://github.com/octo/hello"_s));
    QVERIFY(record);
    // Captures updatedAt before the dialog runs, to prove later that no write happened.
    const auto before = await(m_parse->getUserRepositoryById(record->objectId()));
    QVERIFY(before);
    std::unique_ptr<SettingsView> view(makeSettings(contextFor(*record)));
    // A result with only the remove flag set.
    m_editResult = EditRepositoryResult{{}, {}, {}, true};
    view->findChild<QPushButton *>(u"editRepository"_s)->click();
    // Two events: the dialog opening, then the remove action.
    QTRY_COMPARE(m_events.size(), 2);
    QCOMPARE(m_events.last(), u"remove"_s);
    const auto stored = await(m_parse->getUserRepositoryById(record->objectId()));
    QVERIFY(stored);
    // An unchanged updatedAt shows the record was never written.
    QCOMPARE(stored->updatedAt(), before->updatedAt());
    QCOMPARE(stored->displayName(), u"Hello"_s);
}

// The delete confirmation logs the username and answers with m_confirmDelete. Title changes are
// logged. The caller owns the returned, already shown view.
AccountView *TestSettingsAccount::makeAccounts(ParseService &parse)
{
    AccountViewDeps deps;
    deps.confirmDelete = [this](QWidget *, const QString &username) {
        m_events << u"confirm "_s + username;
        return m_confirmDelete;
    };
    auto *vm = new AccountViewModel(*m_storage, parse, m_navigation, m_hooks,
                                    [this](const QString &title) { m_events << u"title "_s + title; });
    auto *view = new AccountView(vm, deps);
    view->resize(820, 700);
    view->show();
    return view;
}

void TestSettingsAccount::accountsListAndDeletion()
{
    Account github = Account::createGithubAccount(u"octo"_s);
    github.token = u"gho_x"_s;
    Account bitbucket = Account::createBitbucketAccount(u"bb-token"_s, u"ann@example.com"_s);
    bitbucket.username = u"ann"_s;
    // Accounts go into storage before the view exists, so the view must load them itself; hence
    // the QTRY on the count.
    await(m_storage->saveAccounts({github, bitbucket}));

    std::unique_ptr<AccountView> view(makeAccounts(*m_parse));
    auto *list = view->findChild<QListWidget *>(u"accountList"_s);
    QTRY_COMPARE(list->count(), 2);
    QCOMPARE(labelText(view.get(), u"userName"_s), u"Pane Tester"_s);
    QCOMPARE(labelText(view.get(), u"userEmail"_s), m_email);
    QVERIFY(view->findChild<QPushButton *>(u"editProfile"_s)->isVisibleTo(view.get()));
    snapshot(view.get(), u"account-screen"_s);

    // Finds the delete button inside the widget placed on the given row.
    auto deleteButton = [&](int row) {
        return list->itemWidget(list->item(row))->findChild<QPushButton *>(u"deleteAccount"_s);
    };
    // Row 0 is the GitHub account "octo", the first one saved.
    deleteButton(0)->click(); // answered "Cancel"
    QCOMPARE(m_events, QStringList{u"confirm octo"_s});
    QCOMPARE(list->count(), 2);
    m_confirmDelete = true;
    // With confirmation on, deletion removes the row and the stored account, leaving only "ann".
    deleteButton(0)->click();
    QTRY_COMPARE(list->count(), 1);
    QCOMPARE(await(m_storage->getAccounts()).size(), 1);
    QCOMPARE(await(m_storage->getAccounts()).first().username, u"ann"_s);
    // The flag is still true, so deleting the last account needs no new answer and leaves the "no
    // accounts" label showing.
    deleteButton(0)->click();
    QTRY_VERIFY(view->findChild<QLabel *>(u"noAccounts"_s)->isVisibleTo(view.get()));
    QVERIFY(await(m_storage->getAccounts()).isEmpty());
}

void TestSettingsAccount::signedOutShowsNoUserData()
{
    // A second session over the same storage that never logs in.
    ParseService signedOut(*m_storage, m_config);
    await(signedOut.initialize());
    std::unique_ptr<AccountView> view(makeAccounts(signedOut));
    auto *noUser = view->findChild<QLabel *>(u"noUser"_s);
    QTRY_VERIFY(noUser->isVisibleTo(view.get()));
    // Git accounts stay available while signed out. Profile editing and sign-out are hidden.
    QVERIFY(view->findChild<QWidget *>(u"gitAccountsCard"_s)->isVisibleTo(view.get()));
    QVERIFY(!view->findChild<QPushButton *>(u"editProfile"_s)->isVisibleTo(view.get()));
    QVERIFY(!view->findChild<QPushButton *>(u"signOut"_s)->isVisibleTo(view.get()));
}

void TestSettingsAccount::profileSave_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("avatar");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("error");
    // Four cases: a padded name saves trimmed; a name with a 300×120 PNG saves both; a blank name
    // fails with no error message; non-image bytes fail with "Failed to save profile".
    QTest::newRow("name only") << u"  New Name  "_s << QByteArray() << true << QString();
    QTest::newRow("name and picture") << u"Pictured"_s << pngBytes(300, 120) << true << QString();
    QTest::newRow("only spaces") << u"   "_s << QByteArray() << false << QString();
    QTest::newRow("not an image") << u"Broken"_s << QByteArray("not a picture") << false
                                  << u"Failed to save profile"_s;
}

void TestSettingsAccount::profileSave()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, avatar);
    QFETCH(bool, saved);
    QFETCH(QString, error);
    // Rows run in sequence against the same user, so each row snapshots the user as the previous
    // row left it.
    const parse::ParseUser before = *m_parse->currentUser();
    EditProfileViewModel vm(*m_parse);
    if (!avatar.isEmpty())
        vm.setPendingAvatar(avatar);
    QCOMPARE(await(vm.save(typed)), saved);
    // A missing error is compared as an empty string, matching rows that expect none.
    QCOMPARE(vm.error().value_or(QString()), error);
    QVERIFY(!vm.isSaving());

    // What the backend holds now.
    const auto fetched = await(m_parse->client()->get(u"_User"_s, before.objectId()));
    QVERIFY(fetched);
    const parse::ParseUser stored(fetched.value());
    // On success the stored name is the trimmed input: "  New Name  " becomes "New Name".
    QCOMPARE(stored.displayName(), saved ? typed.trimmed() : before.displayName());
    // A failed save or a save without a picture must leave the avatar untouched.
    if (!saved || avatar.isEmpty()) {
        QCOMPARE(stored.avatarFile(), before.avatarFile());
        return;
    }
    const auto file = stored.avatarFile();
    QVERIFY(file);
    QVERIFY2(file->name.endsWith(u"avatar.png"_s), qPrintable(file->name));
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(file->url))));
    // Blocks, while the event loop keeps running, until the download finishes.
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    QImage image;
    QVERIFY(image.loadFromData(reply->readAll(), "PNG"));
    // The 300×120 upload comes back as 128×128, so the stored avatar is resized before upload.
    QCOMPARE(image.size(), QSize(128, 128));
}

void TestSettingsAccount::profileDialogPicksAndSaves()
{
    int picks = 0;
    // Counts its calls and always returns a 64×64 PNG.
    auto picker = [&picks](QWidget *) -> std::optional<QByteArray> {
        ++picks;
        return pngBytes(64, 64);
    };
    auto *dialog = new EditProfileDialog(new EditProfileViewModel(*m_parse), QPixmap(), u"Pane Tester"_s, picker);
    // The unique_ptr deletes the dialog at the end of the test.
    std::unique_ptr<EditProfileDialog> owner(dialog);
    dialog->show();
    QCOMPARE(dialog->findChild<QLineEdit *>(u"displayName"_s)->text(), u"Pane Tester"_s);
    QCOMPARE(dialog->findChild<QLineEdit *>(u"displayName"_s)->placeholderText(), u"Enter display name"_s);
    // One click must call the picker once and leave its bytes pending on the view model.
    dialog->findChild<QPushButton *>(u"changeAvatar"_s)->click();
    QCOMPARE(picks, 1);
    QVERIFY(dialog->viewModel()->pendingAvatar());
    snapshot(dialog, u"account-edit-profile"_s);
    auto *name = dialog->findChild<QLineEdit *>(u"displayName"_s);
    name->setText(u"Dialog Name"_s);
    dialog->findChild<QPushButton *>(u"save"_s)->click();
    // QTRY is needed because the save runs asynchronously before the dialog is accepted.
    QTRY_COMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_parse->currentUser()->displayName(), u"Dialog Name"_s);
    QVERIFY(m_parse->currentUser()->avatarFile());
    // Put the name back for the other cases.
    EditProfileViewModel restore(*m_parse);
    QVERIFY(await(restore.save(u"Pane Tester"_s)));
}

// The stop hook records whether a user was still signed in when it ran. The test then checks the
// sign-out order: stop notifications, reset the window title to "Kelvadon", then replace the route
// with "/login-view".
void TestSettingsAccount::logoutLeavesForLogin()
{
    m_hooks.stopNotifications = [this] {
        m_events << (m_parse->currentUser() ? u"stop while signed in"_s : u"stop after sign-out"_s);
    };
    m_navigation.onReplace = [this](const QString &route) { m_events << u"navigate "_s + route; };
    std::unique_ptr<AccountView> view(makeAccounts(*m_parse));
    auto *signOut = view->findChild<QPushButton *>(u"signOut"_s);
    QTRY_VERIFY(signOut->isVisibleTo(view.get()));
    signOut->click();
    QTRY_VERIFY(m_events.contains(u"navigate /login-view"_s));
    QCOMPARE(m_events, (QStringList{u"stop while signed in"_s, u"title Kelvadon"_s, u"navigate /login-view"_s}));
    QVERIFY(!m_parse->currentUser());
    // The hook and route callback capture this and m_parse, which cleanup() destroys, so they are
    // cleared before the test ends.
    m_hooks = {};
    m_navigation.onReplace = {};
}

// Creates the application object and runs the private slots in declaration order, with init() and
// cleanup() around each one.
QTEST_MAIN(TestSettingsAccount)
#include "tst_settingsaccount.moc"
