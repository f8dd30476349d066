// The figures of 100 traces of 32,000 points against converting them. quorrel-figures and
// quorrel-convert run side by side on the same folder (wall-clock time of the whole process, start
// to exit), and quorrel-figures again listing the spurs and judging a mask, which may take at most
// 1.5 times what the figures alone take; then the same work in one process, LoadTrace + the figures
// against LoadTrace + SaveCsv, and the figures alone on traces in memory. Last, the memory
// quorrel-figures holds at its peak over a folder of 20,000 small traces, as a table and as JSON:
// the JSON report may take at most 2 times what the table takes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/LimitMask.h"
#include "analysis/SpurFinder.h"
#include "analysis/TraceFigures.h"
#include "bench/ChildProcess.h"
#include "bench/WallTimes.h"
#include "core/CTraceData.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100;
constexpr int kPoints = 32000;
constexpr double kMostSpursRatio = 1.5;  // quorrel-figures --spurs --mask against without
constexpr int kSpursRounds = 21;

// A limit mask of five points over the traces' range, which every one of them passes.
constexpr std::string_view kMask = "10,-70\n1k,-90\n100k,-130\n1M,-150\n10M,-150\n";

// The folder of traces, their points, and an empty folder for the CSVs. Each trace is a little
// different, as a day of measurements would be,
struct Corpus {
    Corpus() {
        fs::create_directory(traces);
        fs::create_directory(out);
        for (int i = 0; i < kFiles; ++i) {
            struct TraceBuilder::Block block;
            block.points =
                TraceBuilder::Curve(kPoints, 10.0, 1.0e7, -80.0 - (i % 7), -160.0 + (i % 5));
            // and as noisy as a measured one, within +-1 dB from point to point.
            for (std::size_t k = 0; k < block.points.size(); ++k) {
                block.points[k].yMilliDbHz += static_cast<std::int32_t>((k * 7919) % 2001) - 1000;
            }
            char name[32];
            std::snprintf(name, sizeof name, "/run%04d.lpt", i);
            files.push_back(traces + name);
            TraceBuilder().Block(block).Write(files.back());
            points.push_back(block.points);
        }
        WriteBytes(mask, std::vector<unsigned char>(kMask.begin(), kMask.end()));
    }

    TempDir root;
    std::string traces = root / "traces";
    std::string out = root / "out";
    std::string mask = root / "mask.txt";
    std::vector<std::string> files;
    std::vector<std::vector<TracePoint>> points;
};

const Corpus& TheCorpus() {
    static const Corpus c;
    return c;
}

// Two bands and a carrier, as an engineer would ask for them.
FigureRequest Request() {
    FigureRequest request;
    request.bands = {{10, 1e7}, {1e3, 1e6}};
    request.carrierHz = 1e8;
    return request;
}

void EmptyOut(const Corpus& c) {
    fs::remove_all(c.out);
    fs::create_directory(c.out);
}

