// The conversion core: one trace of 32,000 points from file to file, side by side with a plain
// fread + fprintf converter; then the number formatting alone against snprintf; then 64 MiB of
// the smallest valid blocks against one sequential read of the same bytes. At the end the run
// prints how many times faster each of ours is than its counterpart.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CTraceData.h"
#include "core/CsvText.h"
#include "core/FixedFormat.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

constexpr int kPointCount = 32000;

struct Fixture {
    TempDir dir;
    std::string trace = dir / "trace.lpt";
    std::string oursCsv = dir / "ours.csv";
    std::string referenceCsv = dir / "reference.csv";
    std::vector<TracePoint> points = TraceBuilder::Curve(kPointCount);

    Fixture() { TraceBuilder().Block({.points = points}).Write(trace); }
};

const Fixture& Shared() {
    static const Fixture fixture;
    return fixture;
}

std::uint32_t Word(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// The yardstick: a straightforward converter with the C library. It reads the file header and
// the first block with fread, decodes the big-endian words and writes every point with fprintf
// into a file opened in text mode.
bool ReferenceConvert(const char* in, const char* out) {
    std::FILE* file = std::fopen(in, "rb");
    if (file == nullptr) return false;
    unsigned char header[28];
    if (std::fread(header, 1, 24, file) != 24 || Word(header + 12) != 0xFD6E7F7A) {
        std::fclose(file);
        return false;
    }
    std::fseek(file, static_cast<long>(Word(header + 4)), SEEK_SET);
    if (std::fread(header, 1, 28, file) != 28 || Word(header + 24) != 0x49B0F6AE) {
        std::fclose(file);
        return false;
    }
    const std::uint32_t count = Word(header + 8);
    std::fseek(file, static_cast<long>(Word(header) - 28), SEEK_CUR);
    std::vector<unsigned char> x(count * 4);
    std::vector<unsigned char> y(count * 4);
    const bool whole = std::fread(x.data(), 4, count, file) == count &&
                       std::fread(y.data(), 4, count, file) == count;
    std::fclose(file);
    if (!whole) return false;

    std::FILE* csv = std::fopen(out, "w");
    if (csv == nullptr) return false;
    std::fprintf(csv, "X (Hz),Y (dB/Hz)\n");
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t bits = Word(&x[4 * k]);
        float hz;
        std::memcpy(&hz, &bits, sizeof hz);
        const auto milli = static_cast<std::int32_t>(Word(&y[4 * k]));
        std::fprintf(csv, "%f, %f\n", static_cast<double>(hz), milli / 1000.0);
    }
    return std::fclose(csv) == 0;
}

// 64 MiB of the smallest valid blocks: 28-byte headers of empty blocks, one after another.
struct SmallBlocks {
    TempDir dir;
    std::string trace = dir / "small.lpt";
    std::uint32_t blockCount = 0;

