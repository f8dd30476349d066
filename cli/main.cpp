// quorrel-convert: a Convert run with automatic naming over the files and folders given.

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "CliHost.h"
#include "CommandLine.h"
#include "ConvertSelectedFiles.h"
#include "FolderListings.h"
#include "PipeSignal.h"
#include "QuorrelVersion.h"
#include "SaveFile.h"
#include "ShownText.h"
#include "TraceSelection.h"
#include "WorkerMemory.h"

namespace {

constexpr char kNoMemory[] = "quorrel-convert: not enough memory\n";

int Run(int argc, char** argv) {
    const CommandLine line = CommandLine::Parse(argc, argv);
    switch (line.action) {
        case CommandLine::Action::Help:
            std::fputs(CommandLine::Usage(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLine::Action::Version:
            std::printf("quorrel-convert %s\n", QUORREL_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLine::Action::UsageError:
            // The error may quote an argument: its control characters are escaped as in the log.
            std::fputs("quorrel-convert: ", stderr);
            ShownText::Print(stderr, line.error);
            std::fprintf(stderr, "\n\n%s", CommandLine::Usage());
            return 2;
        case CommandLine::Action::Convert:
            break;
    }

    // Each folder of the run is read once, however many of its traces are named.
    const FolderListings::Scope listings;
    bool failed = false;
    CliHost host(TraceSelection::Expand(line.paths, stderr, failed), stdout);

    // Files that saves cut off earlier left in the output folders, named as they go.
    SaveFile::OnLeftoverRemoved([&host](std::string_view path) {
        host.BeforeMessage();
        SaveFile::PrintLeftoverRemoved(stderr, "quorrel-convert", path);
    });
    const ConvertSummary summary =
        ConvertSelectedFiles(host, host, ConvertOptions{line.outputDir, line.jobs});
    SaveFile::OnLeftoverRemoved(nullptr);

    if (summary.outOfMemory) {
        host.BeforeMessage();
        std::fputs(kNoMemory, stderr);
    }
    if (!host.Finish()) {
        std::fputs("quorrel-convert: cannot write the log to standard output\n", stderr);
        return 1;
    }
    return summary.errorCount > 0 || failed || summary.outOfMemory ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    PipeSignal::Ignore();
    WorkerMemory::Tune();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs(kNoMemory, stderr);
        return 1;
    }
}
