// The diff panel against real widgets, offscreen: what it shows for its
// inputs, where comments land, and the inline editor's life.
#include "diff/patch.h"
#include "theme/theme.h"
#include "util/dateformatter.h"
#include "widgets/badge.h"
#include "widgets/diffpanel.h"
#include "widgets/difflinesview.h"
#include "widgets/emptystate.h"
#include "widgets/filetreepanel.h"
#include "diff/filetree.h"
#include "widgets/inlinecomment.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <QCoroTimer>


using namespace Qt::StringLiterals;
using namespace kelvadon;

namespace {

// Rows: 0 header (position 1), 1 context a (old 10, new 12), 2 deletion b
// (old 11), 3 addition c (new 13), 4 addition d (new 14), 5 context e
// (old 12, new 15).
const QString kPatch = u"@@ -10,3 +12,4 @@ void f()\n a\n-b\n+c\n+d\n e"_s;

// Builds a modified file record with two additions and one deletion; by default it carries kPatch,
// and the path "src/app/main.cpp" that most comments below anchor to. Passing std::nullopt or an
// empty string as `patch` gives the two no-diff cases in content_data.
CommitFile makeFile(const QString &name = u"src/app/main.cpp"_s, const std::optional<QString> &patch = kPatch)
{
    CommitFile f;
    f.filename = name;
    f.status = u"modified"_s;
    f.additions = 2;
    f.deletions = 1;
    f.patch = patch;
    return f;
}

QList<FullContextLine> makeFullLines(int count)
{
    QList<FullContextLine> lines;
    for (int i = 1; i <= count; ++i)
        lines.append({i, u"line %1"_s.arg(i), i == 13 || i == 14});
    return lines;
}

// Builds a comment whose body is "comment <id>", so cards stay distinguishable. Either `line` or
// `position` may be absent. `oldSide` selects the deleted-file numbering for `line`, and `defect`
// marks the comment for the red marker and the defect card.
Comment makeComment(qint64 id, const QString &path, std::optional<int> line, std::optional<int> position,
                    bool oldSide = false, bool defect = false)
{
    Comment c;
    c.id = id;
    c.body = u"comment %1"_s.arg(id);
    c.author = u"octocat"_s;
    c.path = path;
    c.line = line;
    c.position = position;
    c.isOldSide = oldSide;
    c.isDefect = defect;
    return c;
}

// Wraps a file, or its absence, into panel inputs and derives diffLines from it. A missing file
// passes a null pointer rather than a default record. Every other input keeps its default, so
// there are no comments, the diff view mode applies, and there are no post actions.
DiffPanelInputs inputsFor(const std::optional<CommitFile> &file)
{
    DiffPanelInputs in;
    in.file = file;
    in.diffLines = diffLines(file ? &*file : nullptr);
    return in;
}

// Collects the ids of the comment cards inside a row's extra widget, in the order findChildren
// returns them. A row without an extra widget yields an empty list, which is what the placement
// checks expect for every row that has no card.
QList<qint64> cardIdsUnder(DiffPanel &panel, int row)
{
    QList<qint64> ids;
    if (QWidget *extra = panel.linesView()->extra(row))
        for (auto *card : extra->findChildren<InlineCommentCard *>())
            ids.append(card->commentId());
    return ids;
}

// A move to where the pointer already is sends nothing: come from elsewhere.
void hover(DiffLinesView *view, int row)
{
    // Starts one pixel below the row's centre so that the second move is a real change and the
    // view updates its hovered row.
    QTest::mouseMove(view->viewport(), view->rowRect(row).center() + QPoint(0, 1));
    QTest::mouseMove(view->viewport(), view->rowRect(row).center());
}

} // namespace

// Registers these types with the meta-type system so that QTest data columns and QFETCH can carry
// them.
Q_DECLARE_METATYPE(kelvadon::Comment)
Q_DECLARE_METATYPE(kelvadon::DiffPanel::Content)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestDiffPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each slot named X_data supplies the rows that the slot X runs once per row. The others run
    // once. initTestCase applies the light theme before any of them.
    void initTestCase();
    void content_data();
    void content();
    void header_data();
    void header();
    void numberColumnWidth_data();
    void numberColumnWidth();
    void commentPlacement_data();
    void commentPlacement();
    void markersVersusCards();
    void addButtonOnlyWhereCommentingIsOffered();
    void oneEditorAtATime();
    void submit_data();
    void submit();
    void blankTextCannotBeSubmitted();
    void fullContextPostsTheFileLine();
    void anotherFileResetsTheEditorAndScroll();
    void relativeDate_data();
    void relativeDate();
    void themeColours_data();
    void themeColours();

private:
    // Moves the pointer over `row` and presses its add-comment button.
    void pressAddComment(DiffPanel &panel, int row);
};

void TestDiffPanel::initTestCase()
{
    // Sets the light theme as the baseline. themeColours switches themes and restores this one at
    // its end.
    applyTheme(*qApp, createLightTheme());
}

// Shared by every editor scenario: the hover has to register before the click, because the add
// button is only reported in the gutter of the hovered row.
void TestDiffPanel::pressAddComment(DiffPanel &panel, int row)
{
    DiffLinesView *view = panel.linesView();
    // The button's rectangle is computed for the row even before hovering; the click later lands
    // on its centre.
    const QRect button = view->addButtonRect(row);
    // From elsewhere first: a move to where the pointer already is sends nothing.
    QTest::mouseMove(view->viewport(), button.center() + QPoint(300, 0));
    QTest::mouseMove(view->viewport(), button.center());
    // QTRY waits, because the hover state follows the mouse events asynchronously.
    QTRY_COMPARE(view->hoveredRow(), row);
    QCOMPARE(view->gutterAt(row), DiffLinesView::Gutter::addButton);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
}

