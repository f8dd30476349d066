// The viewer on the offscreen platform, shown at 1200 x 760: opening 10 traces of 32,000
// points and drawing them the first time, a redraw after a resize, a crosshair move with the
// frame that shows it. Each figure is the wall-clock time up to the end of the repaint.
// Aims: under 300 ms, 50 ms and 16 ms. Then 200 traces opened at once in a folder of 20,000
// entries, typed as on disk and each in another case: the latter within 2 times the former.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/WindowBenchmarks.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"
#include "viewer/TraceChartView.h"
#include "viewer/ViewerWindow.h"

namespace quorrel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTraces = 10;
constexpr int kPoints = 32000;
const QSize kSize(1200, 760);

struct Corpus {
    TempDir root;
    QStringList paths;
};

const Corpus& TheCorpus() {
    static Corpus corpus;
    if (corpus.paths.isEmpty()) {
        for (int i = 0; i < kTraces; ++i) {
            const std::string name = "sweep" + std::to_string(i) + ".lpt";
            TraceBuilder()
                .Block({.points = TraceBuilder::Curve(kPoints, 1.0 + i, 1.0e7 + 1e5 * i,
                                                      -70.0 - 2 * i, -165.0 + i)})
                .Write(corpus.root / name);
            corpus.paths.push_back(QString::fromStdString(corpus.root / name));
        }
    }
    return corpus;
}

// The means, for the summary at the end.
struct Mean {
    double sum = 0;
    int count = 0;
    void Add(double seconds) {
        sum += seconds;
        ++count;
    }
    double Ms() const { return count > 0 ? 1000.0 * sum / count : 0; }
};
Mean openMean, resizeMean, crosshairMean;

// Repaints the chart, and takes the time since `start` as the iteration's and into `mean`.
void Repaint(ViewerWindow& window, benchmark::State& state, Clock::time_point start, Mean& mean) {
    window.Chart()->viewport()->repaint();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    mean.Add(seconds);
}

void Show(ViewerWindow& window) {
    window.SetMessagesShown(false);
    window.resize(kSize);
    window.show();
    QApplication::processEvents();
}

void BM_OpenTenTracesAndDraw(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        ViewerWindow window;
        Show(window);
        const auto start = Clock::now();
        if (!window.OpenFiles(corpus.paths)) {
            state.SkipWithError("a trace failed to open");
            return;
        }
        QApplication::processEvents();
        Repaint(window, state, start, openMean);
    }
}
BENCHMARK(BM_OpenTenTracesAndDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A folder of 20,000 entries, 200 of them traces of 100 points and the rest empty files; each
// trace's path as on disk and in upper case.
struct BigFolder {
    TempDir root;
    QStringList right, otherCase;
};

const BigFolder& TheBigFolder() {
    static BigFolder b;
    if (!b.right.isEmpty()) return b;
    const std::string folder = b.root / "traces";
    std::filesystem::create_directory(folder);
    const std::vector<unsigned char> bytes =
        TraceBuilder().Block({.points = TraceBuilder::Curve(100)}).Bytes();
    for (int i = 0; i < 20000; ++i) {
        char name[32];
        if (i < 200) {
            std::snprintf(name, sizeof name, "run%05d.lpt", i);
            WriteBytes(folder + "/" + name, bytes);
            b.right.push_back(QString::fromStdString(folder + "/" + name));
            b.otherCase.push_back(QString::fromStdString(folder + "/" + Upper(name)));
        } else {
            std::snprintf(name, sizeof name, "other%05d.dat", i);
            WriteBytes(folder + "/" + name, {});
        }
    }
    return b;
}

Mean typedRightMean, otherCaseMean;

// The argument is 1 for the traces typed in another case, 0 for typed as on disk.
void BM_OpenTracesInABigFolder(benchmark::State& state) {
    const BigFolder& b = TheBigFolder();
    const bool otherCase = state.range(0) != 0;
    for (auto _ : state) {
        ViewerWindow window;
        Show(window);
        const auto start = Clock::now();
        if (!window.OpenFiles(otherCase ? b.otherCase : b.right)) {
            state.SkipWithError("a trace failed to open");
            return;
        }
        QApplication::processEvents();
        Repaint(window, state, start, otherCase ? otherCaseMean : typedRightMean);
    }
}
BENCHMARK(BM_OpenTracesInABigFolder)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_RedrawAfterResize(benchmark::State& state) {
    ViewerWindow window;
    Show(window);
    window.OpenFiles(TheCorpus().paths);
    QApplication::processEvents();
    bool smaller = false;
    for (auto _ : state) {
        smaller = !smaller;
        const auto start = Clock::now();
        window.resize(smaller ? kSize - QSize(160, 90) : kSize);
        QApplication::processEvents();
        Repaint(window, state, start, resizeMean);
    }
}
BENCHMARK(BM_RedrawAfterResize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_CrosshairMove(benchmark::State& state) {
    ViewerWindow window;
    Show(window);
    window.OpenFiles(TheCorpus().paths);
    QApplication::processEvents();
    TraceChartView& chart = *window.Chart();
    int step = 0;
    for (auto _ : state) {
        const QPoint at = chart.ViewportPoint(100.0 * (1 + step++ % 50), -120.0);
        const auto start = Clock::now();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), chart.viewport()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart.viewport(), &move);
        Repaint(window, state, start, crosshairMean);
    }
    if (!chart.CrosshairShown()) state.SkipWithError("the crosshair did not show");
}
BENCHMARK(BM_CrosshairMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    if (!RunWindowBenchmarks(argc, argv)) return 1;

    if (openMean.count > 0) {
        std::printf(
            "%d traces of %d points, 1200 x 760, means: open and first draw %.1f ms (aim < 300), "
            "redraw after a resize %.1f ms (aim < 50), crosshair move %.2f ms (aim < 16)\n",
            kTraces, kPoints, openMean.Ms(), resizeMean.Ms(), crosshairMean.Ms());
    }
    if (typedRightMean.count > 0 && otherCaseMean.count > 0) {
        std::printf(
            "200 traces in a folder of 20,000 entries, open and first draw: typed as on disk "
            "%.1f ms, in another case %.1f ms (%.2f times; aim <= 2)\n",
            typedRightMean.Ms(), otherCaseMean.Ms(), otherCaseMean.Ms() / typedRightMean.Ms());
    }
    return 0;
}
