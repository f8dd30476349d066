// quorrel-convert: a Convert run with automatic naming over the files and folders given.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliHost.h"
#include "cli/CommandLine.h"
#include "cli/ProgramMain.h"
#include "cli/TraceSelection.h"
#include "convert/ConvertSelectedFiles.h"
#include "core/FolderListings.h"
#include "core/SaveFile.h"

namespace quorrel {

namespace {

constexpr char kProgram[] = "quorrel-convert";

int Run(int argc, char** argv) {
    const CommandLine line = CommandLine::Parse(argc, argv);
    if (const std::optional<int> status =
            ProgramMain::Answer(kProgram, CommandLine::Usage(), line.action, line.error)) {
        return *status;
    }

    // Each folder of the run is read once, however many of its traces are named.
    const FolderListings::Scope listings;
    bool failed = false;
    CliHost host(TraceSelection::Expand(line.paths, stderr, failed), stdout);

    // Files that saves cut off earlier left in the output folders, named as they go.
    SaveFile::OnLeftoverRemoved([&host](std::string_view path) {
        host.BeforeMessage();
        SaveFile::PrintLeftoverRemoved(stderr, kProgram, path);
    });
    const ConvertSummary summary =
        ConvertSelectedFiles(host, host, ConvertOptions{line.outputDir, line.jobs});
    SaveFile::OnLeftoverRemoved(nullptr);

    if (summary.outOfMemory) {
        host.BeforeMessage();
        ProgramMain::PrintNotEnoughMemory(kProgram);
    }
    if (!host.Finish()) {
        std::fputs("quorrel-convert: cannot write the log to standard output\n", stderr);
        return 1;
    }
    return summary.errorCount > 0 || failed || summary.outOfMemory ? 1 : 0;
}

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    return ProgramMain::Main(kProgram, argc, argv, Run);
}
