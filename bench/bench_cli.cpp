// Bulk conversion from a terminal. quorrel-convert converts a folder of 100 traces of 32,000
// points, side by side with a plain fread + fprintf converter and with cp of the same CSV bytes;
// then folders of 100 and of 2,000 smaller traces show what one file costs as the folder grows,
// and a folder of 5,000 named in another case costs what it costs named as on disk, as do 200
// traces each typed in another case in a folder of 20,000 entries.
// Every figure is the wall-clock time of the whole process, start to exit.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/ChildProcess.h"
#include "bench/WallTimes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

namespace fs = std::filesystem;

// A folder of `files` traces of `points` points each, their CSVs as quorrel-convert writes them,
// and an empty folder for each contender's output.
struct Corpus {
    TempDir root;
    std::string traces, csv, quorrelOut, referenceOut, copyOut;
    std::vector<std::string> csvFiles;
    std::int64_t csvBytes = 0;
    bool ready = false;
};

const Corpus& CorpusFor(int files, int points) {
    static std::map<std::pair<int, int>, std::unique_ptr<Corpus>> made;
    std::unique_ptr<Corpus>& slot = made[{files, points}];
    if (slot) return *slot;
    slot = std::make_unique<Corpus>();
    Corpus& c = *slot;
    c.traces = c.root / "traces";
    c.csv = c.root / "csv";
    c.quorrelOut = c.root / "out-quorrel";
    c.referenceOut = c.root / "out-reference";
    c.copyOut = c.root / "out-cp";
    for (const std::string& folder : {c.traces, c.csv, c.quorrelOut, c.referenceOut, c.copyOut}) {
        fs::create_directory(folder);
    }
    for (int i = 0; i < files; ++i) {
        // Each trace a little different, as a day of measurements would be.
        struct TraceBuilder::Block block;
        block.points = TraceBuilder::Curve(points, 10.0, 1.0e7, -80.0 - (i % 7), -160.0 + (i % 5));
        char name[32];
        std::snprintf(name, sizeof name, "/run%04d.lpt", i);
        TraceBuilder().Block(block).Write(c.traces + name);
    }
    if (!ChildProcess::Run({QUORREL_CONVERT_PROGRAM, "--output-dir", c.csv, c.traces})) return c;
    for (const auto& entry : fs::directory_iterator(c.csv)) {
        c.csvFiles.push_back(entry.path().string());
        c.csvBytes += static_cast<std::int64_t>(entry.file_size());
    }
    c.ready = static_cast<int>(c.csvFiles.size()) == files;
    // The yardstick must write the very same bytes.
    if (c.ready && ChildProcess::Run({REFERENCE_CONVERTER_PROGRAM, c.traces, c.referenceOut})) {
        const fs::path name = fs::path(c.csvFiles.front()).filename();
        if (ReadFile(c.csvFiles.front()) != ReadFile((fs::path(c.referenceOut) / name).string())) {
            std::fprintf(stderr, "reference_converter writes other bytes than quorrel-convert\n");
            c.ready = false;
        }
    }
    return c;
}