// Each row gives the panel's inputs (file presence, patch, view mode, loading flag, number of
// full-file lines) and the expected content kind, plus the placeholder's title and subtitle. An
// empty title means no placeholder is expected.
void TestDiffPanel::content_data()
{
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<std::optional<QString>>("patch");
    QTest::addColumn<bool>("fullContext");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("fullLines");
    QTest::addColumn<DiffPanel::Content>("expected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");

    using C = DiffPanel::Content;
    const std::optional<QString> none;
    // Without a file the panel asks for a selection, even though full context, loading and three
    // lines are all set. The file's absence decides before anything else.
    QTest::newRow("no file, even in full context")
        << false << none << true << true << 3 << C::selectFile << u"Select a file to view diff"_s << QString();
    QTest::newRow("diff") << true << std::optional(kPatch) << false << false << 0 << C::diff << QString() << QString();
    // An empty patch string and a missing patch both end in noDiff with the same texts.
    QTest::newRow("empty patch") << true << std::optional(QString()) << false << false << 0 << C::noDiff
                                 << u"No diff available"_s << u"Binary file or too large to display"_s;
    QTest::newRow("no patch") << true << none << false << false << 0 << C::noDiff << u"No diff available"_s
                              << u"Binary file or too large to display"_s;
    // Full context does not need a patch: three full-file lines are enough to show the lines view.
    QTest::newRow("full context of a file without patch")
        << true << none << true << false << 3 << C::fullContext << QString() << QString();
    // Loading takes precedence over the three lines that are already present.
    QTest::newRow("loading wins over lines")
        << true << std::optional(kPatch) << true << true << 3 << C::loadingFullContext << QString() << QString();
    // Full context that is not loading and has zero lines gives the noFullContext placeholder
    // instead of an empty view.
    QTest::newRow("no full text") << true << std::optional(kPatch) << true << false << 0 << C::noFullContext
                                  << u"Unable to load file content"_s << u"The file may be binary or too large"_s;
}

void TestDiffPanel::content()
{
    QFETCH(bool, hasFile);
    QFETCH(std::optional<QString>, patch);
    QFETCH(bool, fullContext);
    QFETCH(bool, loading);
    QFETCH(int, fullLines);
    QFETCH(DiffPanel::Content, expected);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);

    DiffPanel panel;
    panel.resize(800, 500);
    // Every row uses "a.txt" with the row's patch. canShowFullContext is always true here, so the
    // view mode alone selects the full-context branch.
    DiffPanelInputs in = inputsFor(hasFile ? std::optional(makeFile(u"a.txt"_s, patch)) : std::nullopt);
    in.viewMode = fullContext ? DiffViewMode::fullContext : DiffViewMode::diff;
    in.canShowFullContext = true;
    in.isLoadingFullContext = loading;
    in.fullContextLines = makeFullLines(fullLines);
    panel.setInputs(in);
    panel.show();
    // Visibility checks need a shown, exposed window; isVisible is false for widgets whose top
    // level has never been shown.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QCOMPARE(panel.content(), expected);
    // The header and its divider exist only with a file.
    QCOMPARE(panel.findChild<QLabel *>(u"fileName"_s)->isVisible(), hasFile);
    auto *placeholder = panel.findChild<EmptyState *>(u"placeholder"_s);
    // The placeholder is visible exactly when a title is expected.
    QCOMPARE(placeholder->isVisible(), !title.isEmpty());
    if (!title.isEmpty()) {
        QCOMPARE(placeholder->title(), title);
        QCOMPARE(placeholder->subtitle(), subtitle);
    }
    // The lines view is shown only for the two kinds that have rows to draw. The progress widget
    // is shown only while full context is loading.
    QCOMPARE(panel.linesView()->isVisible(), expected == DiffPanel::Content::diff
                                                 || expected == DiffPanel::Content::fullContext);
    QCOMPARE(panel.findChild<QWidget *>(u"fullContextProgress"_s)->isVisible(),
             expected == DiffPanel::Content::loadingFullContext);
}

// Each row gives a path, the change counts, the expected name and directory labels, and the badge
// texts in order: additions first, then deletions.
void TestDiffPanel::header_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("additions");
    QTest::addColumn<int>("deletions");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("directory"); // empty: no directory line
    QTest::addColumn<QStringList>("badges");

    // "lib/x/y.dart" splits at its last slash into "y.dart" and "lib/x". A zero count hides its
    // badge, so only "-3" remains.
    QTest::newRow("deletions only") << u"lib/x/y.dart"_s << 0 << 3 << u"y.dart"_s << u"lib/x"_s
                                    << QStringList{u"-3"_s};
    // A path without a slash has no directory, and the directory label is hidden.
    QTest::newRow("additions only") << u"README.md"_s << 2 << 0 << u"README.md"_s << QString() << QStringList{u"+2"_s};
    QTest::newRow("no changes") << u"a/b"_s << 0 << 0 << u"b"_s << u"a"_s << QStringList{};
    QTest::newRow("both") << u"a/b"_s << 5 << 7 << u"b"_s << u"a"_s << QStringList{u"+5"_s, u"-7"_s};
}

