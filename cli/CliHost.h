#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/RunObserver.h"
#include "convert/RunQuestions.h"
#include "core/CTraceData.h"

namespace quorrel {

// Hosts a Convert run in a terminal or a script: the selection is fixed in advance, naming is
// automatic, and the log goes to a stream piece by piece as the run appends it, with "\n" for
// every "\r\n". Failures and the reader's messages go to standard error, each after the log
// written so far. Once the stream fails (a reader that went away), the log is no longer written;
// the run goes on and Finish tells.
class CliHost : public RunQuestions, public RunObserver {
public:
    CliHost(std::vector<std::string> files, std::FILE* out);

    CTraceData& Trace() override { return trace_; }
    bool NoPrompt() override { return true; }
    // The files given, handed over whole: a host serves one run.
    std::optional<std::vector<std::string>> AskOpenFiles() override { return std::move(files_); }
    std::optional<std::string> AskSaveFile(const std::string&) override { return std::nullopt; }
    bool AskAbort() override { return false; }

    // A PATH that cannot be examined fails with the system's reason, not the reader's.
    std::optional<std::string> KnownLoadFailure(const std::string& path) override;

    void RunStarted() override {}
    void Appended(std::string_view text) override;
    // A failed step: "quorrel-convert: PATH: reason", with the path's control characters escaped
    // as the log shows them.
    void StepEnded(const RunStep& step) override;
    // "Error: " and the reader's text, on a line of its own.
    void Warning(std::string_view text, std::string_view caption) override;
    void RunEnded(const ConvertSummary&) override {}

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
    bool interactive_;
    bool lineOpen_ = false;  // the last byte written was not a line feed
};

}  // namespace quorrel
