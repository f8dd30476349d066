/*
 * Runs the selected benchmarks with this reporter, which stores each finished iteration run's mean
 * wall-clock seconds under its full name and then hands the runs to the console output. Seconds
 * reads those values back, so it needs RunSpecified to have returned first.
 */
#include "bench/WallTimes.h"

#include <algorithm>

namespace quorrel {

bool WallTimes::RunSpecified(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(this);
    benchmark::Shutdown();
    return true;
}

void WallTimes::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            // E.g. 10 iterations totalling 2.5 s store 0.25 under "BM_QuorrelConvert/100/32000"; a
            // later run of the same name overwrites it.
            seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double WallTimes::Seconds(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    // With an even count the middle two are averaged: {1, 3, 4, 9} gives 3.5; at least one value
    // is needed.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace quorrel