void TestDiffPanel::header()
{
    QFETCH(QString, path);
    QFETCH(int, additions);
    QFETCH(int, deletions);
    QFETCH(QString, name);
    QFETCH(QString, directory);
    QFETCH(QStringList, badges);

    // makeFile supplies the path and kPatch. The counts are overwritten per row because makeFile
    // hard-codes 2 and 1.
    CommitFile file = makeFile(path);
    file.additions = additions;
    file.deletions = deletions;
    DiffPanel panel;
    panel.resize(800, 400);
    panel.setInputs(inputsFor(file));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QCOMPARE(panel.findChild<QLabel *>(u"fileName"_s)->text(), name);
    auto *dir = panel.findChild<QLabel *>(u"directory"_s);
    QCOMPARE(dir->isVisible(), !directory.isEmpty());
    if (!directory.isEmpty())
        QCOMPARE(dir->text(), directory);
    QStringList shown;
    // Only visible badges count, so a zero-count badge contributes nothing to `shown`.
    for (const char *badge : {"additions", "deletions"}) {
        auto *w = panel.findChild<Badge *>(QString::fromLatin1(badge));
        if (w->isVisible())
            shown << w->text();
    }
    QCOMPARE(shown, badges);
    // Without comments on this file and without the full file there is
    // neither toggle nor choice.
    QVERIFY(!panel.findChild<QPushButton *>(u"commentsToggle"_s)->isVisible());
    QVERIFY(!panel.findChild<QComboBox *>(u"viewMode"_s)->isVisible());

    DiffPanelInputs in = inputsFor(file);
    in.comments = {makeComment(1, path, 12, std::nullopt), makeComment(2, u"other"_s, 1, std::nullopt),
                   makeComment(3, path, std::nullopt, std::nullopt), makeComment(4, path, 3, std::nullopt)};
    in.canShowFullContext = true;
    int toggles = 0;
    in.onToggleInlineComments = [&] { ++toggles; };
    std::optional<DiffViewMode> asked;
    in.onViewModeChanged = [&](DiffViewMode m) { asked = m; };
    // Setting the inputs again on the same panel brings the toggle and the view-mode choice into
    // view without recreating the widget.
    panel.setInputs(in);
    auto *toggle = panel.findChild<QPushButton *>(u"commentsToggle"_s);
    QVERIFY(toggle->isVisible());
    QCOMPARE(toggle->text(), u"Comments (3)"_s);
    QVERIFY(!toggle->isChecked());
    // The click only reports through onToggleInlineComments. The checked state follows the
    // showInlineComments input, which is unchanged.
    toggle->click();
    QCOMPARE(toggles, 1);
    QVERIFY(!toggle->isChecked()); // until the view model says otherwise
    auto *choice = panel.findChild<QComboBox *>(u"viewMode"_s);
    QVERIFY(choice->isVisible());
    QCOMPARE(choice->currentText(), u"Diff"_s);
    // Index 1 of the choice asks for the full-context mode through onViewModeChanged.
    Q_EMIT choice->activated(1);
    QCOMPARE(asked, std::optional(DiffViewMode::fullContext));
}

// The three rows fit a width of 16 plus 8 per digit: 1 digit gives 24, 2 digits give 32, and 5
// digits give 56.
void TestDiffPanel::numberColumnWidth_data()
{
    QTest::addColumn<int>("largest");
    QTest::addColumn<int>("expected");
    QTest::newRow("9") << 9 << 24;
    QTest::newRow("10") << 10 << 32;
    QTest::newRow("12345") << 12345 << 56;
}

void TestDiffPanel::numberColumnWidth()
{
    QFETCH(int, largest);
    QFETCH(int, expected);
    // The free function is checked first, and the lines view is then checked against the same
    // value.
    QCOMPARE(diffNumberColumnWidth(largest), expected);

    // The panel lays its rows out with it: a whole file of `largest` lines.
    DiffPanel panel;
    panel.resize(300, 300);
    DiffPanelInputs in = inputsFor(makeFile());
    in.viewMode = DiffViewMode::fullContext;
    // A file of `largest` lines makes `largest` the biggest number shown. The panel is never shown
    // here, so the layout is computed from setInputs alone.
    in.fullContextLines = makeFullLines(largest);
    panel.setInputs(in);
    QCOMPARE(panel.linesView()->numberColumnWidth(), expected);
    const int longest = QString(u"line %1"_s.arg(largest)).size();
    QCOMPARE(panel.linesView()->contentWidth(), expected + 14 + 20 + 8 * longest);
}

