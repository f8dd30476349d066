#pragma once

#include <optional>
#include <string>

#include "cli/OptionTable.h"

namespace quorrel {

// The skeleton the command-line programs share around their own work.
namespace ProgramMain {

// Runs `run` as the program `program`: failure lines name it, a write to a pipe without a reader
// fails rather than ending it, the memory of its workers is tuned, and memory that runs out
// anywhere ends it with "PROGRAM: not enough memory" and status 1.
int Main(const char* program, int argc, char** argv, int (*run)(int argc, char** argv));

// What a parse other than a run asks for: the usage on standard output for --help, the version
// for --version (status 0, or 1 when standard output cannot be written), or the usage error, its
// control characters escaped, and the usage on standard error (status 2). None for a run.
std::optional<int> Answer(const char* program, const char* usage, OptionTable::Action action,
                          const std::string& error);

// "PROGRAM: not enough memory" on standard error.
void PrintNotEnoughMemory(const char* program);

}  // namespace ProgramMain

}  // namespace quorrel