// Times `command`, which writes into `out`; before each run (not timed) `out` is emptied, or,
// with `overwrite`, left with the CSVs of the run before. With `settle`, the files written so far
// also go to disk before each run, so that two commands compared meet the same writeback.
void Measure(benchmark::State& state, const Corpus& c, const std::vector<std::string>& command,
             const std::string& out, bool overwrite = false, bool settle = false) {
    if (!c.ready) {
        state.SkipWithError("cannot prepare the traces");
        return;
    }
    for (auto _ : state) {
        if (!overwrite || settle) {
            state.PauseTiming();
            if (!overwrite) {
                fs::remove_all(out);
                fs::create_directory(out);
            }
            if (settle) sync();
            state.ResumeTiming();
        }
        if (!ChildProcess::Run(command)) {
            state.SkipWithError(("failed: " + command[0]).c_str());
            return;
        }
    }
    const double files = static_cast<double>(state.range(0));
    state.SetBytesProcessed(state.iterations() * c.csvBytes);
    state.counters["per_file"] = benchmark::Counter(
        files, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

int Files(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}
int Points(const benchmark::State& state) {
    return static_cast<int>(state.range(1));
}

std::vector<std::string> QuorrelCommand(const Corpus& c) {
    return {QUORREL_CONVERT_PROGRAM, "--output-dir", c.quorrelOut, c.traces};
}

std::vector<std::string> CopyCommand(const Corpus& c) {
    std::vector<std::string> command = {"cp"};
    command.insert(command.end(), c.csvFiles.begin(), c.csvFiles.end());
    command.push_back(c.copyOut);
    return command;
}

void BM_QuorrelConvert(benchmark::State& state) {
    const Corpus& c = CorpusFor(Files(state), Points(state));
    Measure(state, c, QuorrelCommand(c), c.quorrelOut);
}

void BM_FprintfConverter(benchmark::State& state) {
    const Corpus& c = CorpusFor(Files(state), Points(state));
    Measure(state, c, {REFERENCE_CONVERTER_PROGRAM, c.traces, c.referenceOut}, c.referenceOut);
}

void BM_CopyCsv(benchmark::State& state) {
    const Corpus& c = CorpusFor(Files(state), Points(state));
    Measure(state, c, CopyCommand(c), c.copyOut);
}

// The same again over the CSVs of the previous run, as when a folder is converted anew.
void BM_QuorrelConvertOverExisting(benchmark::State& state) {
    const Corpus& c = CorpusFor(Files(state), Points(state));
    Measure(state, c, QuorrelCommand(c), c.quorrelOut, true);
}

void BM_FprintfConverterOverExisting(benchmark::State& state) {
    const Corpus& c = CorpusFor(Files(state), Points(state));
    Measure(state, c, {REFERENCE_CONVERTER_PROGRAM, c.traces, c.referenceOut}, c.referenceOut,
            true);
}

void BM_CopyCsvOverExisting(benchmark::State& state) {
    const Corpus& c = CorpusFor(Files(state), Points(state));
    Measure(state, c, CopyCommand(c), c.copyOut, true);
}

// The folder named as it is spelled on disk ("traces") or in another case ("TRACES"); the third
// argument is 1 for the latter.
void BM_QuorrelConvertFolderCase(benchmark::State& state) {
    const Corpus& c = CorpusFor(Files(state), Points(state));
    const std::string folder = state.range(2) != 0 ? c.root / "TRACES" : c.traces;
    Measure(state, c, {QUORREL_CONVERT_PROGRAM, "--output-dir", c.quorrelOut, folder}, c.quorrelOut,
            false, true);
}

// A folder of `entries` entries, `traces` of them traces and the rest empty files, and a folder
// for the CSVs.
struct BigFolder {
    TempDir root;
    std::string folder, out;
    std::vector<std::string> right, otherCase;  // each trace as on disk and in upper case
};

const BigFolder& BigFolderFor(int traces, int entries) {
    static std::map<std::pair<int, int>, std::unique_ptr<BigFolder>> made;
    std::unique_ptr<BigFolder>& slot = made[{traces, entries}];
    if (slot) return *slot;
    slot = std::make_unique<BigFolder>();
    BigFolder& b = *slot;
    b.folder = b.root / "traces";
    b.out = b.root / "out";
    fs::create_directory(b.folder);
    fs::create_directory(b.out);
    struct TraceBuilder::Block block;
    block.points = TraceBuilder::Curve(1000, 10.0, 1.0e7, -80.0, -160.0);
    const std::vector<unsigned char> bytes = TraceBuilder().Block(block).Bytes();
    for (int i = 0; i < entries; ++i) {
        char name[32];
        if (i < traces) {
            std::snprintf(name, sizeof name, "run%05d.lpt", i);
            b.right.push_back(b.folder + "/" + name);
            std::snprintf(name, sizeof name, "RUN%05d.LPT", i);
            b.otherCase.push_back(b.folder + "/" + name);
            WriteBytes(b.right.back(), bytes);
        } else {
            std::snprintf(name, sizeof name, "other%05d.dat", i);
            WriteBytes(b.folder + "/" + name, {});
        }
    }
    return b;
}

// 200 traces of 1,000 points named one by one in a folder of 20,000 entries, typed as on disk or
// each in another case; the third argument is 1 for the latter.
void BM_QuorrelConvertTracesCase(benchmark::State& state) {
    const BigFolder& b = BigFolderFor(Files(state), Points(state));
    std::vector<std::string> command = {QUORREL_CONVERT_PROGRAM, "--output-dir", b.out};
    const std::vector<std::string>& traces = state.range(2) != 0 ? b.otherCase : b.right;
    command.insert(command.end(), traces.begin(), traces.end());
    for (auto _ : state) {
        // Each run writes into an empty folder, what was written before already on disk.
        state.PauseTiming();
        fs::remove_all(b.out);
        fs::create_directory(b.out);
        sync();
        state.ResumeTiming();
        if (!ChildProcess::Run(command)) {
            state.SkipWithError("quorrel-convert failed");
            return;
        }
    }
}

// Arguments: files in the folder, points per trace.
BENCHMARK(BM_QuorrelConvert)
    ->Args({100, 32000})
    ->Args({100, 1000})
    ->Args({2000, 1000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_FprintfConverter)
    ->Args({100, 32000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CopyCsv)
    ->Args({100, 32000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_QuorrelConvertOverExisting)
    ->Args({100, 32000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_FprintfConverterOverExisting)
    ->Args({100, 32000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CopyCsvOverExisting)
    ->Args({100, 32000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_QuorrelConvertFolderCase)
    ->Args({5000, 16, 0})
    ->Args({5000, 16, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// Arguments: traces named, entries in their folder, typed in another case (1) or not (0).
BENCHMARK(BM_QuorrelConvertTracesCase)
    ->Args({200, 20000, 0})
    ->Args({200, 20000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    WallTimes times;
    if (!times.RunSpecified(argc, argv)) return 1;

    auto time = [&times](const std::string& name) { return times.Seconds(name); };
    // quorrel-convert against the fread + fprintf converter (target: at least 10 times faster)
    // and against cp (target: at most 3 times its cost).
    auto compare = [&time](const char* what, const std::string& suffix) {
        const double quorrel = time("BM_QuorrelConvert" + suffix + "/100/32000");
        const double reference = time("BM_FprintfConverter" + suffix + "/100/32000");
        const double copy = time("BM_CopyCsv" + suffix + "/100/32000");
        if (quorrel <= 0 || reference <= 0 || copy <= 0) return;
        std::printf(
            "100 traces of 32,000 points, %s: quorrel-convert %.0f ms, fread+fprintf %.0f ms "
            "(%.1fx faster), cp %.0f ms (%.2fx cp)\n",
            what, quorrel * 1e3, reference * 1e3, reference / quorrel, copy * 1e3, quorrel / copy);
    };
    std::printf("\n");
    compare("into an empty folder", "");
    compare("over the CSVs of the run before", "OverExisting");
    const double small = time("BM_QuorrelConvert/100/1000");
    const double large = time("BM_QuorrelConvert/2000/1000");
    if (small > 0 && large > 0) {
        std::printf(
            "per file, 1,000 points: %.3f ms in a folder of 100, %.3f ms in a folder of "
            "2,000 (%.2fx)\n",
            small * 1e3 / 100, large * 1e3 / 2000, (large / 2000) / (small / 100));
    }
    const double typedRight = time("BM_QuorrelConvertFolderCase/5000/16/0");
    const double otherCase = time("BM_QuorrelConvertFolderCase/5000/16/1");
    if (typedRight > 0 && otherCase > 0) {
        std::printf(
            "a folder of 5,000 traces: %.0f ms typed in another case, %.0f ms typed as on disk "
            "(%.2fx)\n",
            otherCase * 1e3, typedRight * 1e3, otherCase / typedRight);
    }
    const double tracesRight = time("BM_QuorrelConvertTracesCase/200/20000/0");
    const double tracesOtherCase = time("BM_QuorrelConvertTracesCase/200/20000/1");
    if (tracesRight > 0 && tracesOtherCase > 0) {
        std::printf(
            "200 traces in a folder of 20,000 entries: %.0f ms each typed in another case, %.0f "
            "ms typed as on disk (%.2fx; target: at most 2x)\n",
            tracesOtherCase * 1e3, tracesRight * 1e3, tracesOtherCase / tracesRight);
    }
    return 0;
}