// Each row gives a comment and the row it should appear under in the diff view and in the
// full-file view, with -1 meaning no row. In the diff, position p lands on row p (patchPosition p
// + 1). In the full view, only `line` counts, as file line n on row n - 1.
void TestDiffPanel::commentPlacement_data()
{
    QTest::addColumn<Comment>("comment");
    QTest::addColumn<int>("diffRow");    // -1: not in the diff view
    QTest::addColumn<int>("fullRow");    // -1: not in the full-file view

    const QString path = u"src/app/main.cpp"_s;
    QTest::newRow("position 4 -> patchPosition 5") << makeComment(1, path, std::nullopt, 4) << 4 << -1;
    QTest::newRow("position 0 -> the hunk header") << makeComment(1, path, std::nullopt, 0) << 0 << -1;
    QTest::newRow("position wins over line") << makeComment(1, path, 12, 2) << 2 << 11;
    QTest::newRow("new line 12") << makeComment(1, path, 12, std::nullopt) << 1 << 11;
    QTest::newRow("new line 13 (added)") << makeComment(1, path, 13, std::nullopt) << 3 << 12;
    QTest::newRow("old line 11 (deleted)") << makeComment(1, path, 11, std::nullopt, true) << 2 << 10;
    QTest::newRow("old line 12 is not new line 12") << makeComment(1, path, 12, std::nullopt, true) << 5 << 11;
    // The path must match in full: "main.cpp" does not match "src/app/main.cpp".
    QTest::newRow("another file") << makeComment(1, u"main.cpp"_s, 12, std::nullopt) << -1 << -1;
    QTest::newRow("no anchor") << makeComment(1, path, std::nullopt, std::nullopt) << -1 << -1;
    QTest::newRow("line past the end") << makeComment(1, path, 99, std::nullopt) << -1 << -1;
}

void TestDiffPanel::commentPlacement()
{
    QFETCH(Comment, comment);
    QFETCH(int, diffRow);
    QFETCH(int, fullRow);

    DiffPanel panel;
    panel.resize(800, 600);
    DiffPanelInputs in = inputsFor(makeFile());
    in.comments = {makeComment(7, u"elsewhere"_s, 12, std::nullopt), comment};
    in.showInlineComments = true;
    in.fullContextLines = makeFullLines(20);
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // Every row is checked, so a card under the wrong row, or a second card, fails as well.
    for (int row = 0; row < panel.linesView()->rowCount(); ++row)
        QCOMPARE(cardIdsUnder(panel, row), row == diffRow ? QList<qint64>{1} : QList<qint64>{});

    // The same panel and comments are switched to the full view, which rebuilds the rows from the
    // 20 full-file lines.
    in.viewMode = DiffViewMode::fullContext;
    panel.setInputs(in);
    QCOMPARE(panel.content(), DiffPanel::Content::fullContext);
    for (int row = 0; row < panel.linesView()->rowCount(); ++row)
        QCOMPARE(cardIdsUnder(panel, row), row == fullRow ? QList<qint64>{1} : QList<qint64>{});
}

void TestDiffPanel::markersVersusCards()
{
    const QString path = u"src/app/main.cpp"_s;
    DiffPanel panel;
    panel.resize(800, 600);
    DiffPanelInputs in = inputsFor(makeFile());
    in.comments = {makeComment(1, path, 13, std::nullopt), makeComment(2, path, std::nullopt, 3, false, true),
                   makeComment(3, path, 12, std::nullopt)};
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    DiffLinesView *view = panel.linesView();
    // Hidden comments: markers, the defect one red; no cards.
    QCOMPARE(view->gutterAt(3), DiffLinesView::Gutter::defectMarker); // comment 1 and defect 2
    QCOMPARE(view->gutterAt(1), DiffLinesView::Gutter::commentMarker);
    QCOMPARE(view->gutterAt(2), DiffLinesView::Gutter::none);
    QVERIFY(!view->extra(3));

    // Showing the comments swaps every marker for cards under the same rows.
    in.showInlineComments = true;
    panel.setInputs(in);
    QCOMPARE(view->gutterAt(3), DiffLinesView::Gutter::none);
    QCOMPARE(view->gutterAt(1), DiffLinesView::Gutter::none);
    // Cards keep the order of the input comments, so cards[0] is comment 1 and cards[1] is the
    // defect comment 2.
    QCOMPARE(cardIdsUnder(panel, 3), (QList<qint64>{1, 2}));
    QCOMPARE(cardIdsUnder(panel, 1), QList<qint64>{3});
    const auto cards = view->extra(3)->findChildren<InlineCommentCard *>();
    QVERIFY(!cards[0]->isDefect());
    QVERIFY(cards[1]->isDefect());
    QVERIFY(cards[1]->findChild<QLabel *>(u"defectLabel"_s));
    QCOMPARE(cards[1]->findChild<QLabel *>(u"defectLabel"_s)->text(), u"Defect"_s);
    // The rows below the cards moved down by the cards' height.
    QVERIFY(view->rowRect(4).top() >= view->rowRect(3).bottom() + 1 + view->extra(3)->height());
}

// Shows that the add button depends on a post action being supplied, and that header rows never
// get one.
void TestDiffPanel::addButtonOnlyWhereCommentingIsOffered()
{
    DiffPanel panel;
    panel.resize(800, 600);
    DiffPanelInputs in = inputsFor(makeFile());
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    DiffLinesView *view = panel.linesView();

    // No post action: hovering offers nothing.
    hover(view, 3);
    QTRY_COMPARE(view->hoveredRow(), 3);
    QCOMPARE(view->gutterAt(3), DiffLinesView::Gutter::none);

    // Any coroutine that returns true counts as a post action. Its result plays no part here.
    in.onPostInlineComment = [](const DiffLine &, const QString &, bool) -> QCoro::Task<bool> { co_return true; };
    panel.setInputs(in);
    hover(view, 0);
    QTRY_COMPARE(view->hoveredRow(), 0);
    QCOMPARE(view->gutterAt(0), DiffLinesView::Gutter::none); // a header line
    // Clicking where row 0's button would be opens no editor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->addButtonRect(0).center());
    QVERIFY(!panel.editingDiffLine());
    hover(view, 2);
    QTRY_COMPARE(view->hoveredRow(), 2);
    QCOMPARE(view->gutterAt(2), DiffLinesView::Gutter::addButton);
}

