// kelvadon-cli as a user runs it: arguments, standard input, JSON out.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The result of one run. An exitCode of -1 with empty output means the process did not finish in
// time.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the binary whose path the KELVADON_CLI macro gives and writes input to its standard
// input. It closes that input so the CLI sees its end, then waits at most 30 seconds.
Run cli(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(KELVADON_CLI), args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Parses standard output as JSON. On failure it logs the error and the first 200 bytes and returns
// a null document, so the comparisons that follow fail.
QJsonDocument json(const Run &r)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << "not JSON:" << error.errorString() << r.out.left(200);
    return doc;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void patchParse();
    void patchParseFromFileAndCount();
    void patchSplitKeepsDiffOrder();
    void tree();
    void urls();
    void badInput_data();
    void badInput();
};

void TestCli::patchParse()
{
    // Quotes, a backslash, a tab, a control character and non-ASCII text
    // must survive the JSON encoding.
    const QByteArray patch = "@@ -3 +4,2 @@\n-say \"hi\" \\ there\n+tab\there \x01\n+Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x91\x8b\n\\ No newline";
    const Run r = cli({u"patch"_s, u"parse"_s}, patch);
    QCOMPARE(r.exitCode, 0);
    const QJsonArray lines = json(r).array();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].toObject(), (QJsonObject{{u"type"_s, u"header"_s}, {u"content"_s, u"@@ -3 +4,2 @@"_s},
                                               {u"old"_s, QJsonValue::Null}, {u"new"_s, QJsonValue::Null},
                                               {u"position"_s, 1}}));
    QCOMPARE(lines[1].toObject(), (QJsonObject{{u"type"_s, u"deletion"_s}, {u"content"_s, u"say \"hi\" \\ there"_s},
                                               {u"old"_s, 3}, {u"new"_s, QJsonValue::Null}, {u"position"_s, 2}}));
    QCOMPARE(lines[2].toObject().value("content"_L1).toString(), u"tab\there \x01"_s);
    QCOMPARE(lines[3].toObject().value("content"_L1).toString(), u"Grüße 👋"_s);
    QCOMPARE(lines[3].toObject().value("new"_L1).toInt(), 5);

    // Empty input gives an empty array, not an error.
    const Run empty = cli({u"patch"_s, u"parse"_s}, {});
    QCOMPARE(empty.exitCode, 0);
    QVERIFY(json(empty).isArray() && json(empty).array().isEmpty());
}

void TestCli::patchParseFromFileAndCount()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(u"p.diff"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("@@ -1,2 +1,2 @@\n a\n-b\n+c\n@@@ x\n");
    f.close();
    // The diff is read from a file named as an argument instead of standard input. --count
    // replaces the list of lines with totals per line type.
    const Run r = cli({u"patch"_s, u"parse"_s, u"--count"_s, f.fileName()});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(json(r).object(), (QJsonObject{{u"lines"_s, 6}, {u"headers"_s, 2}, {u"additions"_s, 1},
                                            {u"deletions"_s, 1}, {u"context"_s, 2}}));
}

void TestCli::patchSplitKeepsDiffOrder()
{
    // Two file sections; the second is a rename, so its key is the new name "alpha.c". Each value
    // keeps only the hunk text from the first "@@" on, without the trailing newline.
    const QByteArray diff = "diff --git a/zeta.c b/zeta.c\nindex 1..2\n--- a/zeta.c\n+++ b/zeta.c\n@@ -1 +1 @@\n-a\n+b\n"
                            "diff --git a/old.c b/alpha.c\nrename from old.c\nrename to alpha.c\n@@ -1 +1 @@\n+x\n";
    const Run r = cli({u"patch"_s, u"split"_s}, diff);
    QCOMPARE(r.exitCode, 0);
    // Key order is part of the contract; QJsonObject would sort it away.
    QVERIFY(r.out.indexOf("\"zeta.c\"") < r.out.indexOf("\"alpha.c\""));
    QCOMPARE(json(r).object(), (QJsonObject{{u"zeta.c"_s, u"@@ -1 +1 @@\n-a\n+b"_s}, {u"alpha.c"_s, u"@@ -1 +1 @@\n+x"_s}}));
}

void TestCli::tree()
{
    // The input mixes plain path strings with objects that have a filename. Folders come before
    // files at each level, and "A.md" comes before "b.txt".
    const Run r = cli({u"tree"_s}, R"(["b.txt", {"filename": "src/z.c", "status": "added"}, "src/a/x.c", "A.md"])");
    QCOMPARE(r.exitCode, 0);
    const QJsonArray roots = json(r).array();
    QCOMPARE(roots.size(), 3);
    const QJsonObject src = roots[0].toObject();
    QCOMPARE(src.value("name"_L1).toString(), u"src"_s);
    QVERIFY(src.value("folder"_L1).toBool());
    QVERIFY(!src.contains("path"_L1));
    // Folder entries have no "path", while file entries have their full path and an empty children
    // array.
    const QJsonArray children = src.value("children"_L1).toArray();
    QCOMPARE(children[0].toObject().value("name"_L1).toString(), u"a"_s);
    QCOMPARE(children[1].toObject(), (QJsonObject{{u"name"_s, u"z.c"_s}, {u"folder"_s, false}, {u"path"_s, u"src/z.c"_s},
                                                  {u"children"_s, QJsonArray()}}));
    QCOMPARE(roots[1].toObject().value("name"_L1).toString(), u"A.md"_s);
}

void TestCli::urls()
{
    // sanitize forces https, lowercases the host and drops the user, the port and ".git", but
    // keeps the case of the path.
    const Run s = cli({u"url"_s, u"sanitize"_s, u"http://user@GitHub.com:8080/Octo/Repo.git"_s});
    QCOMPARE(s.exitCode, 0);
    QCOMPARE(s.out.trimmed(), QByteArray("\"https://github.com/Octo/Repo\""));
    // normalize also trims spaces and the trailing slash, and lowercases the whole URL, path
    // included.
    const Run n = cli({u"url"_s, u"normalize"_s, u" HTTPS://GitHub.com/Octo/Repo.git/ "_s});
    QCOMPARE(n.out.trimmed(), QByteArray("\"https://github.com/octo/repo\""));
}

void TestCli::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("invalid UTF-8") << QStringList{u"patch"_s, u"parse"_s} << QByteArray("+caf\xe9") << QByteArray("UTF-8");
    QTest::newRow("missing file") << QStringList{u"patch"_s, u"split"_s, u"/nonexistent/x.diff"_s} << QByteArray()
                                  << QByteArray("cannot read");
    QTest::newRow("tree of broken JSON") << QStringList{u"tree"_s} << QByteArray("[\"a\", ") << QByteArray("not valid JSON");
    QTest::newRow("tree of an object") << QStringList{u"tree"_s} << QByteArray("{}") << QByteArray("JSON array");
    // "element 1" is the zero-based index of the array element that lacks a filename.
    QTest::newRow("tree element without filename") << QStringList{u"tree"_s} << QByteArray("[\"a\", {\"status\": 1}]")
                                                   << QByteArray("element 1");
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << QByteArray() << QByteArray("usage");
}

void TestCli::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);
    const Run r = cli(args, input);
    // For every row, the command exits with code 2, writes a message with the given text to
    // standard error and prints nothing on standard output.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), r.err.constData());
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
