// The diff panel on a million lines, offscreen: time from setting the file
// to the first painted frame, one scroll step, and the memory the panel
// adds on top of its inputs. Run in a release build:
//   build/release/benchmarks/kelvadon-bench-panels
#include "diff/patch.h"
#include "theme/theme.h"
#include "widgets/diffpanel.h"
#include "widgets/difflinesview.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace kelvadon;

namespace {

// One million lines for both the diff and the full-context fixtures.
constexpr int kLines = 1'000'000;

double residentMegabytes()
{
    // Linux only: on a system without this file every memory figure comes out as 0.
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field is resident pages; with 4096-byte pages, 25,600 pages give 100 MB.
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// About 45 characters a line, hunks of context, deletions and additions.
QString makePatch(int lines)
{
    QString patch;
    patch.reserve(qsizetype(lines) * 48);
    int written = 0;
    int hunk = 0;
    // The header line counts toward the total, so the patch has exactly `lines` lines: a million
    // lines give 47,619 full hunks of 21 lines and one final hunk that is a lone header.
    while (written < lines) {
        patch += u"@@ -%1,20 +%1,22 @@ void function_%2(int argument)\n"_s.arg(hunk * 40 + 1).arg(hunk);
        ++written;
        // The limit is checked inside the hunk too, so the last hunk can end after any of its
        // lines.
        for (int i = 0; i < 20 && written < lines; ++i, ++written) {
            if (i % 7 == 3)
                patch += u"-    int removed_value_%1 = compute(%2);\n"_s.arg(i).arg(hunk);
            else if (i % 7 == 5)
                patch += u"+    int added_value_%1 = compute(%2) + 1;\n"_s.arg(i).arg(hunk);
            else
                patch += u"     unchanged_line_%1(context, %2);\n"_s.arg(i).arg(hunk);
        }
        ++hunk;
    }
    return patch;
}

QString makeWholeFile(int lines)
{
    QString text;
    text.reserve(qsizetype(lines) * 40);
    for (int i = 0; i < lines; ++i)
        text += u"    statement_%1(value, other_value);\n"_s.arg(i);
    return text;
}

struct Fixture {
    CommitFile file;
    PatchLines diff;
    QList<FullContextLine> full;
    qsizetype textBytes = 0;
    double inputsMB = 0; // resident memory of the text and its parsed lines
};

const Fixture &diffFixture()
{
    // Built once per process on first use and shared by the first-frame and scroll benchmarks, so
    // the million-line input is generated and measured only once.
    static const Fixture f = [] {
        Fixture x;
        const double before = residentMegabytes();
        x.file.filename = u"generated/huge.lock"_s;
        x.file.status = u"modified"_s;
        x.file.patch = makePatch(kLines);
        x.diff = parsePatch(x.file.patch);
        // The patch's UTF-16 size in bytes, two per character.
        x.textBytes = x.file.patch->size() * 2;
        // The change in resident memory also includes whatever else was allocated or released
        // meanwhile, so it is an estimate.
        x.inputsMB = residentMegabytes() - before;
        return x;
    }();
    return f;
}

const Fixture &fullFixture()
{
    static const Fixture f = [] {
        Fixture x;
        const double before = residentMegabytes();
        x.file.filename = u"generated/huge.json"_s;
        x.file.status = u"modified"_s;
        // The raw text is a temporary: only its parsed lines stay in the fixture, but the memory
        // measurement is taken while the text is still alive.
        const QString text = makeWholeFile(kLines);
        x.full = fullContextLines(text, {});
        x.textBytes = text.size() * 2;
        x.inputsMB = residentMegabytes() - before;
        return x;
    }();
    return f;
}

DiffPanelInputs inputsFor(const Fixture &f, bool full)
{
    DiffPanelInputs in;
    in.file = f.file;
    in.diffLines = f.diff;
    in.fullContextLines = f.full;
    in.viewMode = full ? DiffViewMode::fullContext : DiffViewMode::diff;
    in.canShowFullContext = true;
    // A review's worth of comments spread over the file, shown as cards:
    // placing them costs one pass over the lines.
    for (int i = 0; i < 20; ++i) {
        Comment c;
        c.id = i;
        c.body = u"Is this generated block meant to be committed?"_s;
        c.author = u"reviewer"_s;
        c.path = f.file.filename;
        c.line = 1 + i * 997;
        in.comments.append(c);
    }
    in.showInlineComments = true;
    // Completes at once with true, so no comment is ever sent anywhere.
    in.onPostInlineComment = [](const DiffLine &, const QString &, bool) -> QCoro::Task<bool> { co_return true; };
    return in;
}

void firstFrame(benchmark::State &state, bool full)
{
    const Fixture &f = full ? fullFixture() : diffFixture();
    const DiffPanelInputs in = inputsFor(f, full);
    double added = 0;
    // Allocated once, outside the timed loop, so image allocation is not measured.
    QImage frame(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Creating, showing and settling the panel is left out of the timing; only setInputs and
        // the first render are measured.
        state.PauseTiming();
        auto panel = std::make_unique<DiffPanel>();
        panel->resize(1200, 800);
        panel->show();
        QApplication::processEvents();
        // Taken after the empty panel is shown, so its own baseline memory is left out of the
        // added figure.
        const double before = residentMegabytes();
        state.ResumeTiming();

        panel->setInputs(in);
        // Rendering into an image paints whether or not a window is exposed.
        panel->render(&frame);

        state.PauseTiming();
        // Overwritten each iteration, so the counter reports the last of the five runs.
        added = residentMegabytes() - before;
        panel.reset();
        // Deferred deletions run here, untimed, so they do not fall into the next measured span.
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(full ? f.full.size() : f.diff.size());
    state.counters["text_MB"] = double(f.textBytes) / (1024.0 * 1024.0);
    state.counters["inputs_MB"] = f.inputsMB;
    state.counters["panel_added_MB"] = added;
}

void scrollStep(benchmark::State &state, bool full)
{
    const Fixture &f = full ? fullFixture() : diffFixture();
    DiffPanel panel;
    panel.resize(1200, 800);
    panel.setInputs(inputsFor(f, full));
    panel.show();
    QApplication::processEvents();
    DiffLinesView *view = panel.linesView();
    // The image matches the viewport, so each render covers exactly the visible lines.
    QImage frame(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = view->verticalScrollBar();
    // Start in the middle of the file: nothing near the top is cached.
    bar->setValue(bar->maximum() / 2);
    view->viewport()->render(&frame);
    int direction = 1;
    for (auto _ : state) {
        // Reverses at either end, so every step really moves the view instead of being clamped at
        // a bound.
        if (bar->value() + bar->singleStep() > bar->maximum() || bar->value() - bar->singleStep() < 0)
            direction = -direction;
        bar->setValue(bar->value() + direction * bar->singleStep());
        view->viewport()->render(&frame);
    }
    // Keeps the rendered pixels observable so the renders cannot be dropped.
    benchmark::DoNotOptimize(frame.constBits());
}

void BM_firstFrameDiff(benchmark::State &state) { firstFrame(state, false); }
void BM_firstFrameFullContext(benchmark::State &state) { firstFrame(state, true); }
void BM_scrollStepDiff(benchmark::State &state) { scrollStep(state, false); }
void BM_scrollStepFullContext(benchmark::State &state) { scrollStep(state, true); }

BENCHMARK(BM_firstFrameDiff)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_firstFrameFullContext)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_scrollStepDiff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scrollStepFullContext)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the environment already names a platform, which lets the benchmarks run
    // with a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The theme is applied before any benchmark, so the panels paint with the light palette.
    applyTheme(app, createLightTheme());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
