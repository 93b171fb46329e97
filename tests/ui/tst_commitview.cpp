// The commits screen against the hosting stand-in: the list and its states,
// paging as the list nears its end, the commit header, the comment cards
// and their deletion, and the comment box.
#include "commitviewmodel.h"
#include "hosting/gitapiservice.h"
#include "hostingstandin.h"
#include "theme/theme.h"
#include "views/commit/commitlist.h"
#include "views/commit/commitview.h"
#include "widgets/commentcard.h"
#include "widgets/diffpanel.h"
#include "widgets/elidedlabel.h"
#include "widgets/emptystate.h"
#include "widgets/filetreepanel.h"
#include "widgets/infobar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using namespace kelvadon;

namespace {

const QString kGreetSha = u"c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2"_s;
const QString kDocsSha = u"c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3"_s;

// Builds the same octo account on every call. Its token is a prefix, then the username in URL-safe
// Base64 without padding, then a suffix.
Account octo()
{
    Account a = Account::createGithubAccount(u"octo"_s);
    a.token = u"gho_"_s +
              QString::fromLatin1(QByteArray("octo").toBase64(QByteArray::Base64UrlEncoding |
                                                               QByteArray::OmitTrailingEquals)) +
              u"_1"_s;
    return a;
}

// Like the flow test's helper, but it waits 150 ms and does not check whether saving worked;
// without KELVADON_SCREENSHOT_DIR it does nothing.
void snapshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("KELVADON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(150);
    widget->grab().save(QDir(dir).filePath(name + u".png"_s));
}

// Returns the visible top-level dialog named deleteCommentDialog, or null; QTRY_VERIFY polls it to
// wait for the real confirmation to open or close.
QDialog *openDeleteDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w);
            dialog && dialog->isVisible() && dialog->objectName() == u"deleteCommentDialog"_s)
            return dialog;
    return nullptr;
}

} // namespace

class TestCommitView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void showsHistoryAndTheSelectedCommit();
    void listStates_data();
    void listStates();
    void signInBannerReloadsWithTheNewAccount();
    void loadsMoreNearTheEndOfTheList();
    void commentCardsShowAuthorPlaceAndReactions();
    void onlyOwnCommentsOfferDeletionAfterConfirming();
    void commentBox_data();
    void commentBox();
    void markdownIsSafeAndLinksStayOnTheWeb();

private:
    Repository repository(const QString &fullName, bool isPrivate = false) const
    {
        return test::standinRepository(Platform::github, fullName, isPrivate);
    }
    CommitView *show(const QString &fullName, std::optional<Account> account, bool isPrivate = false);
    QList<QJsonObject> commitPages() const
    {
        QList<QJsonObject> pages;
        for (const QJsonObject &r : m_standin->requestsTo(u"/repos/"_s))
            if (r.value(u"path"_s).toString().endsWith(u"/commits"_s) && r.value(u"method"_s).toString() == u"GET"_s)
                pages << r;
        return pages;
    }

    std::optional<test::HostingStandin> m_standin;
    std::unique_ptr<GitApiService> m_api;
    std::unique_ptr<CommitView> m_view;
    // Every link the view asked to open through deps.openUrl.
    QList<QUrl> m_opened;
    QList<bool> m_confirmAnswers; // empty: the real dialog
};

void TestCommitView::initTestCase()
{
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    m_standin = standin;
    m_api = std::make_unique<GitApiService>(standin.hostingSettings());
    // Light theme once for the whole run, so every snapshot comes out light.
    applyTheme(*qApp, createLightTheme());
}

void TestCommitView::init()
{
    m_standin->reset();
    m_opened.clear();
    m_confirmAnswers.clear();
}

void TestCommitView::cleanup()
{
    // Destroys the view and lets pending events and deferred deletions run before the next test.
    m_view.reset();
    QTest::qWait(0);
}

