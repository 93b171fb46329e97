// The changed-files panel offscreen: which body it shows, the collapse set
// by path, the flat list's order, selection and picking a file.
#include "diff/filetree.h"
#include "theme/theme.h"
#include "widgets/emptystate.h"
#include "widgets/filetreepanel.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;

namespace {

// Builds one CommitFile per path, every one with the same status and all other fields left
// default; for example makeFiles({"a.txt"}) gives a single modified file named a.txt.
QList<CommitFile> makeFiles(const QStringList &paths, const QString &status = u"modified"_s)
{
    QList<CommitFile> files;
    for (const QString &p : paths) {
        CommitFile f;
        f.filename = p;
        f.status = status;
        files.append(f);
    }
    return files;
}

// "name@depth" per visible row, folders with a trailing "/".
QStringList visibleRows(const FileTreePanel &panel)
{
    QStringList out;
    // Folder rows get a trailing slash so a folder and a file of the same name stay apart; a
    // folder lib at depth 0 reads "lib/@0", a file x.c two levels down reads "x.c@2".
    for (const FileTreeRow &row : panel.view()->rows())
        out << u"%1%2@%3"_s.arg(row.node->name, row.node->isFolder ? u"/"_s : QString()).arg(row.depth);
    return out;
}

// Finds the visible row for a full path, or -1 when the row is not shown, for example when it sits
// under a collapsed folder.
int rowNamed(const FileTreePanel &panel, const QString &path)
{
    const auto &rows = panel.view()->rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const FileTreeNode *n = rows[i].node;
        // A node's name is only its last segment, so folders are matched by the row's path (such
        // as "src/lib") and files by their CommitFile's full filename.
        if ((n->isFolder && rows[i].path == path) || (!n->isFolder && n->file->filename == path))
            return int(i);
    }
    return -1;
}

// Clicks the centre of the row's rectangle in the viewport, as a user would, so the panel's own
// click handling runs.
void clickRow(FileTreePanel &panel, const QString &path)
{
    const int row = rowNamed(panel, path);
    // A path with no visible row fails here, with the path in the message.
    QVERIFY2(row >= 0, qPrintable(path));
    QTest::mouseClick(panel.view()->viewport(), Qt::LeftButton, {}, panel.view()->rowRect(row).center());
}

} // namespace

// Both enums must be known to the meta-type system, or addColumn and QFETCH cannot carry them.
Q_DECLARE_METATYPE(kelvadon::FileTreePanel::Body)
Q_DECLARE_METATYPE(kelvadon::Glyph)

class TestFileTreePanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The light theme is applied once before any test, so every panel is built and drawn with it.
    void initTestCase() { applyTheme(*qApp, createLightTheme()); }
    void body_data();
    void body();
    void collapseByPath();
    void flatListOrder();
    void statusIcon_data();
    void statusIcon();
    void selectionAndPicking();
};

// The rows set the precedence: loading beats an error, an error beats having nodes, and empty is
// shown only when there is none of the three.
void TestFileTreePanel::body_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("hasNodes");
    QTest::addColumn<FileTreePanel::Body>("expected");
    using B = FileTreePanel::Body;
    QTest::newRow("loading wins over everything") << true << true << false << B::loading;
    QTest::newRow("error wins over empty") << false << true << false << B::error;
    QTest::newRow("error wins over nodes") << false << true << true << B::error;
    QTest::newRow("empty") << false << false << false << B::empty;
    QTest::newRow("rows") << false << false << true << B::rows;
}

void TestFileTreePanel::body()
{
    QFETCH(bool, loading);
    QFETCH(bool, error);
    QFETCH(bool, hasNodes);
    QFETCH(FileTreePanel::Body, expected);

    // The panel is shown and exposed before checking, because isVisible stays false on widgets
    // that were never shown.
    FileTreePanel panel;
    panel.resize(300, 400);
    FileTreePanelInputs in;
    in.loading = loading;
    if (error)
        in.error = u"HTTP 500: the server says no"_s;
    if (hasNodes)
        in.nodes = buildFileTree(makeFiles({u"a.txt"_s}));
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(panel.body(), expected);
    // The error and empty states are found by their object names, "error" and "empty"; for each
    // body exactly one of them or the row view is visible.
    auto *errorState = panel.findChild<EmptyState *>(u"error"_s);
    QCOMPARE(errorState->isVisible(), expected == FileTreePanel::Body::error);
    QCOMPARE(errorState->title(), u"Failed to load files"_s); // the error text itself is not shown
    auto *empty = panel.findChild<EmptyState *>(u"empty"_s);
    QCOMPARE(empty->isVisible(), expected == FileTreePanel::Body::empty);
    QCOMPARE(empty->title(), u"No files changed"_s);
    QCOMPARE(panel.view()->isVisible(), expected == FileTreePanel::Body::rows);
}

