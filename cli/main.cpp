// quorrel-convert: a Convert run with automatic naming over the files and folders given.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "CliHost.h"
#include "CommandLine.h"
#include "ConvertSelectedFiles.h"
#include "TraceSelection.h"
#include "WarningHook.h"

int main(int argc, char** argv) {
    const CommandLine line = CommandLine::Parse(argc, argv);
    switch (line.action) {
        case CommandLine::Action::Help:
            std::fputs(CommandLine::Usage(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLine::Action::Version:
            std::printf("quorrel-convert %s\n", QUORREL_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLine::Action::UsageError:
            std::fprintf(stderr, "quorrel-convert: %s\n\n%s", line.error.c_str(),
                         CommandLine::Usage());
            return 2;
        case CommandLine::Action::Convert:
            break;
    }

    bool unreadable = false;
    CliHost host(TraceSelection::Expand(line.paths, stderr, unreadable), stdout);

    // The reader's messages: "Error: " and the text, on a line of its own.
    WarningHook::Install([&host](std::string_view text, std::string_view) {
        host.BeforeMessage();
        WarningHook::Print(stderr, "Error", text);
    });
    const ConvertSummary summary = ConvertSelectedFiles(host, ConvertOptions{line.outputDir});
    WarningHook::Install(nullptr);

    if (!host.Finish()) {
        std::fputs("quorrel-convert: cannot write the log to standard output\n", stderr);
        return 1;
    }
    return summary.errorCount > 0 || unreadable ? 1 : 0;
}