// Shows that the panel has a single editor: opening it on another row moves it, clears its state,
// and removes the old row's extra widget.
void TestDiffPanel::oneEditorAtATime()
{
    DiffPanel panel;
    panel.resize(800, 600);
    DiffPanelInputs in = inputsFor(makeFile());
    in.onPostInlineComment = [](const DiffLine &, const QString &, bool) -> QCoro::Task<bool> { co_return true; };
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    DiffLinesView *view = panel.linesView();

    pressAddComment(panel, 1);
    QCOMPARE(panel.editingDiffLine(), std::optional(1));
    // The editor lives in the extra widget under the edited row.
    QCOMPARE(panel.editor()->parentWidget(), view->extra(1));
    QVERIFY(panel.editor()->isVisible());
    // Focus arrives after the editor is shown, so QTRY waits for it.
    QTRY_VERIFY(panel.editor()->textEdit()->hasFocus());
    QTest::keyClicks(panel.editor()->textEdit(), u"first thought"_s);
    panel.editor()->defectBox()->setChecked(true);

    pressAddComment(panel, 4);
    QCOMPARE(panel.editingDiffLine(), std::optional(4));
    // Moving to row 4 removes row 1's extra widget entirely. The typed text and the ticked defect
    // box are dropped, not carried along.
    QVERIFY(!view->extra(1));
    QCOMPARE(panel.editor()->parentWidget(), view->extra(4));
    QCOMPARE(panel.editor()->text(), QString());
    QVERIFY(!panel.editor()->isDefect());

    // Cancel closes it and forgets the text.
    QTest::keyClicks(panel.editor()->textEdit(), u"never mind"_s);
    panel.editor()->cancelButton()->click();
    QVERIFY(!panel.editingDiffLine());
    QVERIFY(!view->extra(4));
    QCOMPARE(panel.editor()->text(), QString());
}

// Outcome 0 has the post action return true, 1 has it return false, and 2 has it throw after the
// same delay.
void TestDiffPanel::submit_data()
{
    QTest::addColumn<int>("outcome"); // 0 success, 1 false, 2 throws
    QTest::newRow("posted") << 0;
    QTest::newRow("refused") << 1;
    QTest::newRow("threw") << 2;
}

void TestDiffPanel::submit()
{
    QFETCH(int, outcome);
    // Records what the post action received, so that the row's patch position, the exact text and
    // the defect flag can be checked after the coroutine ends.
    struct Call {
        int patchPosition = 0;
        QString text;
        bool defect = false;
    };
    QList<Call> calls;
    bool submittingWhilePosting = false;
    bool controlsDisabledWhilePosting = false;

    DiffPanel panel;
    panel.resize(800, 600);
    DiffPanelInputs in = inputsFor(makeFile());
    // Records the call before its first suspension, waits 30 ms on a single-shot timer, and only
    // then samples the panel. This is how the test observes the state while a post is still
    // pending.
    in.onPostInlineComment = [&](const DiffLine &line, const QString &text, bool defect) -> QCoro::Task<bool> {
        calls.append({line.patchPosition, text, defect});
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(30);
        co_await wait;
        submittingWhilePosting = panel.isSubmitting();
        // While pending, Cancel, the defect box and the text field must all be disabled, and the
        // Comment button hidden.
        controlsDisabledWhilePosting = !panel.editor()->cancelButton()->isEnabled()
                                       && !panel.editor()->defectBox()->isEnabled()
                                       && !panel.editor()->textEdit()->isEnabled()
                                       && !panel.editor()->commentButton()->isVisible();
        // The exception leaves the coroutine after the snapshot; the panel has to handle it like a
        // false result.
        if (outcome == 2)
            throw std::runtime_error("network down");
        co_return outcome == 0;
    };
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    pressAddComment(panel, 2);
    // The leading and trailing spaces are kept so that the text's arrival without trimming can be
    // checked.
    QTest::keyClicks(panel.editor()->textEdit(), u"  drop this line "_s);
    panel.editor()->defectBox()->setChecked(true);
    QVERIFY(panel.editor()->commentButton()->isEnabled());
    panel.editor()->commentButton()->click();

    // QTRY polls while the event loop runs the 30 ms timer and resumes the coroutine.
    QTRY_VERIFY(!panel.isSubmitting());
    QCOMPARE(calls.size(), 1);
    // Row 2, the deleted line b, has patchPosition 3.
    QCOMPARE(calls[0].patchPosition, 3); // the deleted line
    QCOMPARE(calls[0].text, u"  drop this line "_s); // untrimmed
    QVERIFY(calls[0].defect);
    QVERIFY(submittingWhilePosting);
    QVERIFY(controlsDisabledWhilePosting);

    // Only success closes the editor and clears it. A false result and a thrown exception both
    // keep the text and the defect flag, and bring the controls back so that another try is
    // possible.
    if (outcome == 0) {
        QVERIFY(!panel.editingDiffLine());
        QCOMPARE(panel.editor()->text(), QString());
        QVERIFY(!panel.editor()->isDefect());
    } else {
        QCOMPARE(panel.editingDiffLine(), std::optional(2));
        QCOMPARE(panel.editor()->text(), u"  drop this line "_s);
        QVERIFY(panel.editor()->isDefect());
        QVERIFY(panel.editor()->commentButton()->isVisible());
        QVERIFY(panel.editor()->commentButton()->isEnabled());
        QVERIFY(panel.editor()->textEdit()->isEnabled());
    }
}

