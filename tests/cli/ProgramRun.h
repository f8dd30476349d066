#pragma once

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace quorrel {

// Runs one of our programs through the shell and collects what it printed.
namespace ProgramRun {
struct Result {
    int exitCode;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `args` in the folder `dir`; its standard output and standard error are
// caught in files in `dir`, read back and removed. On Windows their "\r\n" line ends are read
// back as "\n", as the C runtime's text mode wrote them for "\n".
Result Run(const std::string& program, const std::filesystem::path& dir,
           const std::vector<std::string>& args);

// `arg` quoted for the shell.
std::string Quote(const std::string& arg);

#ifndef _WIN32
// How a test starts the program when a shell is not enough.
struct Start {
    std::filesystem::path folder;         // the working folder
    rlim_t addressSpace = RLIM_INFINITY;  // the limit on the program's address space
    bool asNobody = false;                // as root: run as the unprivileged user 65534
    bool readerGone = false;              // standard output: a pipe no one reads from
    bool oneStream = false;               // standard error goes where standard output goes
};

struct Finished {
    int status;  // as waitpid gives it
    std::string out;
    std::string err;
};

// Runs `program` with `args` in a child of this process, started as `start` says, with
// SIGPIPE at its default as a shell starts a program.
Finished Spawn(const std::string& program, const std::vector<std::string>& args,
               const Start& start);
#endif
}  // namespace ProgramRun

}  // namespace quorrel
