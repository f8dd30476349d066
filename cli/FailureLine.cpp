/*
 * Writes one "quorrel-convert: PATH: reason" line, passing the path and the reason through
 * RunLog::PrintShown.
 */
#include "FailureLine.h"

#include "RunLog.h"

void FailureLine::Print(std::FILE* stream, std::string_view path, std::string_view reason) {
    std::fputs("quorrel-convert: ", stream);
    RunLog::PrintShown(stream, path);
    std::fputs(": ", stream);
    RunLog::PrintShown(stream, reason.empty() ? std::string_view("failed") : reason);
    std::fputc('\n', stream);
}
