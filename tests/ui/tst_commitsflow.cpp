// A new user's walk through a repository's commits in the home shell: the
// live backend, the hosting stand-in, the real keyring and real widgets.
// With KELVADON_SCREENSHOT_DIR set it also saves the commits screen in both
// themes.
#include "commitviewmodel.h"
#include "homefixture.h"
#include "hosting/gitapiservice.h"
#include "services/sidebarservice.h"
#include "settings/hostingsettings.h"
#include "theme/theme.h"
#include "views/commit/commitlist.h"
#include "views/commit/commitview.h"
#include "views/home/homeview.h"
#include "views/home/repositoryview.h"
#include "widgets/commentcard.h"
#include "widgets/diffpanel.h"
#include "widgets/difflinesview.h"
#include "widgets/elidedlabel.h"
#include "widgets/filetreepanel.h"
#include "widgets/inlinecomment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;
using kelvadon::test::HomeFixture;

namespace {

// Does nothing unless KELVADON_SCREENSHOT_DIR is set. It waits 200 ms so pending painting settles,
// then saves the widget's rendering there as name.png. A failed save marks the test failed, but
// QVERIFY returns only from this helper, so the caller goes on.
void snapshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("KELVADON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(200);
    QVERIFY(widget->grab().save(QDir(dir).filePath(name + u".png"_s)));
}

// The row of the first line of `type` whose text is `content`, or -1.
int diffRow(const PatchLines &lines, DiffLineType type, const QString &content)
{
    // A plain scan from the top that returns the first match; the callers require a row above 0.
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).type == type && lines.at(i).content == content)
            return i;
    return -1;
}

void openEditorAt(DiffLinesView *view, int row)
{
    // Scrolls the row into view first, so addButtonRect gives a point inside the viewport.
    view->ensureRowAndExtraVisible(row);
    const QRect button = view->addButtonRect(row);
    // From elsewhere first: a move to where the pointer already is sends nothing.
    QTest::mouseMove(view->viewport(), button.center() + QPoint(300, 0));
    QTest::mouseMove(view->viewport(), button.center());
    // The click waits until the view reports this row as hovered.
    QTRY_COMPARE(view->hoveredRow(), row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
}

void clickCommit(CommitView *view, int row)
{
    // scrollTo comes first so visualRect lies inside the viewport; the click goes to the middle of
    // the row in viewport coordinates.
    const QModelIndex index = view->commitModel()->index(row);
    view->commitList()->scrollTo(index);
    QTest::mouseClick(view->commitList()->viewport(), Qt::LeftButton, {},
                      view->commitList()->visualRect(index).center());
}

} // namespace

// init gives each test a fresh HomeFixture and sidebar service. openInShell then builds a main
// window with a HomeView around them and opens a repository to reach its commit view.
class TestCommitsFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void newUserWalksTheHistoryAndCommentsOnLines();
    void screens_data();
    void screens();

private:
    CommitView *openInShell(const QString &fullName);

    parse::ParseConfig m_config;
    std::optional<test::HostingStandin> m_standin;
    std::unique_ptr<GitApiService> m_api;
    // A new fixture for each test; its storage also backs the sidebar service and the shell.
    std::unique_ptr<HomeFixture> m_f;
    std::unique_ptr<SidebarService> m_sidebar;
    std::unique_ptr<QMainWindow> m_window;
    // Owned by m_window once set as its central widget, so only a raw pointer is kept here.
    HomeView *m_home = nullptr;
};

void TestCommitsFlow::initTestCase()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    m_config = cfg;
    m_standin = standin;
    m_api = std::make_unique<GitApiService>(standin.hostingSettings());
}

void TestCommitsFlow::init()
{
    m_standin->reset();
    m_f = std::make_unique<HomeFixture>();
    QVERIFY(m_f->start(m_config, *m_standin, u"commits"_s));
    m_sidebar = std::make_unique<SidebarService>(*m_f->storage);
}

void TestCommitsFlow::cleanup()
{
    // The window goes first, since the home view in it uses the sidebar and the fixture's
    // services. qWait(0) then lets pending events and deferred deletions run before the next test.
    m_window.reset();
    m_sidebar.reset();
    m_f.reset();
    QTest::qWait(0);
}

