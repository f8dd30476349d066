#pragma once

#include <string>
#include <vector>

// Runs other programs from a benchmark (POSIX only).
class ChildProcess {
public:
    // Runs `args` (the program first, looked up on PATH) with its standard output on /dev/null
    // and waits for it; true when it exits 0.
    static bool Run(const std::vector<std::string>& args);
};
