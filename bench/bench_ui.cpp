// The window's Convert run against quorrel-convert over the same 2,000 small traces, side by
// side. The window runs on the offscreen platform, shown, with the selection given to its host
// as a drop gives it; the run works on its own thread while the window's event loop takes its
// log into the control once a frame, as on a desktop. Each figure is the wall-clock time of one
// whole run, from the start to the summary in the control, over the CSVs of the run before; the
// two programs run in turn, 7 times each, and the window may take at most 1.5 times what the
// command line takes (the median of the 7 ratios), process start included.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "bench/ChildProcess.h"
#include "bench/WindowBenchmarks.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"
#include "ui/CConverterDialog.h"

namespace quorrel {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;
constexpr double kMostRatio = 1.5;
constexpr int kPoints = 16;

struct Corpus {
    TempDir root;
    std::vector<std::string> paths;  // in byte order of their names, as the command line takes them
};

const Corpus& TheCorpus() {
    static Corpus corpus;
    if (corpus.paths.empty()) {
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "run%04d.lpt", i);
            TraceBuilder()
                .Block({.points = TraceBuilder::Curve(kPoints, 10.0, 1.0e7, -80.0 - (i % 7))})
                .Write(corpus.root / name);
            corpus.paths.push_back(corpus.root / name);
        }
        // Both contenders then write over the CSVs of the run before.
        ChildProcess::Run({QUORREL_CONVERT_PROGRAM, corpus.root.Path().string()});
    }
    return corpus;
}

// The pairs of runs' times, in seconds, for the comparison at the end.
struct Pair {
    double window;
    double commandLine;
};
std::vector<Pair> pairs;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Each iteration runs the window and then quorrel-convert, one right after the other, so that a
// change in the machine's load weighs on both alike; the iteration's time is the window's.
void BM_WindowThenCommandLine(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    const std::string folder = corpus.root.Path().string();
    CConverterDialog dialog;
    dialog.show();
    QApplication::processEvents();
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&dialog, &CConverterDialog::RunEnded, &loop, &QEventLoop::quit);
        auto start = Clock::now();
        dialog.ConvertFiles(corpus.paths);
        loop.exec();
        const double window = std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        if (!ChildProcess::Run({QUORREL_CONVERT_PROGRAM, folder})) {
            state.SkipWithError("quorrel-convert failed");
            return;
        }
        const double commandLine = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(window);
        pairs.push_back({window, commandLine});
    }
    std::vector<double> commandLines;
    for (const Pair& pair : pairs) commandLines.push_back(pair.commandLine);
    state.counters["quorrel-convert ms"] = Median(commandLines) * 1000.0;
    state.counters["window files/s"] =
        benchmark::Counter(static_cast<double>(kFiles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowThenCommandLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    if (!RunWindowBenchmarks(argc, argv)) return 1;

    if (pairs.empty()) return 0;  // filtered out
    std::vector<double> windows, commandLines, ratios;
    for (const Pair& pair : pairs) {
        windows.push_back(pair.window);
        commandLines.push_back(pair.commandLine);
        ratios.push_back(pair.window / pair.commandLine);
    }
    const double ratio = Median(ratios);
    std::printf(
        "%d traces, median of %zu pairs of runs: window %.0f ms, quorrel-convert %.0f ms, "
        "window/quorrel-convert %.2f (at most %.2f)\n",
        kFiles, pairs.size(), Median(windows) * 1000.0, Median(commandLines) * 1000.0, ratio,
        kMostRatio);
    return ratio <= kMostRatio ? 0 : 1;
}
