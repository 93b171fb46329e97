/*
 * Unit tests for the diff helpers. parsePatch turns one file's unified-diff text into typed lines,
 * each with old and new line numbers and a 1-based position in the patch. additionLineNumbers and
 * fullContextLines flag the added lines within a file's whole text. buildFileTree nests changed
 * paths into sorted folders, and splitUnifiedDiff cuts a multi-file git diff into one patch per
 * path. The helpers in the anonymous namespace flatten results into string lists, so a failing
 * QCOMPARE shows a readable difference.
 */
#include "diff/diffsplit.h"
#include "diff/filetree.h"
#include "diff/patch.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelvadon;

namespace {

// Compact rendering of parsed lines: "type old new position content".
QStringList render(const PatchLines &lines)
{
    // Indexed by int(d.type), so this order must match the line type enum as the expected rows use
    // it: header, addition, deletion, context.
    static const char *names[] = {"H", "+", "-", " "};
    QStringList out;
    for (const DiffLine &d : lines) {
        out.append(u"%1 %2 %3 %4 %5"_s.arg(QLatin1StringView(names[int(d.type)]))
                       .arg(d.oldLineNumber ? QString::number(*d.oldLineNumber) : u"_"_s)
                       .arg(d.newLineNumber ? QString::number(*d.newLineNumber) : u"_"_s)
                       .arg(d.patchPosition)
                       .arg(d.content));
    }
    return out;
}

// Folders get a trailing slash, so the expected lists show the order of folders against files at a
// glance.
QStringList names(const QList<FileTreeNode> &nodes)
{
    QStringList out;
    for (const FileTreeNode &n : nodes)
        out.append(n.isFolder ? n.name + u'/' : n.name);
    return out;
}

// Only filename and status are set; the patch stays unset so each test can add one where it needs
// it.
CommitFile file(const QString &name)
{
    CommitFile f;
    f.filename = name;
    f.status = u"modified"_s;
    return f;
}

} // namespace

class TestPatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsePatch_data();
    void parsePatch();
    void linesOutliveTheCallersString();
    void fullContextMarksAddedLines();
    void screenDerivationsWithoutSelectionAreEmpty();
    void fileTreeOrder();
    void fileTreeKeepsFileAndFolderOfOneName();
    void splitDiff_data();
    void splitDiff();
};

void TestPatch::parsePatch_data()
{
    QTest::addColumn<QString>("patch");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QString() << QStringList();
    // The header starts the counters at old 10 and new 12. Context a takes both (10, 12). The
    // deletion b advances only old (11), and the additions c and d take new 13 and 14. The closing
    // context e resumes at old 12 and new 15. Positions count every patch line from 1, header
    // included.
    QTest::newRow("hunk with context, deletion, additions")
        << u"@@ -10,3 +12,4 @@\n a\n-b\n+c\n+d\n e"_s
        << QStringList{u"H _ _ 1 @@ -10,3 +12,4 @@"_s, u"  10 12 2 a"_s, u"- 11 _ 3 b"_s, u"+ _ 13 4 c"_s,
                       u"+ _ 14 5 d"_s, u"  12 15 6 e"_s};
    QTest::newRow("header without counts")
        << u"@@ -1 +1 @@\n x"_s << QStringList{u"H _ _ 1 @@ -1 +1 @@"_s, u"  1 1 2 x"_s};
    QTest::newRow("header with a section name")
        << u"@@ -7,2 +9,2 @@ int main(void)\n y"_s
        << QStringList{u"H _ _ 1 @@ -7,2 +9,2 @@ int main(void)"_s, u"  7 9 2 y"_s};
    // A line starting with "@@" that does not parse is still typed as a header but leaves the
    // counters running, so b continues at 4 and 5 after a used 3 and 4.
    QTest::newRow("unmatched header keeps the counters")
        << u"@@ -3 +4 @@\n a\n@@@ nonsense @@@\n b"_s
        << QStringList{u"H _ _ 1 @@ -3 +4 @@"_s, u"  3 4 2 a"_s, u"H _ _ 3 @@@ nonsense @@@"_s, u"  4 5 4 b"_s};
    // The marker yields no line yet still takes position 3, so the addition sits at position 4:
    // positions follow raw patch lines, not output lines.
    QTest::newRow("no-newline marker is skipped but counted")
        << u"@@ -1 +1 @@\n-old\n\\ No newline at end of file\n+new"_s
        << QStringList{u"H _ _ 1 @@ -1 +1 @@"_s, u"- 1 _ 2 old"_s, u"+ _ 1 4 new"_s};
    // An empty line, whose leading space is missing, counts as context and advances both numbers.
    QTest::newRow("empty line is context")
        << u"@@ -5 +6 @@\n a\n\n b"_s
        << QStringList{u"H _ _ 1 @@ -5 +6 @@"_s, u"  5 6 2 a"_s, u"  6 7 3 "_s, u"  7 8 4 b"_s};
    // Before any hunk header, "---" and "+++" are read as a deletion and an addition with their
    // first character stripped, numbered 0 because no header has set the counters yet.
    QTest::newRow("file headers inside a patch count as changes")
        << u"--- a/x\n+++ b/x\n@@ -1 +1 @@"_s
        << QStringList{u"- 0 _ 1 -- a/x"_s, u"+ _ 0 2 ++ b/x"_s, u"H _ _ 3 @@ -1 +1 @@"_s};
    // Only \n splits lines, so the \r stays in both the header and the content.
    QTest::newRow("carriage return stays in the line")
        << u"@@ -1 +1 @@\r\n+a\r"_s << QStringList{u"H _ _ 1 @@ -1 +1 @@\r"_s, u"+ _ 1 2 a\r"_s};
    QTest::newRow("a second hunk restarts the numbers")
        << u"@@ -1 +1 @@\n a\n@@ -40,2 +41,2 @@\n b"_s
        << QStringList{u"H _ _ 1 @@ -1 +1 @@"_s, u"  1 1 2 a"_s, u"H _ _ 3 @@ -40,2 +41,2 @@"_s, u"  40 41 4 b"_s};
    // The too-large value makes the header fail to parse, so the counters keep their starting 0
    // and the context line shows 0 0.
    QTest::newRow("numbers too large for an int leave the counters")
        << u"@@ -99999999999 +1 @@\n a"_s << QStringList{u"H _ _ 1 @@ -99999999999 +1 @@"_s, u"  0 0 2 a"_s};
    // A final \n yields one more, empty context line, here at old 1 and new 2.
    QTest::newRow("trailing line break gives an empty context line")
        << u"@@ -1 +1 @@\n+a\n"_s << QStringList{u"H _ _ 1 @@ -1 +1 @@"_s, u"+ _ 1 2 a"_s, u"  1 2 3 "_s};
    QTest::newRow("non-ASCII content") << u"@@ -1 +1 @@\n+Grüße 👋"_s
                                       << QStringList{u"H _ _ 1 @@ -1 +1 @@"_s, u"+ _ 1 2 Grüße 👋"_s};
}