void RunEach(benchmark::State& state, const std::vector<std::string>& command, const Corpus& c) {
    for (auto _ : state) {
        state.PauseTiming();
        EmptyOut(c);
        state.ResumeTiming();
        if (!ChildProcess::Run(command)) {
            state.SkipWithError(("failed: " + command[0]).c_str());
            return;
        }
    }
    state.counters["per_file"] = benchmark::Counter(
        kFiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// quorrel-figures over the corpus with two bands, and with each trace's spurs listed and its
// verdict against the mask where `spursAndMask` says so.
std::vector<std::string> FiguresCommand(const Corpus& c, bool spursAndMask) {
    std::vector<std::string> command = {QUORREL_FIGURES_PROGRAM,
                                        "--format",
                                        "csv",
                                        "--carrier",
                                        "100M",
                                        "--band",
                                        "10:10M",
                                        "--band",
                                        "1k:1M"};
    if (spursAndMask) command.insert(command.end(), {"--spurs", "--mask", c.mask});
    command.push_back(c.traces);
    return command;
}

void BM_QuorrelFigures(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    RunEach(state, FiguresCommand(c, false), c);
}

// The same with each trace's spurs listed and its verdict against the mask.
void BM_QuorrelFiguresSpursMask(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    RunEach(state, FiguresCommand(c, true), c);
}

// What spurs and a mask add to quorrel-figures' time, measured in rounds that run both commands
// one after the other, in an order that turns from round to round, so that a change in the
// machine's load weighs on both alike: the median of the rounds' ratios of wall-clock time, with
// the lowest and highest, and of processor time; nothing when a command failed.
struct AddedRatio {
    double median = 0, lowest = 0, highest = 0;
    double cpuMedian = 0;
};
std::optional<AddedRatio> SpursAndMaskAdded(int rounds) {
    const Corpus& c = TheCorpus();
    const std::vector<std::string> plain = FiguresCommand(c, false);
    const std::vector<std::string> spurs = FiguresCommand(c, true);
    struct Cost {
        double seconds, cpu;
    };
    const auto cost = [](const std::vector<std::string>& command) -> std::optional<Cost> {
        const double cpu = ChildProcess::ChildrenCpu();
        const auto start = std::chrono::steady_clock::now();
        if (!ChildProcess::Run(command)) return std::nullopt;
        return Cost{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    ChildProcess::ChildrenCpu() - cpu};
    };
    std::vector<double> ratios, cpuRatios;
    for (int round = 0; round < rounds; ++round) {
        std::optional<Cost> without, with;
        if (round % 2 == 0) {
            without = cost(plain);
            with = cost(spurs);
        } else {
            with = cost(spurs);
            without = cost(plain);
        }
        if (!without || !with) return std::nullopt;
        ratios.push_back(with->seconds / without->seconds);
        if (without->cpu > 0) cpuRatios.push_back(with->cpu / without->cpu);
    }
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    return AddedRatio{Median(ratios), *lowest, *highest, cpuRatios.empty() ? 0 : Median(cpuRatios)};
}

void BM_QuorrelConvert(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    RunEach(state, {QUORREL_CONVERT_PROGRAM, "--output-dir", c.out, c.traces}, c);
}

void BM_LoadAndFigures(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    const FigureRequest request = Request();
    for (auto _ : state) {
        for (const std::string& file : c.files) {
            CTraceData trace;
            std::vector<char> path(file.begin(), file.end());
            path.push_back('\0');
            if (!trace.LoadTrace(path.data())) {
                state.SkipWithError("a trace did not load");
                return;
            }
            benchmark::DoNotOptimize(TraceFigures::Compute(trace.points, request));
        }
    }
}

void BM_LoadAndSaveCsv(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        state.PauseTiming();
        EmptyOut(c);
        state.ResumeTiming();
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            CTraceData trace;
            std::vector<char> path(c.files[i].begin(), c.files[i].end());
            path.push_back('\0');
            const std::string csv = c.out + "/" + std::to_string(i) + ".csv";
            if (!trace.LoadTrace(path.data()) || !trace.SaveCsv(csv.c_str())) {
                state.SkipWithError("a trace did not convert");
                return;
            }
        }
    }
}

void BM_FiguresInMemory(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    const FigureRequest request = Request();
    for (auto _ : state) {
        for (const auto& points : c.points) {
            benchmark::DoNotOptimize(TraceFigures::Compute(points, request));
        }
    }
}

// What spurs and a mask add to the figures: each trace's spurs (mended, and the figures taken
// again from the mended trace) and its verdict against a mask of five points.
void BM_SpursAndMaskInMemory(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    const FigureRequest request = Request();
    std::string error;
    const std::optional<LimitMask> mask = LimitMask::Parse(kMask, error);
    for (auto _ : state) {
        for (const auto& points : c.points) {
            const std::vector<Spur> spurs =
                SpurFinder::Find(points, SpurFinder::kDefaultThresholdDb);
            benchmark::DoNotOptimize(mask->Judge(points));
            if (!spurs.empty()) {
                benchmark::DoNotOptimize(
                    TraceFigures::Compute(SpurFinder::Mend(points, spurs), request));
            }
        }
    }
}

// 20,000 traces of 16 points in one folder, for the memory of a report over many traces.
constexpr int kManyFiles = 20000;
constexpr double kMostMemoryRatio = 2.0;

const std::string& ManyTraces() {
    static const TempDir root;
    static const std::string folder = [] {
        const std::string traces = root / "many";
        fs::create_directory(traces);
        for (int i = 0; i < kManyFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/t%05d.lpt", i);
            TraceBuilder()
                .Block({.points = TraceBuilder::Curve(16, 10.0, 1.0e7, -80.0 - (i % 7))})
                .Write(traces + name);
        }
        return traces;
    }();
    return folder;
}

