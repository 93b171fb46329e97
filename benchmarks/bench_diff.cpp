// parsePatch and buildFileTree on inputs as large as the screens meet:
// a 50 MB patch and a change touching 100,000 files.
#include "diff/filetree.h"
#include "diff/patch.h"

#include <QStringList>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Hunks of context, deletions and additions with realistic line lengths
// (about 40 characters), until `bytes` UTF-16 characters are reached.
QString makePatch(qsizetype chars)
{
    QString patch;
    // The loop stops only once the target is passed, and the last hunk is appended whole, so the
    // extra room covers part of that overshoot.
    patch.reserve(chars + 200);
    int hunk = 0;
    while (patch.size() < chars) {
        const int start = hunk * 40 + 1;
        patch += u"@@ -%1,20 +%1,22 @@ void function_%2(int argument)\n"_s.arg(start).arg(hunk);
        for (int i = 0; i < 20; ++i) {
            // Of the 20 iterations, three (i = 3, 10, 17) remove a line, three (i = 5, 12, 19) add
            // two lines each, and the other 14 are context.
            if (i % 7 == 3)
                patch += u"-    int removed_value_%1 = compute(%2);\n"_s.arg(i).arg(hunk);
            else if (i % 7 == 5)
                patch += u"+    int added_value_%1 = compute(%2) + 1;\n+    // explain the change\n"_s.arg(i).arg(hunk);
            else
                patch += u"     unchanged_line_%1(context, %2);\n"_s.arg(i).arg(hunk);
        }
        ++hunk;
    }
    return patch;
}

QList<kelvadon::CommitFile> makeFiles(int count)
{
    QList<kelvadon::CommitFile> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        kelvadon::CommitFile f;
        // The moduli make many files share parent folders (at most 37 under src), so the tree
        // builder has branches to merge; the file index keeps every path distinct.
        f.filename = u"src/module_%1/part_%2/sub_%3/file_%4.cpp"_s.arg(i % 37).arg(i % 101).arg(i % 7).arg(i);
        f.status = u"modified"_s;
        files.append(std::move(f));
    }
    return files;
}

void BM_parsePatch(benchmark::State &state)
{
    // The argument is in MiB of characters: Arg(50) builds a patch of at least 52,428,800
    // characters.
    const QString patch = makePatch(state.range(0) * 1024 * 1024);
    qsizetype lines = 0;
    for (auto _ : state) {
        const kelvadon::PatchLines parsed = kelvadon::parsePatch(patch);
        // Kept from the last iteration only for the counters below; the count is the same in every
        // iteration.
        lines = parsed.size();
        // Keeps the parse result observable so the timed call cannot be dropped.
        benchmark::DoNotOptimize(parsed.lines().constData());
    }
    // Bytes as the patch arrives (UTF-8, here all ASCII).
    state.SetBytesProcessed(state.iterations() * patch.size());
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_parsePatch)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_buildFileTree(benchmark::State &state)
{
    const QList<kelvadon::CommitFile> files = makeFiles(int(state.range(0)));
    for (auto _ : state) {
        const QList<kelvadon::FileTreeNode> roots = kelvadon::buildFileTree(files);
        benchmark::DoNotOptimize(roots.constData());
    }
    state.SetItemsProcessed(state.iterations() * files.size());
}
BENCHMARK(BM_buildFileTree)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