void TestPatch::parsePatch()
{
    QFETCH(QString, patch);
    QFETCH(QStringList, expected);
    QCOMPARE(render(kelvadon::parsePatch(patch)), expected);
}

// The parsed content must still read "kept" after the caller's string has been overwritten. An
// absent optional patch parses to no lines.
void TestPatch::linesOutliveTheCallersString()
{
    PatchLines lines;
    {
        QString patch = u"@@ -1 +1 @@\n+kept"_s;
        lines = kelvadon::parsePatch(patch);
        patch.fill(u'x'); // the caller reuses its buffer
    }
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1].content.toString(), u"kept"_s);
    QVERIFY(kelvadon::parsePatch(std::optional<QString>()).isEmpty());
}

void TestPatch::fullContextMarksAddedLines()
{
    const QSet<int> added = additionLineNumbers(std::optional<QString>(u"@@ -1,2 +1,3 @@\n a\n+b\n c"_s));
    QCOMPARE(added, QSet<int>{2});
    const QList<FullContextLine> lines = fullContextLines(u"a\nb\nc\n"_s, added);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1].lineNumber, 2);
    QCOMPARE(lines[1].content, u"b"_s);
    QVERIFY(lines[1].isAddition);
    QVERIFY(!lines[0].isAddition && !lines[2].isAddition);
    QCOMPARE(lines[3].content, QString());
    QCOMPARE(fullContextLines(u"x\r\ny"_s, {}).at(0).content, u"x\r"_s);
}

void TestPatch::screenDerivationsWithoutSelectionAreEmpty()
{
    CommitFile selected = file(u"a.c"_s);
    QVERIFY(diffLines(nullptr).isEmpty());
    QVERIFY(additionLineNumbers(&selected).isEmpty()); // no patch
    QVERIFY(fullContextLines(&selected, std::nullopt).isEmpty()); // text not fetched yet
    selected.patch = u"@@ -0,0 +1 @@\n+x"_s;
    QCOMPARE(fullContextLines(&selected, u"x"_s).at(0).isAddition, true);
}

// The names mix folders, upper and lower case, a name that is a prefix of another, and characters
// outside the basic plane to pin the sort down.
void TestPatch::fileTreeOrder()
{
    const QList<CommitFile> files{file(u"b.txt"_s), file(u"src/z.c"_s), file(u"src/a/x.c"_s), file(u"A.md"_s),
                                  file(u"src/B.c"_s), file(u"src/ab.c"_s), file(u"src/a.c"_s),
                                  file(u"src/\uFF01.c"_s), file(u"src/😀.c"_s)};
    // The folder src comes first, then A.md before b.txt because upper case sorts first.
    const QList<FileTreeNode> roots = buildFileTree(files);
    QCOMPARE(names(roots), (QStringList{u"src/"_s, u"A.md"_s, u"b.txt"_s}));
    // Folders first; then by UTF-16 code unit: upper before lower case, a
    // prefix before its extensions, a surrogate pair (0xD83D) before 0xFF01.
    QCOMPARE(names(roots[0].children),
             (QStringList{u"a/"_s, u"B.c"_s, u"a.c"_s, u"ab.c"_s, u"z.c"_s, u"😀.c"_s, u"\uFF01.c"_s}));
    // The leaf for src/a/x.c has only the last path segment as its name and points back to its
    // CommitFile; folders carry no file.
    const FileTreeNode &x = roots[0].children[0].children.at(0);
    QCOMPARE(x.name, u"x.c"_s);
    QVERIFY(!x.isFolder && x.children.isEmpty());
    QCOMPARE(x.file->filename, u"src/a/x.c"_s);
    QVERIFY(!roots[0].file);
}

