// The window's Convert run against quorrel-convert over the same 2,000 small traces, side by
// side. The window runs on the offscreen platform, shown, with the selection given to its host
// as a drop gives it, so every step updates and repaints the log as on a desktop. The figure is
// the wall-clock time of one whole run, over the CSVs of the run before, the mean of 5 runs; the
// window may take at most twice what the command line takes, process start included.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "CConverterDialog.h"
#include "ChildProcess.h"
#include "TempDir.h"
#include "TraceBuilder.h"
#include "WindowBenchmarks.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;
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

// Sums of the runs' times, for the comparison at the end.
double windowSeconds = 0, commandLineSeconds = 0;
int windowRuns = 0, commandLineRuns = 0;

void BM_WindowRun(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    CConverterDialog dialog;
    dialog.show();
    QApplication::processEvents();
    for (auto _ : state) {
        const auto start = Clock::now();
        dialog.ConvertFiles(corpus.paths);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        windowSeconds += seconds;
        ++windowRuns;
    }
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(kFiles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CommandLineRun(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    const std::string folder = corpus.root.Path().string();
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!ChildProcess::Run({QUORREL_CONVERT_PROGRAM, folder})) {
            state.SkipWithError("quorrel-convert failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        commandLineSeconds += seconds;
        ++commandLineRuns;
    }
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(kFiles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommandLineRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!RunWindowBenchmarks(argc, argv)) return 1;

    if (windowRuns == 0 || commandLineRuns == 0) return 0;  // one side filtered out
    const double window = windowSeconds / windowRuns;
    const double commandLine = commandLineSeconds / commandLineRuns;
    const double ratio = window / commandLine;
    std::printf(
        "%d traces, mean of the runs: window %.0f ms, quorrel-convert %.0f ms, "
        "window/quorrel-convert %.2f (at most 2.00)\n",
        kFiles, window * 1000.0, commandLine * 1000.0, ratio);
    return ratio <= 2.0 ? 0 : 1;
}
