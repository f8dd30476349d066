#include "FailureLine.h"

#include "ShownText.h"

namespace {
const char* program = "quorrel-convert";
}  // namespace

void FailureLine::SetProgram(const char* name) {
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
    ShownText::Print(stream, reason.empty() ? std::string_view("failed") : reason);
    std::fputc('\n', stream);
}