// The file "a" and the folder "a" (from a/b) are separate nodes, with the folder first; c/d/e and
// c/f share the single folder c.
void TestPatch::fileTreeKeepsFileAndFolderOfOneName()
{
    const QList<FileTreeNode> roots = buildFileTree({file(u"a"_s), file(u"a/b"_s), file(u"c/d/e"_s), file(u"c/f"_s)});
    QCOMPARE(names(roots), (QStringList{u"a/"_s, u"c/"_s, u"a"_s}));
    QCOMPARE(names(roots[1].children), (QStringList{u"d/"_s, u"f"_s}));
    QCOMPARE(names(roots[1].children[0].children), QStringList{u"e"_s});
}

void TestPatch::splitDiff_data()
{
    QTest::addColumn<QString>("diff");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("patches");

    // The path comes from the b/ side. Metadata lines before the first hunk are dropped, and the
    // trailing line break is not kept.
    QTest::newRow("rename goes under the new path")
        << u"diff --git a/old.c b/new.c\nsimilarity index 90%\nrename from old.c\nrename to new.c\n"
           "index 1..2 100644\n--- a/old.c\n+++ b/new.c\n@@ -1 +1 @@\n-a\n+b\n"_s
        << QStringList{u"new.c"_s} << QStringList{u"@@ -1 +1 @@\n-a\n+b"_s};
    QTest::newRow("new file drops its header lines")
        << u"diff --git a/n.txt b/n.txt\nnew file mode 100644\nindex 0000000..e69de29\n--- /dev/null\n"
           "+++ b/n.txt\n@@ -0,0 +1 @@\n+hi"_s
        << QStringList{u"n.txt"_s} << QStringList{u"@@ -0,0 +1 @@\n+hi"_s};
    // A binary notice has no hunk but is still kept as that file's patch.
    QTest::newRow("binary notice is kept")
        << u"diff --git a/logo.png b/logo.png\nnew file mode 100644\nindex 0..1\n"
           "Binary files /dev/null and b/logo.png differ\n"_s
        << QStringList{u"logo.png"_s} << QStringList{u"Binary files /dev/null and b/logo.png differ"_s};
    // Text before the first "diff --git" is discarded, an empty line inside a hunk survives, and
    // paths keep their order of appearance rather than being sorted.
    QTest::newRow("several files, empty lines kept inside, order of appearance")
        << u"junk before any header\ndiff --git a/z.c b/z.c\n@@ -1,3 +1,3 @@\n a\n\n-b\n+c\n"
           "diff --git a/a.c b/a.c\n--- a/a.c\n+++ b/a.c\n@@ -1 +0,0 @@\n-gone\n"_s
        << QStringList{u"z.c"_s, u"a.c"_s} << QStringList{u"@@ -1,3 +1,3 @@\n a\n\n-b\n+c"_s, u"@@ -1 +0,0 @@\n-gone"_s};
    // A path seen twice is listed once, and its later block wins.
    QTest::newRow("later block replaces an earlier one")
        << u"diff --git a/x b/x\n@@ -1 +1 @@\n+first\ndiff --git a/x b/x\n@@ -1 +1 @@\n+second"_s
        << QStringList{u"x"_s} << QStringList{u"@@ -1 +1 @@\n+second"_s};
    // The malformed header still begins a new block, filed under the current path x, so "+2"
    // replaces "+1".
    QTest::newRow("unmatched header keeps the current path")
        << u"diff --git a/x b/x\n+1\ndiff --git weird\n+2"_s << QStringList{u"x"_s} << QStringList{u"+2"_s};
    QTest::newRow("non-ASCII paths") << u"diff --git a/docs/größe/Ü.md b/docs/größe/Ü.md\n@@ -0,0 +1 @@\n+ß"_s
                                     << QStringList{u"docs/größe/Ü.md"_s} << QStringList{u"@@ -0,0 +1 @@\n+ß"_s};
}

void TestPatch::splitDiff()
{
    QFETCH(QString, diff);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, patches);
    // Patches are looked up in the order of paths; value() gives an empty string for a path with
    // no entry, which then fails the comparison.
    const SplitDiff split = splitUnifiedDiff(diff);
    QCOMPARE(split.paths, paths);
    QStringList got;
    for (const QString &p : split.paths)
        got.append(split.patches.value(p));
    QCOMPARE(got, patches);
    // The binary notice is a patch that parses to no lines.
    if (QTest::currentDataTag() == QByteArray("binary notice is kept"))
        QVERIFY(kelvadon::parsePatch(got.at(0)).isEmpty());
}

QTEST_GUILESS_MAIN(TestPatch)
#include "tst_patch.moc"