CommitView *TestCommitView::show(const QString &fullName, std::optional<Account> account, bool isPrivate)
{
    CommitViewDeps deps;
    deps.openUrl = [this](const QUrl &url) { m_opened << url; };
    // While answers are queued, each confirmation takes the first one and skips the dialog; once
    // none are left, the real dialog is shown.
    deps.confirmDelete = [this](QWidget *parent) -> QCoro::Task<bool> {
        if (m_confirmAnswers.isEmpty())
            return confirmCommentDeletion(parent);
        const bool answer = m_confirmAnswers.takeFirst();
        // The answer is passed as a parameter rather than captured. A coroutine copies its
        // parameters into its frame, while captures live in the lambda object, a temporary that is
        // gone once this statement ends.
        return [](bool a) -> QCoro::Task<bool> { co_return a; }(answer);
    };
    auto *vm = new CommitViewModel(*m_api, repository(fullName, isPrivate), std::move(account), QString());
    // Replacing m_view destroys any view an earlier call built.
    m_view = std::make_unique<CommitView>(vm, deps);
    m_view->resize(1180, 720);
    m_view->show();
    return m_view.get();
}

void TestCommitView::showsHistoryAndTheSelectedCommit()
{
    CommitView *view = show(u"octo/hello"_s, std::nullopt);
    QTRY_COMPARE(view->listPage(), static_cast<QWidget *>(view->commitList()));
    QTRY_VERIFY(view->viewModel().selectedFile().has_value());
    // Five commits, a short page: no trailing row for more.
    QCOMPARE(view->commitModel()->rowCount(), 5);
    QVERIFY(!view->commitModel()->hasTrailingRow());
    QCOMPARE(view->commitModel()->index(0).data().toString(), u"Rename util to helpers, drop notes, add a logo"_s);
    QVERIFY(view->branchChoice()->isVisible());
    // All Branches first, then the two branches.
    QCOMPARE(view->branchChoice()->count(), 3);
    QCOMPARE(view->branchChoice()->itemText(0), u"All Branches"_s);
    QCOMPARE(view->branchChoice()->currentIndex(), 0);

    // The newest commit is selected with its files and first file shown.
    QCOMPARE(view->detailPage()->objectName(), u"commitDetail"_s);
    QCOMPARE(view->commitTitle()->text(), u"Rename util to helpers, drop notes, add a logo"_s);
    // The newest commit's message has one line, so there is no body to show.
    QVERIFY(!view->commitBody()->isVisible());
    QCOMPARE(view->commitAuthor()->text(), u"Octo Cat"_s);
    QCOMPARE(view->commitSha()->text(), u"c5c5c5c"_s);
    // Passes when either the font asks for fixed pitch or the font actually used is fixed pitch,
    // whichever the platform reports.
    QCOMPARE(view->commitSha()->font().fixedPitch() || QFontInfo(view->commitSha()->font()).fixedPitch(), true);
    QVERIFY(!view->commitDate()->text().isEmpty());
    QCOMPARE(view->tabs()->tabText(0), u"Files"_s);
    QCOMPARE(view->tabs()->tabText(1), u"Comments"_s);
    QCOMPARE(view->fileTree()->body(), FileTreePanel::Body::rows);
    QCOMPARE(view->diffPanel()->content(), DiffPanel::Content::diff);
    QCOMPARE(view->diffPanel()->inputs().file->filename, view->viewModel().files().first().filename);

    // A click on another commit shows it; the body after the first line
    // appears under the title.
    const QRect row = view->commitList()->visualRect(view->commitModel()->index(2));
    QTest::mouseClick(view->commitList()->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_COMPARE(view->viewModel().selectedCommit()->sha, kDocsSha);
    QCOMPARE(view->commitTitle()->text(), u"Docs: Übersicht in German"_s);
    QVERIFY(view->commitBody()->isVisible());
    QCOMPARE(view->commitBody()->text(), u"Also a Latin-1 note."_s);
    QTRY_VERIFY(view->viewModel().selectedFile().has_value());
    QCOMPARE(view->diffPanel()->inputs().file->filename, view->viewModel().files().first().filename);

    // The keyboard walks the list.
    view->commitList()->setFocus();
    // Down from row 2 selects row 3; two Ups then reach row 1.
    QTest::keyClick(view->commitList(), Qt::Key_Down);
    QTRY_COMPARE(view->viewModel().selectedCommit()->sha, view->viewModel().commits().at(3).sha);
    QTest::keyClick(view->commitList(), Qt::Key_Up);
    QTest::keyClick(view->commitList(), Qt::Key_Up);
    QTRY_COMPARE(view->viewModel().selectedCommit()->sha, view->viewModel().commits().at(1).sha);
    QTRY_VERIFY(view->viewModel().selectedFile().has_value());

    // The branch choice lists the history from that branch.
    const int feature = view->branchChoice()->findText(u"feature/größe"_s);
    QVERIFY(feature > 0);
    // Resets the log so commitPages() holds only the branch's request.
    m_standin->reset();
    view->branchChoice()->setCurrentIndex(feature);
    // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
    Q_EMIT view->branchChoice()->activated(feature);
    QTRY_COMPARE(view->viewModel().selectedBranch(), std::optional<QString>(u"feature/größe"_s));
    QTRY_VERIFY(!commitPages().isEmpty());
    // The branch name, non-ASCII letters included, is sent as the sha query value; that branch has
    // three commits, the newest being the Docs commit.
    QCOMPARE(commitPages().first().value(u"query"_s).toObject().value(u"sha"_s).toString(), u"feature/größe"_s);
    QTRY_COMPARE(view->viewModel().selectedCommit()->sha, kDocsSha);
    QCOMPARE(view->commitModel()->rowCount(), 3);
    QCOMPARE(view->branchChoice()->currentText(), u"feature/größe"_s);
}

void TestCommitView::listStates_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // JSON
    QTest::addColumn<QString>("page");    // "state", "auth"
    QTest::addColumn<QString>("title");

    QTest::newRow("server error") << 500 << QByteArray(R"({"message":"boom"})") << u"state"_s
                                  << u"Failed to load commits"_s;
    QTest::newRow("no commits") << 200 << QByteArray("[]") << u"state"_s << u"No commits found"_s;
    QTest::newRow("refused") << 401 << QByteArray(R"({"message":"Bad credentials"})") << u"auth"_s << QString();
}