// The Comment button stays disabled for empty and for whitespace-only text. Emitting
// submitRequested directly does not reach the post action either, so the panel itself refuses
// blank text.
void TestDiffPanel::blankTextCannotBeSubmitted()
{
    int calls = 0;
    DiffPanel panel;
    panel.resize(800, 600);
    DiffPanelInputs in = inputsFor(makeFile());
    in.onPostInlineComment = [&](const DiffLine &, const QString &, bool) -> QCoro::Task<bool> {
        ++calls;
        co_return true;
    };
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    pressAddComment(panel, 3);
    QVERIFY(!panel.editor()->commentButton()->isEnabled());
    QTest::keyClicks(panel.editor()->textEdit(), u"   "_s);
    QVERIFY(!panel.editor()->commentButton()->isEnabled());
    Q_EMIT panel.editor()->submitRequested(); // even if asked directly
    QCOMPARE(calls, 0);
    // One visible character appended after the three spaces enables the button.
    QTest::keyClicks(panel.editor()->textEdit(), u"x"_s);
    QVERIFY(panel.editor()->commentButton()->isEnabled());
}

// Shows that comments on the full file need their own post action, and that it receives the file
// line instead of a diff line.
void TestDiffPanel::fullContextPostsTheFileLine()
{
    std::optional<FullContextLine> posted;
    DiffPanel panel;
    panel.resize(800, 600);
    DiffPanelInputs in = inputsFor(makeFile());
    in.viewMode = DiffViewMode::fullContext;
    in.fullContextLines = makeFullLines(20);
    in.onPostInlineComment = [](const DiffLine &, const QString &, bool) -> QCoro::Task<bool> { co_return true; };
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    DiffLinesView *view = panel.linesView();

    // Only the diff view's action is given: no commenting on the full file.
    hover(view, 12);
    QTRY_COMPARE(view->hoveredRow(), 12);
    QCOMPARE(view->gutterAt(12), DiffLinesView::Gutter::none);

    in.onPostFullContextComment = [&](const FullContextLine &line, const QString &, bool) -> QCoro::Task<bool> {
        posted = line;
        co_return true;
    };
    panel.setInputs(in);
    // With onPostFullContextComment set, the row offers the button. Editing is tracked by the
    // full-file row, and no diff row is being edited.
    pressAddComment(panel, 12);
    QCOMPARE(panel.editingFullContextLine(), std::optional(12));
    QVERIFY(!panel.editingDiffLine());
    QTest::keyClicks(panel.editor()->textEdit(), u"why?"_s);
    panel.editor()->commentButton()->click();
    QTRY_VERIFY(posted.has_value());
    // Row 12 maps to line number 13, which makeFullLines flags as an addition.
    QCOMPARE(posted->lineNumber, 13);
    QVERIFY(posted->isAddition);
    // QTRY, because the editor closes only after the coroutine returns true.
    QTRY_VERIFY(!panel.editingFullContextLine());
}

// Shows that giving the same file again keeps the open editor, its text and both scroll offsets,
// while another file resets all of them.
void TestDiffPanel::anotherFileResetsTheEditorAndScroll()
{
    // Long enough to scroll both ways.
    QString patch = u"@@ -1,400 +1,400 @@\n"_s;
    // 400 context lines of 300 characters each, in a 600 by 400 panel, overflow both scroll bars.
    for (int i = 0; i < 400; ++i)
        patch += u" "_s + QString(300, QChar(u'a' + i % 26)) + u"\n"_s;
    const CommitFile first = makeFile(u"big.txt"_s, patch);
    DiffPanel panel;
    panel.resize(600, 400);
    DiffPanelInputs in = inputsFor(first);
    in.onPostInlineComment = [](const DiffLine &, const QString &, bool) -> QCoro::Task<bool> { co_return true; };
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    DiffLinesView *view = panel.linesView();
    QVERIFY(view->verticalScrollBar()->isVisible());
    QVERIFY(view->horizontalScrollBar()->isVisible());

    pressAddComment(panel, 2);
    QTest::keyClicks(panel.editor()->textEdit(), u"keep me"_s);
    // The values are set after typing so that they are the ones expected to survive.
    view->verticalScrollBar()->setValue(500);
    view->horizontalScrollBar()->setValue(300);
    QCOMPARE(view->verticalScrollBar()->value(), 500);

    // The same file again (a copy of the record) with new comments keeps all.
    DiffPanelInputs same = in;
    same.file = CommitFile(first);
    same.comments = {makeComment(1, u"big.txt"_s, 40, std::nullopt)};
    panel.setInputs(same);
    QCOMPARE(panel.editingDiffLine(), std::optional(2));
    QCOMPARE(panel.editor()->text(), u"keep me"_s);
    QCOMPARE(view->verticalScrollBar()->value(), 500);
    QCOMPARE(view->horizontalScrollBar()->value(), 300);

    // Another file: editor closed, text gone, back to the top left.
    panel.setInputs(inputsFor(makeFile(u"other.txt"_s, patch + u" tail"_s)));
    QVERIFY(!panel.editingDiffLine());
    QVERIFY(!panel.editingFullContextLine());
    QCOMPARE(panel.editor()->text(), QString());
    QVERIFY(!panel.editor()->isVisible());
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QCOMPARE(view->horizontalScrollBar()->value(), 0);
}

