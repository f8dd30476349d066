// quorrel-figures: the figures of the traces given, as a table, CSV or JSON on standard output.

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "analysis/FiguresWriter.h"
#include "analysis/TraceAnalysis.h"
#include "analysis/TraceFigures.h"
#include "cli/FiguresCommandLine.h"
#include "cli/ProgramMain.h"
#include "cli/TraceSelection.h"
#include "convert/FailureLine.h"
#include "core/FolderListings.h"
#include "core/NotEnoughMemory.h"
#include "core/OrderedWork.h"
#include "core/QuietLoad.h"

namespace quorrel {

namespace {

constexpr char kProgram[] = "quorrel-figures";

// The report of a trace that could not be read: its reason, and what was asked for, with none of
// the figures.
TraceReport NotRead(const std::string& reason, const FigureRequest& request) {
    TraceReport report = TraceFigures::Compute({}, request);
    report.error = reason;
    for (BandFigures& band : report.bands) band.error = reason;
    return report;
}

int Run(int argc, char** argv) {
    const FiguresCommandLine line = FiguresCommandLine::Parse(argc, argv);
    if (const std::optional<int> status =
            ProgramMain::Answer(kProgram, FiguresCommandLine::Usage(), line.action, line.error)) {
        return *status;
    }

    FigureRequest request = line.request;
    // CSV columns are the same for every trace: by default each decade, empty outside a trace.
    if (line.format == FiguresFormat::Csv && request.spotsHz.empty()) {
        request.spotsHz = TraceFigures::Decades();
    }

    // Each folder of the run is read once, however many of its traces are named.
    const FolderListings::Scope listings;
    bool failed = false;
    const std::vector<std::string> files = TraceSelection::Expand(line.paths, stderr, failed);
    FiguresExtras extras;
    extras.spurs = line.listSpurs;
    if (line.mask) extras.maskFile = line.maskPath;
    extras.normalizedToHz = line.normalizeToHz;
    FiguresWriter writer(line.format, stdout, request.spotsHz, extras);
    AnalysisRequest asked;
    asked.figures = request;
    asked.findSpurs = line.listSpurs;
    asked.omitSpurs = line.omitSpurs;
    asked.spurThresholdDb = line.spurThresholdDb;
    asked.mask = line.mask ? &*line.mask : nullptr;
    asked.normalizeToHz = line.normalizeToHz;
    bool maskFailed = false;

    // Each trace's figures are written in the order of the traces as soon as they are known;
    // traces are read and figured ahead on up to `line.jobs` threads. A trace too large for the
    // memory fails on its own, and the report goes on with the next.
    struct Figured {
        bool read = true;
        std::string reason;  // why the trace could not be read
        bool outOfMemory = false;
        TraceAnalysis analysis;
    };
    const auto figure = [&](std::size_t index) {
        const std::string& file = files[index];
        Figured figured;
        try {
            std::vector<TracePoint> points;
            std::string reason;
            const std::optional<std::string> unexaminable = TraceSelection::Unexaminable(file);
            if (unexaminable || !QuietLoad::Load(file, points, reason)) {
                figured.read = false;
                // Memory that ran short on a worker is tried again on the main thread.
                figured.outOfMemory = !unexaminable && reason == kNotEnoughMemory;
                figured.reason = unexaminable.value_or(std::move(reason));
                return figured;
            }
            figured.analysis = TraceAnalysis::Of(points, asked);
        } catch (const std::bad_alloc&) {
            figured = Figured{};
            figured.read = false;
            figured.outOfMemory = true;
        }
        return figured;
    };
    const auto notRead = [&](const std::string& file, const std::string& reason) {
        FailureLine::Print(stderr, file, reason);
        writer.Add(file, NotRead(reason, request), false);
        failed = true;
    };
    const auto write = [&](std::size_t index, const Figured& figured) {
        const std::string& file = files[index];
        try {
            if (!figured.read) {
                notRead(file, figured.outOfMemory ? kNotEnoughMemory : figured.reason);
                return;
            }
            const TraceAnalysis& analysis = figured.analysis;
            if (analysis.report.error) {
                FailureLine::Print(stderr, file, *analysis.report.error);
                failed = true;
            }
            if (analysis.mask && !analysis.mask->pass) maskFailed = true;
            writer.Add(file, analysis, true);
        } catch (const std::bad_alloc&) {
            notRead(file, kNotEnoughMemory);
        }
    };
    // Memory that runs short on a worker ends the work ahead: the traces from there on are
    // figured one at a time, as with one thread. Each worker starts only with room for one
    // trace's work: its arrays, points and figures, and its stack.
    constexpr std::size_t kTraceRoom = std::size_t{4} << 20;
    ForEachInOrder(
        files.size(), line.jobs, figure, write,
        [](const Figured& figured) { return figured.outOfMemory; }, kTraceRoom);

    if (!writer.Finish()) {
        std::fprintf(stderr, "%s: cannot write the report to standard output\n", kProgram);
        return 1;
    }
    // A trace that failed to load or gave no figures wins over one that failed its mask.
    if (failed) return 1;
    return maskFailed ? 3 : 0;
}

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    return ProgramMain::Main(kProgram, argc, argv, Run);
}