CommitView *TestCommitsFlow::openInShell(const QString &fullName)
{
    // Saves octo, with a token from the fixture, before the shell is built, so the account is
    // already in storage when the shell loads.
    Account octo = Account::createGithubAccount(u"octo"_s);
    octo.token = HomeFixture::githubToken(u"octo"_s);
    await(m_f->storage->saveAccount(octo));

    HomeShellServices services;
    services.sidebar = m_sidebar.get();
    services.gitApi = m_api.get();
    services.auth = m_f->auth.get();
    services.storage = m_f->storage.get();
    // A folder picker that always answers with an empty path.
    services.folderPicker = [](QWidget *, const QString &) { return QString(); };
    HomePanes panes;
    GitApiService *api = m_api.get();
    // The commits pane factory captures only the API pointer. It ignores its callback argument and
    // builds a CommitView with default dependencies for the tab's repository and account and the
    // given local path.
    panes.commits = [api](const OpenTab &tab, const QString &localPath, std::function<void(const QString &)>,
                          QWidget *parent) {
        return new CommitView(new CommitViewModel(*api, tab.repository, tab.account, localPath), CommitViewDeps{},
                              parent);
    };
    m_window = std::make_unique<QMainWindow>();
    m_home = new HomeView(m_f->makeViewModel(), services, panes);
    m_window->setCentralWidget(m_home);
    m_window->resize(1280, 780);
    m_window->show();
    // Waits for the home view model to finish starting up. On a timeout, or when the repository's
    // commit view never shows, null is returned so the caller's QVERIFY fails instead of crashing.
    if (!QTest::qWaitFor([this] { return !m_home->viewModel().isBusy(); }))
        return nullptr;

    const Repository repository = test::standinRepository(Platform::github, fullName);
    await(m_home->viewModel().openRepository(repository, octo));
    RepositoryView *repo = m_home->repositoryView();
    if (!repo || !QTest::qWaitFor([repo] { return repo->commitView() && repo->commitView()->isVisible(); }))
        return nullptr;
    return repo->commitView();
}