// Each row gives an age in seconds before a fixed `now` and the expected label. Each unit is
// rounded down.
void TestDiffPanel::relativeDate_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("expected");
    // `now` is needed here only to compute the expected formatted date for the 31-day row. It must
    // equal the value in relativeDate().
    const QDateTime now = QDateTime(QDate(2024, 6, 30), QTime(12, 0), Qt::UTC);
    // A date in the future is treated like a fresh one.
    QTest::newRow("future") << qint64(-3600) << u"just now"_s;
    QTest::newRow("59 s") << qint64(59) << u"just now"_s;
    QTest::newRow("90 s") << qint64(90) << u"1m ago"_s;
    // 4 hours less 60 seconds is 14340 seconds, which rounds down to "3h ago".
    QTest::newRow("3 h 59 m") << qint64(4 * 3600 - 60) << u"3h ago"_s;
    QTest::newRow("25 h") << qint64(25 * 3600) << u"1d ago"_s;
    // 30 days still gives a relative label. From 31 days on, the absolute formatted date is shown
    // instead.
    QTest::newRow("30 days") << qint64(30 * 86400) << u"30d ago"_s;
    QTest::newRow("31 days") << qint64(31 * 86400) << DateFormatter::formatDate(now.addSecs(-31 * 86400));
}

void TestDiffPanel::relativeDate()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, expected);
    // A fixed `now`, passed explicitly, keeps the labels independent of the clock.
    const QDateTime now = QDateTime(QDate(2024, 6, 30), QTime(12, 0), Qt::UTC);
    QCOMPARE(relativeCommentDate(now.addSecs(-secondsAgo), now), expected);
}

// Each row gives a theme and the background colours expected for addition, deletion, header and
// context rows, and for plain and defect cards.
void TestDiffPanel::themeColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("addition");
    QTest::addColumn<QColor>("deletion");
    QTest::addColumn<QColor>("header");
    QTest::addColumn<QColor>("context");
    QTest::addColumn<QColor>("card");
    QTest::addColumn<QColor>("defectCard");
    QTest::newRow("light") << false << QColor(0x6A, 0xAD, 0x6A) << QColor(0xF0, 0x6B, 0x76) << QColor(0x60, 0xAB, 0xE4)
                           << QColor(0xFF, 0xFF, 0xFF) << QColor(0xF6, 0xF8, 0xFA) << QColor(0xFD, 0xF2, 0xF2);
    QTest::newRow("dark") << true << QColor(0x1B, 0x47, 0x21) << QColor(0x5C, 0x1E, 0x1E) << QColor(0x1F, 0x3A, 0x5F)
                          << QColor(0x16, 0x1B, 0x22) << QColor(0x1C, 0x21, 0x28) << QColor(0x2A, 0x15, 0x17);
}

