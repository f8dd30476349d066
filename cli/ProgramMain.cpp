/*
 * Wraps each program's run: it names failure lines, ignores SIGPIPE and tunes worker memory, then
 * turns an escaping std::bad_alloc into a message and status 1. Answer turns a parse that is not a
 * run into output and a status.
 */
#include "cli/ProgramMain.h"

#include <cstdio>
#include <new>

#include "cli/PipeSignal.h"
#include "cli/WorkerMemory.h"
#include "convert/FailureLine.h"
#include "core/NotEnoughMemory.h"
#include "core/QuorrelVersion.h"
#include "core/ShownText.h"

namespace quorrel {

namespace ProgramMain {

int Main(const char* program, int argc, char** argv, int (*run)(int argc, char** argv)) {
    FailureLine::SetProgram(program);
    PipeSignal::Ignore();
    // Tune comes before run, so that it precedes every thread the run starts.
    WorkerMemory::Tune();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        PrintNotEnoughMemory(program);
        return 1;
    }
}

std::optional<int> Answer(const char* program, const char* usage, OptionTable::Action action,
                          const std::string& error) {
    switch (action) {
        case OptionTable::Action::Help:
            std::fputs(usage, stdout);
            // A failed flush means standard output could not be written, such as a pipe whose
            // reader left, so the status is 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        case OptionTable::Action::Version:
            std::printf("%s %s\n", program, QUORREL_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case OptionTable::Action::UsageError:
            // The error may quote an argument: its control characters are escaped.
            std::fprintf(stderr, "%s: ", program);
            ShownText::Print(stderr, error);
            std::fprintf(stderr, "\n\n%s", usage);
            return 2;
        case OptionTable::Action::Run:
            break;
    }
    // A run falls through to nullopt, and the caller goes on with its own work.
    return std::nullopt;
}

void PrintNotEnoughMemory(const char* program) {
    std::fprintf(stderr, "%s: %s\n", program, kNotEnoughMemory);
}

}  // namespace ProgramMain

}  // namespace quorrel