void TestCommitsFlow::newUserWalksTheHistoryAndCommentsOnLines()
{
    CommitView *view = openInShell(u"octo/history"_s);
    QVERIFY(view);
    CommitViewModel &vm = view->viewModel();
    QCOMPARE(vm.account()->username, u"octo"_s);

    // The first page, the newest commit shown.
    QTRY_COMPARE(view->listPage(), static_cast<QWidget *>(view->commitList()));
    QTRY_VERIFY(vm.selectedFile().has_value());
    QCOMPARE(view->commitTitle()->text(), u"Commit 60"_s);
    // The first page's 30 commits and a trailing row for more, so 31 rows.
    QCOMPARE(view->commitModel()->rowCount(), 31);

    // Paging through the whole history by scrolling.
    QScrollBar *bar = view->commitList()->verticalScrollBar();
    // Scrolling to the bottom asks for the next page. Waiting for isLoadingMore to clear keeps the
    // second scroll from landing during a load. The third page is empty, which ends paging and
    // drops the trailing row.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(vm.commits().size(), 60);
    QTRY_VERIFY(!vm.isLoadingMore());
    bar->setValue(bar->maximum());
    QTRY_VERIFY(!vm.hasMore());
    QCOMPARE(view->commitModel()->rowCount(), 60);
    // Newest first: row i shows Commit 60 minus i, so row 59 is Commit 1 and row 29 is Commit 31.
    QCOMPARE(view->commitModel()->index(59).data().toString(), u"Commit 1"_s);

    // Pick "Commit 31" and walk its files in the tree.
    clickCommit(view, 29);
    QTRY_COMPARE(view->commitTitle()->text(), u"Commit 31"_s);
    QTRY_VERIFY(vm.selectedFile().has_value());
    FileTreeView *tree = view->fileTree()->view();
    QTRY_VERIFY(!tree->rows().empty());
    // Clicks every file row, skipping folders, and checks that the view model and the diff panel
    // follow; the last file row is history.txt.
    for (int row = 0; row < int(tree->rows().size()); ++row) {
        if (tree->rows().at(size_t(row)).node->isFolder)
            continue;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->rowRect(row).center());
        QTRY_COMPARE(vm.selectedFile()->filename, tree->rows().at(size_t(row)).node->file->filename);
        QCOMPARE(view->diffPanel()->inputs().file->filename, vm.selectedFile()->filename);
    }
    QCOMPARE(vm.selectedFile()->filename, u"history.txt"_s);

    // The whole file, with the commit's additions marked.
    auto *mode = view->diffPanel()->findChild<QComboBox *>(u"viewMode"_s);
    // setCurrentIndex does not emit activated, which is sent only for user choices, so the test
    // emits it by hand.
    mode->setCurrentIndex(1);
    Q_EMIT mode->activated(1);
    QTRY_COMPARE(view->diffPanel()->content(), DiffPanel::Content::fullContext);
    QCOMPARE(vm.fullContextLines().size(), 33); // 31 entries, the total, the final break
    // Zero-based indexes: 30 and 31 are the 31st and 32nd lines.
    QVERIFY(vm.fullContextLines().at(30).isAddition);  // "entry 31"
    QVERIFY(vm.fullContextLines().at(31).isAddition);  // "total 31"
    QVERIFY(!vm.fullContextLines().at(29).isAddition); // "entry 30"
    // Exactly one contents request, so the full file was fetched only once for this view.
    QCOMPARE(m_standin->requestsMatching(u"GET"_s, u"/contents/"_s).size(), 1);

    // Back to the diff: comments on an added and on a deleted line.
    mode->setCurrentIndex(0);
    Q_EMIT mode->activated(0);
    QTRY_COMPARE(view->diffPanel()->content(), DiffPanel::Content::diff);
    const PatchLines lines = vm.diffLines();
    const int added = diffRow(lines, DiffLineType::addition, u"entry 31"_s);
    const int deleted = diffRow(lines, DiffLineType::deletion, u"total 30"_s);
    // Both lines must be found; diffRow gives -1 otherwise.
    QVERIFY(added > 0 && deleted > 0);
    DiffLinesView *linesView = view->diffPanel()->linesView();
    struct Posted {
        int row;
        QString text;
    };
    // Posts one comment at a time, waiting for each editor to close before the next opens, so
    // posts.at(0) is on the added line and posts.at(1) on the deleted one.
    for (const Posted &p : {Posted{added, u"Nice addition"_s}, Posted{deleted, u"Why drop the total?"_s}}) {
        openEditorAt(linesView, p.row);
        QTRY_COMPARE(view->diffPanel()->editingDiffLine(), std::optional<int>(p.row));
        InlineCommentEditor *editor = view->diffPanel()->editor();
        editor->textEdit()->setPlainText(p.text);
        editor->commentButton()->click();
        QTRY_VERIFY(!view->diffPanel()->editingDiffLine().has_value());
    }
    QVERIFY(vm.showInlineComments());
    const QList<QJsonObject> posts = m_standin->requestsMatching(u"POST"_s, u"/comments"_s);
    QCOMPARE(posts.size(), 2);
    const QString sha31 = vm.selectedCommit()->sha;
    for (const QJsonObject &post : posts)
        QCOMPARE(post.value(u"path"_s).toString(), u"/github/api/repos/octo/history/commits/"_s + sha31 + u"/comments"_s);
    // GitHub anchors by the line's place in the patch, counted after the
    // hunk header.
    const QJsonObject onAdded = posts.at(0).value(u"body"_s).toObject();
    const QJsonObject onDeleted = posts.at(1).value(u"body"_s).toObject();
    QCOMPARE(onAdded.value(u"body"_s).toString(), u"Nice addition"_s);
    QCOMPARE(onAdded.value(u"path"_s).toString(), u"history.txt"_s);
    // For example, a line whose patchPosition is 5 is sent as position 4.
    QCOMPARE(onAdded.value(u"position"_s).toInt(), lines.at(added).patchPosition - 1);
    QCOMPARE(onDeleted.value(u"position"_s).toInt(), lines.at(deleted).patchPosition - 1);
    QCOMPARE(onDeleted.value(u"body"_s).toString(), u"Why drop the total?"_s);

    // Both show as cards under their lines; the Comments tab lists them as
    // the user's own, and one is deleted.
    QTRY_VERIFY(linesView->extra(added) && linesView->extra(deleted));
    // Index 1 of the tab bar is the Comments tab.
    QTest::mouseClick(view->tabs(), Qt::LeftButton, {}, view->tabs()->tabRect(1).center());
    QTRY_COMPARE(view->commentCards().size(), 2);
    CommentCard *card = view->commentCards().at(1);
    QCOMPARE(card->comment().body, u"Why drop the total?"_s);
    // The location label shows the same position that was posted.
    QCOMPARE(card->locationLabel()->text(), u"history.txt:"_s + QString::number(lines.at(deleted).patchPosition - 1));
    // A hand-made enter event gives the card its hover state without moving the real pointer; the
    // delete button is checked only after it.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(card, &enter);
    QVERIFY(card->deleteButton() && card->deleteButton()->isVisible());
    card->deleteButton()->click();
    QDialog *dialog = nullptr;
    // The assignment inside the macro keeps the found dialog for the click that follows.
    QTRY_VERIFY((dialog = view->findChild<QDialog *>(u"deleteCommentDialog"_s)) && dialog->isVisible());
    dialog->findChild<QPushButton *>(u"confirmDeleteButton"_s)->click();
    QTRY_COMPARE(m_standin->requestsMatching(u"DELETE"_s, u"/comments/"_s).size(), 1);
    QTRY_COMPARE(view->commentCards().size(), 1);
    // The service no longer has it either.
    const QList<Comment> left = await(m_api->getCommitComments(vm.account(), vm.repository(), sha31));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().body, u"Nice addition"_s);

    // Another account chosen in the settings reaches the screen: octo's
    // comment is no longer the user's own.
    Account hubot = Account::createGithubAccount(u"hubot"_s);
    hubot.token = HomeFixture::githubToken(u"hubot"_s);
    await(m_f->storage->saveAccount(hubot));
    // Chooses hubot by account name through the home view model, as the settings would; the open
    // commit view then picks up the account.
    await(m_home->viewModel().updateAccount(hubot.getAccountName()));
    QTRY_COMPARE(vm.account()->username, u"hubot"_s);
    // The remaining comment is octo's, so under hubot its card has no delete button.
    QTRY_VERIFY(!view->commentCards().isEmpty() && !view->commentCards().first()->deleteButton());
}