void TestCommitView::listStates()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, page);
    QFETCH(QString, title);
    // Scripts the commits endpoint's reply with the row's status and body; the body text is parsed
    // as an array or as an object, whichever it is.
    m_standin->script(QJsonObject{{u"path"_s, u"/github/api/repos/octo/hello/commits"_s},
                                  {u"status"_s, status},
                                  {u"body"_s, QJsonDocument::fromJson(body).isArray()
                                                  ? QJsonValue(QJsonDocument::fromJson(body).array())
                                                  : QJsonValue(QJsonDocument::fromJson(body).object())}});
    CommitView *view = show(u"octo/hello"_s, std::nullopt);
    // Waits until the first page has been asked for and loading is over, so the page checked is
    // the final one.
    QTRY_VERIFY(!commitPages().isEmpty() && !view->viewModel().isLoading());
    // A server error and an empty list both show the state page with different titles; a refusal
    // shows the sign-in banner inside the list page.
    if (page == u"state"_s) {
        QCOMPARE(view->listPage(), static_cast<QWidget *>(view->listState()));
        QCOMPARE(view->listState()->title(), title);
    } else {
        QCOMPARE(view->listPage()->findChild<InfoBar *>(), view->authBanner());
        QVERIFY(!view->authBanner()->title().isEmpty());
        QCOMPARE(view->authBanner()->message(), u"Sign in to access this repository."_s);
        // A long title wraps inside the narrow panel instead of being cut.
        QVERIFY(view->authBanner()->height() < view->listPage()->height() / 2);
        snapshot(view, u"commits-auth-light"_s);
    }
    // Nothing selected: the detail side asks for a commit.
    QCOMPARE(view->detailPage(), static_cast<QWidget *>(view->detailPlaceholder()));
    QCOMPARE(view->detailPlaceholder()->title(), u"Select a commit to view details"_s);
    QVERIFY(view->refreshButton()->isEnabled());
}