void TestFileTreePanel::collapseByPath()
{
    FileTreePanel panel;
    panel.resize(300, 600);
    FileTreePanelInputs in;
    // Two folders named lib at different depths check that collapsing is keyed by full path and
    // not by name.
    in.nodes = buildFileTree(makeFiles({u"lib/a/x.c"_s, u"lib/b.c"_s, u"src/lib/y.c"_s, u"top.txt"_s}));
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QStringList all{u"lib/@0"_s, u"a/@1"_s,   u"x.c@2"_s, u"b.c@1"_s,
                          u"src/@0"_s, u"lib/@1"_s, u"y.c@2"_s, u"top.txt@0"_s};
    // Without any collapsing every folder and file of the tree is shown, each at its own depth.
    QCOMPARE(visibleRows(panel), all);

    // The inner folder is collapsed first, while it is still visible; afterwards both paths are in
    // the set, and collapsing lib hides its whole subtree while src/lib stays open.
    clickRow(panel, u"lib/a"_s);
    clickRow(panel, u"lib"_s);
    QCOMPARE(visibleRows(panel), (QStringList{u"lib/@0"_s, u"src/@0"_s, u"lib/@1"_s, u"y.c@2"_s, u"top.txt@0"_s}));
    QCOMPARE(panel.collapsedPaths(), (QSet<QString>{u"lib"_s, u"lib/a"_s}));

    // Expanding "lib" brings "lib/a" back as it was: collapsed.
    clickRow(panel, u"lib"_s);
    // With only "lib" taken out of the set, a/ shows again but stays folded, so x.c is still
    // hidden.
    QCOMPARE(visibleRows(panel),
             (QStringList{u"lib/@0"_s, u"a/@1"_s, u"b.c@1"_s, u"src/@0"_s, u"lib/@1"_s, u"y.c@2"_s, u"top.txt@0"_s}));

    // "src/lib" is another folder than "lib".
    clickRow(panel, u"src/lib"_s);
    // The set now holds lib/a and src/lib, so y.c is hidden while lib/b.c is shown.
    QCOMPARE(panel.collapsedPaths(), (QSet<QString>{u"lib/a"_s, u"src/lib"_s}));
    QCOMPARE(rowNamed(panel, u"src/lib/y.c"_s), -1);
    QVERIFY(rowNamed(panel, u"lib/b.c"_s) >= 0);

    // Another commit with the same folders: still collapsed.
    in.nodes = buildFileTree(makeFiles({u"lib/a/z.c"_s, u"src/lib/w.c"_s, u"src/main.c"_s}));
    // The collapse set outlives the tree: in the new tree lib/a/z.c and src/lib/w.c stay hidden,
    // and only src/main.c shows a file.
    panel.setInputs(in);
    QCOMPARE(visibleRows(panel), (QStringList{u"lib/@0"_s, u"a/@1"_s, u"src/@0"_s, u"lib/@1"_s, u"main.c@1"_s}));
}

void TestFileTreePanel::flatListOrder()
{
    FileTreePanel panel;
    panel.resize(300, 600);
    FileTreePanelInputs in;
    // The paths mix case, folders and extensions so that the list order can be checked.
    in.nodes = buildFileTree(makeFiles({u"b.txt"_s, u"docs/A.txt"_s, u"a.md"_s, u"z/a.mdx"_s, u"B"_s}));
    // The selection is set in tree mode and must follow the file into the list.
    in.selectedFile = makeFiles({u"docs/A.txt"_s}).first();
    panel.setInputs(in);
    auto *choice = panel.findChild<QComboBox *>(u"viewMode"_s);
    QCOMPARE(choice->currentText(), u"Tree"_s);
    // activated is emitted by hand because setting the index from code would not emit it, and the
    // panel reacts to that signal.
    Q_EMIT choice->activated(choice->findText(u"List"_s));
    QCOMPARE(panel.viewMode(), FileTreePanel::ViewMode::flatList);
    QStringList names;
    for (const FileTreeRow &row : panel.view()->rows()) {
        QVERIFY(!row.node->isFolder);
        names << row.node->name;
    }
    // The list holds files only, ordered by last segment without regard to case: a.md, a.mdx (from
    // z/), A.txt (from docs/), B, b.txt.
    QCOMPARE(names, (QStringList{u"a.md"_s, u"a.mdx"_s, u"A.txt"_s, u"B"_s, u"b.txt"_s}));
    // A.txt is third in that order, so the selected row is index 2.
    QCOMPARE(panel.view()->selectedRow(), 2);

    // Back to the tree: folders again, the choice is the panel's own.
    panel.setViewMode(FileTreePanel::ViewMode::tree);
    // In the tree, folder docs comes ahead of the root file a.md, so folders are placed before
    // root files.
    QCOMPARE(panel.view()->rows().front().node->name, u"docs"_s);
}