// The rows' and cards' colours as painted, in both themes. With
// KELVADON_SCREENSHOT_DIR set it also saves the screens it drew.
void TestDiffPanel::themeColours()
{
    QFETCH(bool, dark);
    QFETCH(QColor, addition);
    QFETCH(QColor, deletion);
    QFETCH(QColor, header);
    QFETCH(QColor, context);
    QFETCH(QColor, card);
    QFETCH(QColor, defectCard);
    // The theme is applied to the whole application before the widgets are built.
    applyTheme(*qApp, dark ? createDarkTheme() : createLightTheme());
    const QString theme = dark ? u"dark"_s : u"light"_s;
    const QString shots = qEnvironmentVariable("KELVADON_SCREENSHOT_DIR");

    // The files tab as the commits screen lays it out: tree, then diff.
    QWidget screen;
    screen.setAutoFillBackground(true);
    auto *row = new QHBoxLayout(&screen);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *tree = new FileTreePanel(&screen);
    auto *panel = new DiffPanel(&screen);
    row->addWidget(tree);
    row->addWidget(panel, 1);
    screen.resize(1180, 620);

    QList<CommitFile> files;
    for (const QString &path : {u"src/app/main.cpp"_s, u"src/app/window.cpp"_s, u"src/core/parser.cpp"_s,
                                u"docs/notes.md"_s, u"README.md"_s}) {
        CommitFile f = makeFile(path);
        // Gives the tree four statuses: added, removed, renamed and modified, to draw.
        f.status = path.endsWith(u"window.cpp"_s) ? u"added"_s
                   : path.endsWith(u"notes.md"_s) ? u"removed"_s
                   : path == u"README.md"_s        ? u"renamed"_s
                                                   : u"modified"_s;
        files.append(f);
    }
    FileTreePanelInputs treeIn;
    treeIn.nodes = buildFileTree(files);
    treeIn.selectedFile = files.first();
    tree->setInputs(treeIn);

    // Two hunks. In the first, rows 0 to 4 are the header, two context lines, the deletion and the
    // first addition, which are the rows sampled below.
    QString patch = u"@@ -10,8 +12,9 @@ int main(int argc, char **argv)\n"
                    " {\n"
                    "     QApplication app(argc, argv);\n"
                    "-    MainWindow window;\n"
                    "+    MainWindow window(settings);\n"
                    "+    window.restoreGeometry(settings.geometry());\n"
                    "     window.show();\n"
                    "     return app.exec();\n"
                    " }\n"
                    "@@ -40,4 +43,4 @@ static void configure()\n"
                    "     // Reads the user's preferences once, at start-up, before any window exists: a long line that scrolls sideways.\n"
                    "-    loadPreferences(false);\n"
                    "+    loadPreferences(true);\n"
                    "     applyPreferences();\n"_s;
    CommitFile file = files.first();
    file.patch = patch;
    const QString path = file.filename;
    DiffPanelInputs in = inputsFor(file);
    in.canShowFullContext = true;
    Comment c1 = makeComment(1, path, 13, std::nullopt);
    c1.body = u"Where does `settings` come from here?"_s;
    c1.authorName = u"Mona Lisa"_s;
    c1.authorAvatarUrl = u"https://example.invalid/a.png"_s;
    c1.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    Comment c2 = makeComment(2, path, 11, std::nullopt, true, true);
    c2.body = u"Removing the default window breaks the tutorial start-up."_s;
    c2.author = u"review-bot"_s;
    c2.createdAt = QDateTime::currentDateTimeUtc().addDays(-2);
    in.comments = {c1, c2};
    in.onPostInlineComment = [](const DiffLine &, const QString &, bool) -> QCoro::Task<bool> { co_return true; };
    panel->setInputs(in);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    DiffLinesView *view = panel->linesView();
    // Grabs the viewport and samples 4 pixels in from its right edge at the row's vertical centre,
    // away from the gutter and the text at the left.
    auto pixelRight = [&](int rowIndex) {
        const QImage image = view->viewport()->grab().toImage();
        const QRect r = view->rowRect(rowIndex);
        return QColor(image.pixel(view->viewport()->width() - 4, r.center().y()));
    };
    // Row 2, which carries both markers, is not sampled. The four rows checked cover each kind of
    // background.
    QCOMPARE(pixelRight(0), header);
    QCOMPARE(pixelRight(1), context);
    QCOMPARE(pixelRight(3), deletion);
    QCOMPARE(pixelRight(4), addition);
    if (!shots.isEmpty())
        QVERIFY(screen.grab().save(QDir(shots).filePath(u"diffpanel-diff-%1.png"_s.arg(theme))));

    // Full file with its cards shown and an editor open.
    QList<FullContextLine> whole;
    const QStringList text{u"#include <QApplication>"_s, u""_s, u"#include \"mainwindow.h\""_s, u""_s,
                           u"// The entry point."_s, u"static Settings settings;"_s, u""_s, u""_s, u""_s,
                           u""_s, u"int main(int argc, char **argv)"_s, u"{"_s,
                           u"    QApplication app(argc, argv);"_s, u"    MainWindow window(settings);"_s,
                           u"    window.restoreGeometry(settings.geometry());"_s, u"    window.show();"_s,
                           u"    return app.exec();"_s, u"}"_s};
    for (int i = 0; i < text.size(); ++i)
        whole.append({i + 1, text[i], i + 1 == 14 || i + 1 == 15});
    in.viewMode = DiffViewMode::fullContext;
    in.fullContextLines = whole;
    in.showInlineComments = true;
    c2.line = 14;
    c2.isOldSide = false;
    in.comments = {c1, c2};
    in.onPostFullContextComment = [](const FullContextLine &, const QString &, bool) -> QCoro::Task<bool> {
        co_return true;
    };
    panel->setInputs(in);
    pressAddComment(*panel, 15);
    QTest::keyClicks(panel->editor()->textEdit(), u"Restore the geometry after show(), or it is lost on X11."_s);
    QCOMPARE(cardIdsUnder(*panel, 12), QList<qint64>{1});
    QCOMPARE(cardIdsUnder(*panel, 13), QList<qint64>{2});
    const QList<InlineCommentCard *> cards = view->extra(12)->findChildren<InlineCommentCard *>()
                                             + view->extra(13)->findChildren<InlineCommentCard *>();
    // Each card is sampled 6 pixels in from its right edge at mid height, and its background must
    // match the defect or the plain card colour.
    for (InlineCommentCard *cardWidget : cards) {
        const QImage image = cardWidget->grab().toImage();
        const QColor inside(image.pixel(image.width() - 6, image.height() / 2));
        QCOMPARE(inside, cardWidget->isDefect() ? defectCard : card);
    }
    QCOMPARE(pixelRight(13), addition);
    if (!shots.isEmpty())
        QVERIFY(screen.grab().save(QDir(shots).filePath(u"diffpanel-fullcontext-%1.png"_s.arg(theme))));

    // Screenshots only: the tree is saved in both of its view modes. Nothing is compared.
    if (!shots.isEmpty()) {
        tree->setViewMode(FileTreePanel::ViewMode::flatList);
        QVERIFY(tree->grab().save(QDir(shots).filePath(u"filetree-list-%1.png"_s.arg(theme))));
        tree->setViewMode(FileTreePanel::ViewMode::tree);
        QVERIFY(tree->grab().save(QDir(shots).filePath(u"filetree-tree-%1.png"_s.arg(theme))));
    }
    // Restores the light theme that initTestCase set, so that the theme of a later row or slot
    // does not depend on this one.
    applyTheme(*qApp, createLightTheme());
}

QTEST_MAIN(TestDiffPanel)
#include "tst_diffpanel.moc"