void TestCommitView::signInBannerReloadsWithTheNewAccount()
{
    // A refused first page shows the banner; the shell then hands the
    // screen an account and the history loads with it.
    m_standin->script(QJsonObject{{u"path"_s, u"/github/api/repos/octo/hello/commits"_s},
                                  {u"status"_s, 401},
                                  {u"body"_s, QJsonObject{{u"message"_s, u"Bad credentials"_s}}}});
    CommitView *view = show(u"octo/hello"_s, std::nullopt);
    // The banner's parent is the page shown, so the banner is what the list side displays.
    QTRY_COMPARE(view->listPage(), static_cast<QWidget *>(view->authBanner()->parentWidget()));
    QVERIFY(view->viewModel().needsAuthentication());

    // The same (absent) account again changes nothing.
    m_standin->reset();
    view->setAccount(std::nullopt);
    QTest::qWait(50);
    QVERIFY(commitPages().isEmpty());

    // A real account reloads: exactly one page is asked for, with a Bearer authorization header,
    // and the five commits show.
    view->setAccount(octo());
    QTRY_COMPARE(view->listPage(), static_cast<QWidget *>(view->commitList()));
    QVERIFY(!view->viewModel().needsAuthentication());
    QCOMPARE(view->commitModel()->rowCount(), 5);
    QTRY_VERIFY(view->viewModel().selectedCommit().has_value());
    const QList<QJsonObject> pages = commitPages();
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().value(u"headers"_s).toObject().value(u"authorization"_s).toString().startsWith(
        u"Bearer "_s));
}

void TestCommitView::loadsMoreNearTheEndOfTheList()
{
    // 60 commits: two full pages, then an empty one ends paging.
    CommitView *view = show(u"octo/history"_s, std::nullopt);
    QTRY_COMPARE(view->listPage(), static_cast<QWidget *>(view->commitList()));
    QTRY_VERIFY(view->viewModel().selectedCommit().has_value());
    QCOMPARE(view->commitModel()->rowCount(), 31); // 30 and the trailing row
    QCOMPARE(commitPages().size(), 1);

    QScrollBar *bar = view->commitList()->verticalScrollBar();
    // Starts from the top and notes that value; after 30 more rows are appended, the bar must
    // stand below that point instead of back at the top.
    view->commitList()->scrollToTop();
    const int before = bar->value();
    bar->setValue(bar->maximum());
    QTRY_COMPARE(view->viewModel().commits().size(), 60);
    QTRY_VERIFY(!view->viewModel().isLoadingMore());
    QVERIFY(view->viewModel().hasMore());
    // Appending keeps the rows in place instead of jumping to the top.
    QVERIFY(bar->value() > before);

    // The second scroll asks for page 3, which is empty: paging ends and the trailing row goes,
    // leaving exactly the 60 commits.
    bar->setValue(bar->maximum());
    QTRY_VERIFY(!view->viewModel().hasMore());
    QTRY_VERIFY(!view->commitModel()->hasTrailingRow());
    QCOMPARE(view->commitModel()->rowCount(), 60);
    const int pagesAsked = int(commitPages().size());
    QCOMPARE(pagesAsked, 3);
    // Query values are logged as strings, so page 3 reads as the text 3.
    QCOMPARE(commitPages().last().value(u"query"_s).toObject().value(u"page"_s).toString(), u"3"_s);

    // At the end nothing more is asked for.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QTest::qWait(100);
    QCOMPARE(commitPages().size(), pagesAsked);
}

