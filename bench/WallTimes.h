#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace quorrel {

// A console reporter that keeps the mean wall-clock seconds of every run, to print comparisons
// once all have run. Runs are named "BM_Name" or, with arguments, "BM_Name/100/32000".
class WallTimes : public benchmark::ConsoleReporter {
public:
    // Runs the benchmarks the command line selects, reporting to this. False when an argument
    // was not understood.
    bool RunSpecified(int argc, char** argv);

    void ReportRuns(const std::vector<Run>& runs) override;

    // The mean seconds of `name`, or 0 when it did not run.
    double Seconds(const std::string& name) const;

private:
    std::map<std::string, double> seconds_;
};

// The median of `values` (not empty).
double Median(std::vector<double> values);

}  // namespace quorrel
