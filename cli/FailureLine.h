#pragma once

#include <cstdio>
#include <string_view>

// The line quorrel-convert gives for each failure: "quorrel-convert: PATH: reason".
class FailureLine {
public:
    // Writes the line to `stream`, the control characters of the path and the reason escaped as
    // the run log shows them, without asking for memory. An empty reason reads "failed".
    static void Print(std::FILE* stream, std::string_view path, std::string_view reason);
};