void TestCommitView::commentCardsShowAuthorPlaceAndReactions()
{
    CommitView *view = show(u"octo/hello"_s, octo());
    QTRY_VERIFY(view->viewModel().selectedCommit().has_value());
    const int greet = 3;
    // Checks through ShaRole that row 3 is the Greet commit before clicking it.
    QCOMPARE(view->commitModel()->index(greet).data(CommitListModel::ShaRole).toString(), kGreetSha);
    QTest::mouseClick(view->commitList()->viewport(), Qt::LeftButton, {},
                      view->commitList()->visualRect(view->commitModel()->index(greet)).center());
    QTRY_COMPARE(view->viewModel().selectedCommit()->sha, kGreetSha);
    // Clicking the Comments tab sets the view model's tab index at once, before the comments
    // finish loading.
    QTest::mouseClick(view->tabs(), Qt::LeftButton, {}, view->tabs()->tabRect(1).center());
    QCOMPARE(view->viewModel().selectedTabIndex(), 1);
    QTRY_VERIFY(view->commentsPage()->isVisible());
    QTRY_COMPARE(view->commentCards().size(), 2);

    // The first card is a general comment: author, date, body and two reaction chips, but no
    // location.
    const CommentCard *general = view->commentCards().at(0);
    QCOMPARE(general->findChild<QLabel *>(u"commentAuthor"_s)->text(), u"Hubot Robot"_s);
    QVERIFY(!general->findChild<QLabel *>(u"commentDate"_s)->text().isEmpty());
    QVERIFY(!general->locationLabel());
    QVERIFY(general->bodyLabel()->text().contains(u"Looks good."_s));
    QVERIFY(general->reactions());
    QCOMPARE(general->reactions()->chipTexts(), QStringList({u"👍 2"_s, u"❤️ 1"_s}));

    const CommentCard *inlineComment = view->commentCards().at(1);
    // An inline comment's location reads path:line.
    QCOMPARE(inlineComment->locationLabel()->text(), u"src/main.c:2"_s);
    QVERIFY(!inlineComment->reactions());
    // Other users' comments never offer deletion.
    QVERIFY(!general->deleteButton());
    QVERIFY(!inlineComment->deleteButton());
    snapshot(view, u"commits-comments-light"_s);

    // Tabs keep their choice across commits.
    QTest::mouseClick(view->commitList()->viewport(), Qt::LeftButton, {},
                      view->commitList()->visualRect(view->commitModel()->index(0)).center());
    // Row 0, the newest commit, has no comments, and the Comments tab stays chosen.
    QTRY_COMPARE(view->viewModel().selectedCommit()->sha, view->viewModel().commits().first().sha);
    QTRY_VERIFY(!view->viewModel().isLoadingComments());
    QCOMPARE(view->tabs()->currentIndex(), 1);
    QCOMPARE(view->commentsState()->title(), u"No comments"_s);
}

