#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs one of our programs through the shell and collects what it printed.
class ProgramRun {
public:
    struct Result {
        int exitCode;  // -1 when the program did not exit normally
        std::string out;
        std::string err;
    };

    // Runs `program` with `args` in the folder `dir`; its standard output and standard error are
    // caught in files in `dir`, read back and removed. On Windows their "\r\n" line ends are read
    // back as "\n", as the C runtime's text mode wrote them for "\n".
    static Result Run(const std::string& program, const std::filesystem::path& dir,
                      const std::vector<std::string>& args);

    // `arg` quoted for the shell.
    static std::string Quote(const std::string& arg);
};
