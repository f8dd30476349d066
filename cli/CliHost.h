#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CTraceData.h"
#include "ConvertHost.h"

// Hosts a Convert run in a terminal or a script: the selection is fixed in advance, naming is
// automatic, and the log goes to a stream piece by piece as the run appends it, with "\n" for
// every "\r\n". Once the stream fails (a reader that went away), the log is no longer written;
// the run goes on and Finish tells.
class CliHost : public ConvertHost {
public:
    CliHost(std::vector<std::string> files, std::FILE* out);

    CTraceData& Trace() override { return trace_; }
    bool NoPrompt() override { return true; }
    void ShowLog(const std::string& runLog) override;
    // The files given, handed over whole: a host serves one run.
    std::optional<std::vector<std::string>> AskOpenFiles() override { return std::move(files_); }
    std::optional<std::string> AskSaveFile(const std::string&) override { return std::nullopt; }
    bool AskAbort() override { return false; }

    // A PATH that cannot be examined fails with the system's reason, not the reader's.
    std::optional<std::string> KnownLoadFailure(const std::string& path) override;

    // "quorrel-convert: PATH: reason" on standard error, after the log printed so far, with the
    // path's control characters escaped as the log shows them.
    void ReportFailure(const std::string& path, const std::string& reason) override;

    // Call before writing a message to standard error, so that it appears after the log printed
    // so far. In a terminal, a message that would land in the middle of a log line starts on a
    // line of its own.
    void BeforeMessage();

    // Flushes the log; false when any of it could not be written.
    bool Finish();

private:
    CTraceData trace_;
    std::vector<std::string> files_;
    std::FILE* out_;
    std::size_t printed_ = 0;  // bytes of the run log written so far
    bool interactive_;
    bool lineOpen_ = false;  // the last byte written was not a line feed
};
