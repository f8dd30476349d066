// quorrel-convert: a Convert run with automatic naming over the files and folders given.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CliHost.h"
#include "CommandLine.h"
#include "ConvertSelectedFiles.h"
#include "FolderListings.h"
#include "ProgramMain.h"
#include "SaveFile.h"
#include "TraceSelection.h"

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

int main(int argc, char** argv) {
    return ProgramMain::Main(kProgram, argc, argv, Run);
}
