// quorrel-convert on one and on several threads against cp of the very CSV bytes it writes, over
// a folder of 100 traces of 32,000 points: into a new folder, and over the CSVs of the run
// before. Each round runs every contender once, in an order that turns from round to round, so
// that a change in the machine's load weighs on all alike; before each run (not timed) the
// output folder is emptied or left with the CSVs of the run before, and what was written so far
// goes to disk. Each figure is the wall-clock time of the whole process; the table gives the
// medians, and each ratio against cp is the median of the rounds' ratios with their spread. Then
// the processor time (user and system) of each, and last the most memory quorrel-convert holds at
// once with 1, 2 and 8 threads.
//
//   bench_pipeline [ROUNDS]   (default 11)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/ChildProcess.h"
#include "bench/WallTimes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100;
constexpr int kPoints = 32000;

struct Contender {
    std::string name;
    std::vector<std::string> command;  // writes into `out`
    std::string out;
    std::vector<double> newFolder, overOld;        // seconds, one per round
    std::vector<double> newFolderCpu, overOldCpu;  // user + system seconds, one per round
};

// Runs `c` once into `c.out`: a new folder, or over what the run before left there. Keeps its
// wall-clock and processor times.
void TimeOnce(Contender& c, bool overOld) {
    if (!overOld) {
        fs::remove_all(c.out);
        fs::create_directory(c.out);
    }
    sync();
    const double cpu = ChildProcess::ChildrenCpu();
    const auto start = Clock::now();
    if (!ChildProcess::Run(c.command)) {
        std::fprintf(stderr, "failed: %s\n", c.name.c_str());
        std::exit(1);
    }
    (overOld ? c.overOld : c.newFolder)
        .push_back(std::chrono::duration<double>(Clock::now() - start).count());
    (overOld ? c.overOldCpu : c.newFolderCpu).push_back(ChildProcess::ChildrenCpu() - cpu);
}

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    TempDir root;
    const std::string traces = root / "traces";
    const std::string csv = root / "csv";
    fs::create_directory(traces);
    fs::create_directory(csv);
    for (int i = 0; i < kFiles; ++i) {
        struct TraceBuilder::Block block;
        block.points = TraceBuilder::Curve(kPoints, 10.0, 1.0e7, -80.0 - (i % 7), -160.0 + (i % 5));
        char name[32];
        std::snprintf(name, sizeof name, "/run%04d.lpt", i);
        TraceBuilder().Block(block).Write(traces + name);
    }
    // The CSVs that cp copies are the ones quorrel-convert writes.
    if (!ChildProcess::Run({QUORREL_CONVERT_PROGRAM, "--jobs", "1", "--output-dir", csv, traces})) {
        std::fprintf(stderr, "cannot prepare the CSVs\n");
        return 1;
    }
    std::vector<std::string> csvFiles;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(csv)) {
        csvFiles.push_back(entry.path().string());
        bytes += entry.file_size();
    }
    std::sort(csvFiles.begin(), csvFiles.end());

    std::vector<Contender> contenders;
    for (const char* jobs : {"1", "2", "4"}) {
        Contender c;
        c.name = std::string("quorrel-convert --jobs ") + jobs;
        c.out = root / (std::string("out-jobs") + jobs);
        c.command = {QUORREL_CONVERT_PROGRAM, "--jobs", jobs, "--output-dir", c.out, traces};
        contenders.push_back(std::move(c));
    }
    {
        Contender c;
        c.name = "cp of the CSVs";
        c.out = root / "out-cp";
        c.command = {"cp"};
        c.command.insert(c.command.end(), csvFiles.begin(), csvFiles.end());
        c.command.push_back(c.out);
        contenders.push_back(std::move(c));
    }
    for (Contender& c : contenders) fs::create_directory(c.out);

    std::printf("%d traces of %d points, %.0f MB of CSV, %d rounds, %u cores\n", kFiles, kPoints,
                static_cast<double>(bytes) / 1e6, rounds,
                static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)));
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + static_cast<std::size_t>(round)) % contenders.size()];
            TimeOnce(c, false);
            TimeOnce(c, true);
        }
    }

    const Contender& copy = contenders.back();
    std::printf("\n| %-30s | %-13s | %-17s | %-13s | %-17s |\n", "contender", "new folder",
                "vs cp (min-max)", "over old CSVs", "vs cp (min-max)");
    for (const Contender& c : contenders) {
        std::printf("| %-30s |", c.name.c_str());
        for (bool overOld : {false, true}) {
            const std::vector<double>& mine = overOld ? c.overOld : c.newFolder;
            const std::vector<double>& cp = overOld ? copy.overOld : copy.newFolder;
            std::vector<double> ratios;
            for (std::size_t r = 0; r < mine.size(); ++r) ratios.push_back(mine[r] / cp[r]);
            const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
            std::printf(" %10.0f ms | %5.2fx (%.2f-%.2f) |", Median(mine) * 1e3, Median(ratios),
                        *least, *most);
        }
        std::printf("\n");
    }
    std::printf("\nProcessor time (user + system), medians:\n");
    for (const Contender& c : contenders) {
        std::printf("  %-30s new folder %4.0f ms, over old CSVs %4.0f ms\n", c.name.c_str(),
                    Median(c.newFolderCpu) * 1e3, Median(c.overOldCpu) * 1e3);
    }

    std::printf("\nPeak memory of quorrel-convert (resident set, into a new folder):\n");
    for (const char* jobs : {"1", "2", "8"}) {
        const std::string out = root / "out-peak";
        fs::remove_all(out);
        fs::create_directory(out);
        long peak = 0;
        if (!ChildProcess::Run(
                {QUORREL_CONVERT_PROGRAM, "--jobs", jobs, "--output-dir", out, traces}, peak)) {
            std::fprintf(stderr, "failed: --jobs %s\n", jobs);
            return 1;
        }
        std::printf("  --jobs %s: %.1f MiB\n", jobs, static_cast<double>(peak) / 1024.0);
    }
    return 0;
}