// The most memory quorrel-figures held at once over the 20,000 traces, KiB, by format.
std::map<std::string, long> peakKilobytes;

void BM_QuorrelFiguresMemory(benchmark::State& state, const std::string& format) {
    const std::string& folder = ManyTraces();
    long peak = 0;
    for (auto _ : state) {
        long kilobytes = 0;
        if (!ChildProcess::Run(
                {QUORREL_FIGURES_PROGRAM, "--format", format, "--carrier", "100M", folder},
                kilobytes)) {
            state.SkipWithError(("failed: quorrel-figures --format " + format).c_str());
            return;
        }
        peak = std::max(peak, kilobytes);
    }
    peakKilobytes[format] = peak;
    state.counters["peak_kib"] = static_cast<double>(peak);
}

BENCHMARK(BM_QuorrelFigures)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_QuorrelFiguresSpursMask)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_QuorrelConvert)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadAndFigures)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadAndSaveCsv)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FiguresInMemory)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SpursAndMaskInMemory)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_QuorrelFiguresMemory, table, std::string("table"))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_QuorrelFiguresMemory, json, std::string("json"))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    WallTimes times;
    if (!times.RunSpecified(argc, argv)) return 1;

    auto ms = [&times](const char* name) { return times.Seconds(name) * 1e3; };
    const double figures = ms("BM_QuorrelFigures");
    const double convert = ms("BM_QuorrelConvert");
    const double loadFigures = ms("BM_LoadAndFigures");
    const double loadSave = ms("BM_LoadAndSaveCsv");
    std::printf("\n100 traces of 32,000 points, two bands each:\n");
    if (figures > 0 && convert > 0) {
        std::printf("  quorrel-figures %.0f ms, quorrel-convert %.0f ms (figures cost %.0f%%)\n",
                    figures, convert, 100 * figures / convert);
    }
    if (loadFigures > 0 && loadSave > 0) {
        std::printf(
            "  in one process: LoadTrace + figures %.0f ms, LoadTrace + SaveCsv %.0f ms (%.0f%%);"
            " the figures alone %.1f ms\n",
            loadFigures, loadSave, 100 * loadFigures / loadSave, ms("BM_FiguresInMemory"));
    }
    const double figuresSpurs = ms("BM_QuorrelFiguresSpursMask");
    bool spursWithin = true;
    if (figures > 0 && figuresSpurs > 0) {
        std::printf("  quorrel-figures --spurs --mask %.0f ms against %.0f ms\n", figuresSpurs,
                    figures);
        if (const std::optional<AddedRatio> added = SpursAndMaskAdded(kSpursRounds)) {
            spursWithin = added->median <= kMostSpursRatio;
            std::printf(
                "  spurs and a mask add %.0f%% (%.0f%% to %.0f%% in %d rounds; at most %.0f%%),"
                " %.0f%% of processor time\n",
                100 * (added->median - 1), 100 * (added->lowest - 1), 100 * (added->highest - 1),
                kSpursRounds, 100 * (kMostSpursRatio - 1), 100 * (added->cpuMedian - 1));
        } else {
            std::printf("  quorrel-figures failed in the rounds with and without spurs\n");
            spursWithin = false;
        }
    }
    const double spursMask = ms("BM_SpursAndMaskInMemory");
    if (spursMask > 0 && loadFigures > 0) {
        std::printf("  spurs and a mask in memory %.1f ms, %.0f%% of LoadTrace + figures\n",
                    spursMask, 100 * spursMask / loadFigures);
    }
    const long table = peakKilobytes["table"];
    const long json = peakKilobytes["json"];
    if (table <= 0 || json <= 0) return spursWithin ? 0 : 1;  // filtered out
    const double ratio = static_cast<double>(json) / static_cast<double>(table);
    std::printf(
        "20,000 traces of 16 points, peak memory of quorrel-figures: table %.1f MiB, json %.1f "
        "MiB (json/table %.2f, at most %.2f)\n",
        table / 1024.0, json / 1024.0, ratio, kMostMemoryRatio);
    return ratio <= kMostMemoryRatio && spursWithin ? 0 : 1;
}