void TestCommitView::onlyOwnCommentsOfferDeletionAfterConfirming()
{
    CommitView *view = show(u"octo/hello"_s, octo());
    QTRY_VERIFY(view->viewModel().selectedCommit().has_value());
    // Goes straight to the Comments tab through the view model and waits for its comments before
    // posting.
    view->viewModel().setSelectedTabIndex(1);
    QTRY_VERIFY(!view->viewModel().isLoadingComments());
    view->commentInput()->setPlainText(u"Mine, to be deleted"_s);
    view->submitComment();
    QTRY_COMPARE(view->commentCards().size(), 1);
    CommentCard *card = view->commentCards().first();
    // octo's own comment has a delete button, hidden until the pointer is over the card.
    QVERIFY(card->deleteButton());
    QVERIFY(!card->deleteButton()->isVisible());

    // The button shows while the pointer is over the card.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(card, &enter);
    QVERIFY(card->deleteButton()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    QVERIFY(!card->deleteButton()->isVisible());

    // "Cancel" in the real dialog deletes nothing.
    QApplication::sendEvent(card, &enter);
    // m_confirmAnswers is empty here, so the real dialog opens.
    card->deleteButton()->click();
    QTRY_VERIFY(openDeleteDialog());
    QDialog *dialog = openDeleteDialog();
    QCOMPARE(dialog->windowTitle(), u"Delete comment"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"deleteCommentText"_s)->text(),
             u"Are you sure you want to delete this comment?"_s);
    auto *cancel = dialog->findChild<QPushButton *>(u"cancelDeleteButton"_s);
    auto *remove = dialog->findChild<QPushButton *>(u"confirmDeleteButton"_s);
    QVERIFY(cancel && remove);
    QCOMPARE(cancel->text(), u"Cancel"_s);
    QCOMPARE(remove->text(), u"Delete"_s);
    snapshot(dialog, u"commits-delete-dialog-light"_s);
    cancel->click();
    QTRY_VERIFY(!openDeleteDialog());
    // A short wait, so that a DELETE sent late after cancelling would still show up in the log.
    QTest::qWait(50);
    QVERIFY(m_standin->requestsMatching(u"DELETE"_s, u"/comments/"_s).isEmpty());
    QCOMPARE(view->commentCards().size(), 1);

    // A refused delete keeps the card and shows the banner until closed.
    m_standin->script(QJsonObject{{u"path"_s, u"/github/api/repos/octo/hello/comments/*"_s},
                                  {u"method"_s, u"DELETE"_s},
                                  {u"status"_s, 403},
                                  {u"body"_s, QJsonObject{{u"message"_s, u"Must have admin rights"_s}}}});
    // A DELETE under octo/hello's comments path is scripted above to get 403; the queued true
    // answers the confirmation without showing the dialog.
    m_confirmAnswers = {true};
    card->deleteButton()->click();
    QTRY_VERIFY(view->viewModel().deleteError().has_value());
    QVERIFY(view->deleteBanner()->isVisible());
    QCOMPARE(view->deleteBanner()->title(), u"Failed to delete comment"_s);
    QCOMPARE(view->deleteBanner()->message(), u"You may not have permission to delete this comment."_s);
    QCOMPARE(view->commentCards().size(), 1);
    // Closing the banner also clears the error in the view model.
    view->deleteBanner()->closeButton()->click();
    QVERIFY(!view->viewModel().deleteError().has_value());
    QVERIFY(!view->deleteBanner()->isVisible());

    // "Delete" removes it from the service and the list.
    card = view->commentCards().first();
    const qint64 id = card->comment().id;
    QApplication::sendEvent(card, &enter);
    card->deleteButton()->click();
    QTRY_VERIFY(openDeleteDialog());
    openDeleteDialog()->findChild<QPushButton *>(u"confirmDeleteButton"_s)->click();
    // Two DELETEs in the log, the refused one and this one; the last ends its path with the card's
    // id.
    QTRY_COMPARE(m_standin->requestsMatching(u"DELETE"_s, u"/comments/"_s).size(), 2);
    QTRY_COMPARE(view->commentCards().size(), 0);
    const QList<QJsonObject> deletes = m_standin->requestsMatching(u"DELETE"_s, u"/comments/"_s);
    QCOMPARE(deletes.size(), 2);
    QVERIFY(deletes.last().value(u"path"_s).toString().endsWith(u"/comments/"_s + QString::number(id)));
    QCOMPARE(view->commentsState()->title(), u"No comments"_s);
}

// Each row gives whether octo is signed in, the text typed, an error status for the post, the body
// the service must receive and whether the box ends empty. An anonymous post sends nothing yet
// clears the box; a blank one sends nothing and keeps its text; a refused one is sent and kept.
void TestCommitView::commentBox_data()
{
    QTest::addColumn<bool>("withAccount");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("failStatus"); // 0: the service accepts
    QTest::addColumn<QString>("sentBody"); // "" when nothing may be sent
    QTest::addColumn<bool>("cleared");

    QTest::newRow("trimmed and sent") << true << u"  Nice work\n\n"_s << 0 << u"Nice work"_s << true;
    QTest::newRow("blank") << true << u"  \n\t "_s << 0 << QString() << false;
    QTest::newRow("anonymous") << false << u"Hello"_s << 0 << QString() << true;
    QTest::newRow("refused keeps the text") << true << u"Try again"_s << 500 << u"Try again"_s << false;
}