void TestCommitsFlow::screens_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The commits screen as a user sees it, for the record: a diff, and the
// whole file with comment cards and an open editor.
void TestCommitsFlow::screens()
{
    QFETCH(bool, dark);
    // Applies the theme to the whole application before the shell is built; the last line puts the
    // light theme back for whatever runs next.
    applyTheme(*qApp, dark ? createDarkTheme() : createLightTheme());
    const QString theme = dark ? u"dark"_s : u"light"_s;
    CommitView *view = openInShell(u"octo/hello"_s);
    QVERIFY(view);
    CommitViewModel &vm = view->viewModel();
    QTRY_VERIFY(vm.selectedFile().has_value());
    clickCommit(view, 3); // "Greet the world", with comments
    QTRY_COMPARE(vm.selectedCommit()->message, u"Greet the world"_s);
    QTRY_VERIFY(vm.selectedFile().has_value() && !vm.isLoadingComments());
    QTRY_COMPARE(view->diffPanel()->content(), DiffPanel::Content::diff);
    snapshot(m_window.get(), u"commits-diff-"_s + theme);

    // Turns inline comments on; the full-file wait below then looks for the card under row 1.
    view->diffPanel()->findChild<QPushButton *>(u"commentsToggle"_s)->click();
    QTRY_VERIFY(vm.showInlineComments());
    auto *mode = view->diffPanel()->findChild<QComboBox *>(u"viewMode"_s);
    mode->setCurrentIndex(1);
    Q_EMIT mode->activated(1);
    QTRY_COMPARE(view->diffPanel()->content(), DiffPanel::Content::fullContext);
    // The full file takes no comments here, so the card is the service's
    // own inline comment; the editor is opened in the diff view.
    QTRY_VERIFY(view->diffPanel()->linesView()->extra(1));
    snapshot(m_window.get(), u"commits-fullcontext-"_s + theme);

    mode->setCurrentIndex(0);
    Q_EMIT mode->activated(0);
    QTRY_COMPARE(view->diffPanel()->content(), DiffPanel::Content::diff);
    const int added = diffRow(vm.diffLines(), DiffLineType::addition, u"    return helper();"_s);
    QVERIFY(added > 0);
    openEditorAt(view->diffPanel()->linesView(), added);
    QTRY_VERIFY(view->diffPanel()->editingDiffLine().has_value());
    // Typed but not submitted, so the snapshot shows the open editor and nothing is posted.
    view->diffPanel()->editor()->textEdit()->setPlainText(u"Does helper() exist on every platform?"_s);
    snapshot(m_window.get(), u"commits-editor-"_s + theme);
    applyTheme(*qApp, createLightTheme());
}

QTEST_MAIN(TestCommitsFlow)
#include "tst_commitsflow.moc"
