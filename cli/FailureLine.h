#pragma once

#include <cstdio>
#include <string_view>

// The line a program gives for each failure: "PROGRAM: PATH: reason".
namespace FailureLine {
// The program that starts each line; "quorrel-convert" unless a program sets its own.
void SetProgram(const char* name);
const char* Program();

// Writes the line to `stream`, the control characters of the path and the reason escaped as
// the run log shows them, without asking for memory. An empty reason reads "failed".
void Print(std::FILE* stream, std::string_view path, std::string_view reason);
}  // namespace FailureLine
