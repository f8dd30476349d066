#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quorrel {

// The line a run gives for each failure. Path and reason read as the log shows names, their
// control characters escaped, so that each failure keeps to its line; a failure with no reason
// known reads "failed".
namespace FailureLine {
// "PATH: reason" and a line feed: one failed step as a window's Copy Failures gives it.
std::string Of(std::string_view path, std::string_view reason);

// The program that starts each printed line; "quorrel-convert" unless a program sets its own.
void SetProgram(const char* name);
const char* Program();

// Writes "PROGRAM: PATH: reason" and a line feed to `stream`, without asking for memory.
void Print(std::FILE* stream, std::string_view path, std::string_view reason);
}  // namespace FailureLine

}  // namespace quorrel