void TestCommitView::commentBox()
{
    QFETCH(bool, withAccount);
    QFETCH(QString, typed);
    QFETCH(int, failStatus);
    QFETCH(QString, sentBody);
    QFETCH(bool, cleared);

    CommitView *view = show(u"octo/hello"_s, withAccount ? std::optional<Account>(octo()) : std::nullopt);
    QTRY_VERIFY(view->viewModel().selectedCommit().has_value());
    view->viewModel().setSelectedTabIndex(1);
    QTRY_VERIFY(!view->viewModel().isLoadingComments());
    // Only in the refused row: a POST under octo/hello's commits path is scripted to get
    // failStatus, with no body.
    if (failStatus)
        m_standin->script(QJsonObject{{u"path"_s, u"/github/api/repos/octo/hello/commits/*"_s},
                                      {u"method"_s, u"POST"_s},
                                      {u"status"_s, failStatus}});
    const QString placeholder = view->commentInput()->placeholderText();
    QCOMPARE(placeholder, u"Add a comment..."_s);
    // The height before typing; only text with two or more line breaks, such as the trimmed row's,
    // must make the box taller.
    const int before = view->commentInput()->height();
    view->commentInput()->setPlainText(typed);
    QTest::qWait(0);
    // Several lines grow the box.
    if (typed.count(u'\n') >= 2)
        QVERIFY(view->commentInput()->height() > before);
    view->commentInput()->setFocus();
    // Ctrl+Return submits from the box.
    QTest::keyClick(view->commentInput(), Qt::Key_Return, Qt::ControlModifier);

    // When nothing may be sent, a 100 ms wait followed by no logged POST shows that none went out.
    if (sentBody.isEmpty()) {
        QTest::qWait(100);
        QVERIFY(m_standin->requestsMatching(u"POST"_s, u"/comments"_s).isEmpty());
    } else {
        QTRY_COMPARE(m_standin->requestsMatching(u"POST"_s, u"/comments"_s).size(), 1);
        QCOMPARE(m_standin->requestsMatching(u"POST"_s, u"/comments"_s).first().value(u"body"_s).toObject().value(u"body"_s).toString(),
                 sentBody);
    }
    QTRY_VERIFY(!view->viewModel().isPostingComment());
    // The box ends empty exactly when cleared says so; otherwise it keeps the text as typed,
    // untrimmed.
    QCOMPARE(view->commentInput()->toPlainText().isEmpty(), cleared);
    if (!cleared)
        QCOMPARE(view->commentInput()->toPlainText(), typed);
    // A refused post leaves the Comments tab showing the failure state.
    if (failStatus) {
        QCOMPARE(view->commentsState()->title(), u"Failed to load comments"_s);
    } else if (!sentBody.isEmpty()) {
        QTRY_COMPARE(view->commentCards().size(), 1);
        QVERIFY(view->commentCards().first()->bodyLabel()->text().contains(sentBody));
        QVERIFY(view->commentCards().first()->deleteButton()); // octo's own
    }
}

void TestCommitView::markdownIsSafeAndLinksStayOnTheWeb()
{
    // Raw HTML is text, code is set apart, an image becomes a link.
    const QString html = renderCommentMarkdown(
        u"Use `foo()` here <b>bold?</b>\n\n![shot](file:///dev/zero) [site](https://example.com)"_s, false);
    // Loads the HTML into a QTextDocument, so its plain text shows what a reader sees: raw tags as
    // literal characters and the image as [image].
    QTextDocument doc;
    doc.setHtml(html);
    const QString plain = doc.toPlainText();
    QVERIFY2(plain.contains(u"<b>bold?</b>"_s), qPrintable(plain));
    QVERIFY(plain.contains(u"[image]"_s));
    QVERIFY(!html.contains(u"<img"_s));
    QVERIFY(html.contains(u"#f0f0f0"_s, Qt::CaseInsensitive)); // the code's background
    QVERIFY(html.contains(u"https://example.com"_s));

    CommitView *view = show(u"octo/hello"_s, octo());
    QTRY_VERIFY(view->viewModel().selectedCommit().has_value());
    view->viewModel().setSelectedTabIndex(1);
    QTRY_VERIFY(!view->viewModel().isLoadingComments());
    view->commentInput()->setPlainText(u"See [docs](https://example.com/docs)"_s);
    view->submitComment();
    QTRY_COMPARE(view->commentCards().size(), 1);
    CommentCard *card = view->commentCards().first();
    // Three links are emitted as if clicked; only the https one reaches the openUrl hook, and the
    // file and javascript ones are dropped.
    Q_EMIT card->bodyLabel()->linkActivated(u"https://example.com/docs"_s);
    Q_EMIT card->bodyLabel()->linkActivated(u"file:///etc/passwd"_s);
    Q_EMIT card->bodyLabel()->linkActivated(u"javascript:alert(1)"_s);
    QCOMPARE(m_opened, QList<QUrl>({QUrl(u"https://example.com/docs"_s)}));
}

QTEST_MAIN(TestCommitView)
#include "tst_commitview.moc"