// Only the exact lowercase added, removed and renamed get their own glyphs; any other status,
// copied and a capitalised Added included, falls back to the modified glyph.
void TestFileTreePanel::statusIcon_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<Glyph>("glyph");
    QTest::newRow("added") << u"added"_s << Glyph::fileAdded;
    QTest::newRow("removed") << u"removed"_s << Glyph::fileRemoved;
    QTest::newRow("renamed") << u"renamed"_s << Glyph::fileRenamed;
    QTest::newRow("modified") << u"modified"_s << Glyph::fileModified;
    QTest::newRow("copied") << u"copied"_s << Glyph::fileModified;
    QTest::newRow("case matters") << u"Added"_s << Glyph::fileModified;
}

void TestFileTreePanel::statusIcon()
{
    QFETCH(QString, status);
    QFETCH(Glyph, glyph);
    QCOMPARE(fileStatusGlyph(status), glyph);
}

void TestFileTreePanel::selectionAndPicking()
{
    // Declared before the panel, so the list outlives the callback that the panel holds and writes
    // to it.
    QList<QString> chosen;
    FileTreePanel panel;
    panel.resize(300, 600);
    FileTreePanelInputs in;
    in.nodes = buildFileTree(makeFiles({u"src/a.c"_s, u"src/b.c"_s}));
    in.onFileChosen = [&](const CommitFile &f) { chosen << f.filename; };
    panel.setInputs(in);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // No selectedFile is given, so no row is selected.
    QCOMPARE(panel.view()->selectedRow(), -1);

    // Clicking a file calls onFileChosen once with its full filename.
    clickRow(panel, u"src/b.c"_s);
    QCOMPARE(chosen, QList<QString>{u"src/b.c"_s});
    clickRow(panel, u"src"_s); // a folder folds, picks nothing
    QCOMPARE(chosen.size(), 1);
    // A second click unfolds src again, so a.c is visible for the hover step.
    clickRow(panel, u"src"_s);

    // The pointer rests on a row while the screen passes new state for the
    // same tree (here: the selection): the hover stays, the rows are kept.
    const int a = rowNamed(panel, u"src/a.c"_s);
    // Moving one pixel off and then onto the centre makes a real move event over the row, so the
    // hover is set; QTRY_COMPARE waits for it.
    QTest::mouseMove(panel.view()->viewport(), panel.view()->rowRect(a).center() + QPoint(0, 1));
    QTest::mouseMove(panel.view()->viewport(), panel.view()->rowRect(a).center());
    QTRY_COMPARE(panel.view()->hoveredRow(), a);
    // The address of the rows' storage is kept to prove the rows are not rebuilt when only the
    // selection changes.
    const FileTreeRow *rowsBefore = panel.view()->rows().data();
    in.selectedFile = makeFiles({u"src/b.c"_s}).first();
    panel.setInputs(in);
    // The same tree with a new selection moves the selection to b.c while the hover and the row
    // storage stay as they were.
    QCOMPARE(panel.view()->selectedRow(), rowNamed(panel, u"src/b.c"_s));
    QCOMPARE(panel.view()->hoveredRow(), a);
    QCOMPARE(panel.view()->rows().data(), rowsBefore);

    // Another tree is laid out again.
    in.nodes = buildFileTree(makeFiles({u"src/a.c"_s, u"src/b.c"_s, u"src/c.c"_s}));
    // The collapse set is empty by now, so all of the new tree's rows are shown, c.c among them.
    panel.setInputs(in);
    QCOMPARE(visibleRows(panel), (QStringList{u"src/@0"_s, u"a.c@1"_s, u"b.c@1"_s, u"c.c@1"_s}));
}

// QTEST_MAIN creates the QApplication and runs each private slot; the moc include is needed
// because the Q_OBJECT class lives in this file.
QTEST_MAIN(TestFileTreePanel)
#include "tst_filetreepanel.moc"