    SmallBlocks() {
        std::vector<unsigned char> block = TraceBuilder().Block({}).Bytes();
        block.erase(block.begin(), block.begin() + 24);  // the block alone, without the file header
        blockCount = static_cast<std::uint32_t>(((64u << 20) - 24) / block.size());
        TraceBuilder header;
        header.blockCount = blockCount;
        std::vector<unsigned char> bytes = header.Bytes();
        bytes.reserve(24 + std::size_t{blockCount} * block.size());
        for (std::uint32_t i = 0; i < blockCount; ++i) {
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        WriteBytes(trace, bytes);
    }
};

const SmallBlocks& SharedSmallBlocks() {
    static const SmallBlocks fixture;
    return fixture;
}

// Loads `trace` once an iteration.
void LoadEachIteration(benchmark::State& state, const std::string& trace) {
    CTraceData data;
    std::vector<char> path(trace.size() + 1);
    for (auto _ : state) {
        std::memcpy(path.data(), trace.c_str(), path.size());  // LoadTrace upper-cases it
        if (!data.LoadTrace(path.data())) {
            state.SkipWithError("LoadTrace failed");
            break;
        }
    }
}

void SmallBlocksLoadTrace(benchmark::State& state) {
    const SmallBlocks& f = SharedSmallBlocks();
    LoadEachIteration(state, f.trace);
    state.SetBytesProcessed(state.iterations() * (24 + std::int64_t{f.blockCount} * 28));
}

// The yardstick: the same bytes read once, front to back, in the pieces the reader asks for (the
// file header, then one 28-byte block header after another) through stdio's buffer, with no seek.
void SmallBlocksSequentialRead(benchmark::State& state) {
    const SmallBlocks& f = SharedSmallBlocks();
    for (auto _ : state) {
        std::FILE* file = std::fopen(f.trace.c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("cannot open the trace");
            break;
        }
        unsigned char piece[28];
        std::uint32_t sum = 0;
        bool whole = std::fread(piece, 1, 24, file) == 24;
        for (std::uint32_t i = 0; whole && i < f.blockCount; ++i) {
            whole = std::fread(piece, 1, 28, file) == 28;
            sum += piece[11];
        }
        std::fclose(file);
        benchmark::DoNotOptimize(sum);
        if (!whole) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (24 + std::int64_t{f.blockCount} * 28));
}

// The same bytes once more, in 64 KiB pieces: what reading them costs at all.
void SmallBlocksBulkRead(benchmark::State& state) {
    const SmallBlocks& f = SharedSmallBlocks();
    std::vector<unsigned char> piece(64 * 1024);
    for (auto _ : state) {
        std::FILE* file = std::fopen(f.trace.c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("cannot open the trace");
            break;
        }
        std::size_t total = 0;
        for (std::size_t got; (got = std::fread(piece.data(), 1, piece.size(), file)) > 0;) {
            total += got;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * (24 + std::int64_t{f.blockCount} * 28));
}

// Removes the CSV of the iteration before, outside the timing, when every iteration is to write a
// new file rather than replace one.
void RemoveUntimed(benchmark::State& state, const std::string& path, bool newFile) {
    if (!newFile) return;
    state.PauseTiming();
    std::remove(path.c_str());
    state.ResumeTiming();
}

template <bool kNewFile>
void FileToFileQuorrel(benchmark::State& state) {
    const Fixture& f = Shared();
    CTraceData data;
    std::vector<char> path(f.trace.size() + 1);
    for (auto _ : state) {
        RemoveUntimed(state, f.oursCsv, kNewFile);
        std::memcpy(path.data(), f.trace.c_str(), path.size());  // LoadTrace upper-cases it
        if (!data.LoadTrace(path.data()) || !data.SaveCsv(f.oursCsv.c_str())) {
            state.SkipWithError("LoadTrace or SaveCsv failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

template <bool kNewFile>
void FileToFileReference(benchmark::State& state) {
    const Fixture& f = Shared();
    for (auto _ : state) {
        RemoveUntimed(state, f.referenceCsv, kNewFile);
        if (!ReferenceConvert(f.trace.c_str(), f.referenceCsv.c_str())) {
            state.SkipWithError("the reference converter failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

// The two halves of ours, to show where its time goes.
void LoadTraceOnly(benchmark::State& state) {
    LoadEachIteration(state, Shared().trace);
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

void SaveCsvOnly(benchmark::State& state) {
    const Fixture& f = Shared();
    CTraceData data;
    data.points = f.points;
    for (auto _ : state) {
        if (!data.SaveCsv(f.oursCsv.c_str())) {
            state.SkipWithError("SaveCsv failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

void CsvTextFormat(benchmark::State& state) {
    const Fixture& f = Shared();
    for (auto _ : state) {
        std::string text = CsvText::Format(f.points);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

void FormatFloatFixed(benchmark::State& state) {
    const Fixture& f = Shared();
    char buffer[FixedFormat::kMaxLength];
    for (auto _ : state) {
        for (const TracePoint& p : f.points) {
            benchmark::DoNotOptimize(FixedFormat::Float(buffer, p.xHz));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

void FormatFloatSnprintf(benchmark::State& state) {
    const Fixture& f = Shared();
    char buffer[FixedFormat::kMaxLength];
    for (auto _ : state) {
        for (const TracePoint& p : f.points) {
            benchmark::DoNotOptimize(
                std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(p.xHz)));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

void FormatMilliFixed(benchmark::State& state) {
    const Fixture& f = Shared();
    char buffer[FixedFormat::kMaxLength];
    for (auto _ : state) {
        for (const TracePoint& p : f.points) {
            benchmark::DoNotOptimize(FixedFormat::Milli(buffer, p.yMilliDbHz));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

void FormatMilliSnprintf(benchmark::State& state) {
    const Fixture& f = Shared();
    char buffer[FixedFormat::kMaxLength];
    for (auto _ : state) {
        for (const TracePoint& p : f.points) {
            benchmark::DoNotOptimize(
                std::snprintf(buffer, sizeof buffer, "%f", p.yMilliDbHz / 1000.0));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

// Over the CSV of the iteration before, as when a folder is converted again; and into a new file.
BENCHMARK(FileToFileQuorrel<false>)->Name("FileToFile/quorrel")->Unit(benchmark::kMillisecond);
BENCHMARK(FileToFileReference<false>)->Name("FileToFile/fprintf")->Unit(benchmark::kMillisecond);
BENCHMARK(FileToFileQuorrel<true>)->Name("ToNewFile/quorrel")->Unit(benchmark::kMillisecond);
BENCHMARK(FileToFileReference<true>)->Name("ToNewFile/fprintf")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadTraceOnly)->Name("Core/LoadTrace")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveCsvOnly)->Name("Core/SaveCsv")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallBlocksLoadTrace)->Name("SmallBlocks/LoadTrace")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallBlocksSequentialRead)->Name("SmallBlocks/fread")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallBlocksBulkRead)->Name("SmallBlocks/fread64K")->Unit(benchmark::kMillisecond);
BENCHMARK(CsvTextFormat)->Name("CsvText/Format")->Unit(benchmark::kMillisecond);
BENCHMARK(FormatFloatFixed)->Name("FormatX/FixedFormat")->Unit(benchmark::kMillisecond);
BENCHMARK(FormatFloatSnprintf)->Name("FormatX/snprintf")->Unit(benchmark::kMillisecond);
BENCHMARK(FormatMilliFixed)->Name("FormatY/FixedFormat")->Unit(benchmark::kMillisecond);
BENCHMARK(FormatMilliSnprintf)->Name("FormatY/snprintf")->Unit(benchmark::kMillisecond);

// Shows the runs as usual and keeps each benchmark's time per iteration for the ratios: the
// median aggregate when the run has repetitions, else the one measurement. Every benchmark here
// reports in milliseconds.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && medians_.count(name) == 0) {
                times_[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.insert(name);
                times_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const std::string& ours, const std::string& theirs) const {
        const auto a = times_.find(ours);
        const auto b = times_.find(theirs);
        if (a == times_.end() || b == times_.end() || a->second <= 0) return;
        std::printf("%-20s %6.1fx faster than %s\n", ours.c_str(), b->second / a->second,
                    theirs.c_str());
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("FileToFile/quorrel", "FileToFile/fprintf");
    reporter.PrintRatio("ToNewFile/quorrel", "ToNewFile/fprintf");
    reporter.PrintRatio("FormatX/FixedFormat", "FormatX/snprintf");
    reporter.PrintRatio("FormatY/FixedFormat", "FormatY/snprintf");
    reporter.PrintRatio("SmallBlocks/LoadTrace", "SmallBlocks/fread");
    benchmark::Shutdown();
    return 0;
}
