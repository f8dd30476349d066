/*
 * Formats one failure as "PATH: reason", escaped through ShownText with "failed" standing in for
 * an empty reason, either as a string or printed after the program name.
 */
#include "convert/FailureLine.h"

#include "core/ShownText.h"

namespace quorrel {

namespace {
const char* program = "quorrel-convert";
constexpr std::string_view kNoReason = "failed";
}  // namespace

std::string FailureLine::Of(std::string_view path, std::string_view reason) {
    return ShownText::Of(path) + ": " + ShownText::Of(reason.empty() ? kNoReason : reason) + "\n";
}

void FailureLine::SetProgram(const char* name) {
    // Only the pointer is kept, so `name` must outlive every later Print.
    program = name;
}

const char* FailureLine::Program() {
    return program;
}

void FailureLine::Print(std::FILE* stream, std::string_view path, std::string_view reason) {
    std::fputs(program, stream);
    std::fputs(": ", stream);
    ShownText::Print(stream, path);
    std::fputs(": ", stream);
    ShownText::Print(stream, reason.empty() ? kNoReason : reason);
    std::fputc('\n', stream);
}

}  // namespace quorrel
