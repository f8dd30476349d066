/*
 * Adapts a Convert run to a command line. The constructor picks full buffering when the output is
 * not a terminal. Appended writes each log piece with "\r\n" turned into "\n", and flushes at once
 * when the output is a terminal. Failures and warnings go to standard error only after
 * BeforeMessage has flushed the log, and lineOpen_ records whether the log stops mid-line.
 */
#include "cli/CliHost.h"

#include <utility>

#include "cli/TraceSelection.h"
#include "convert/FailureLine.h"
#include "core/WarningHook.h"

#ifdef _WIN32
#include <io.h>
#define QUORREL_ISATTY _isatty
#define QUORREL_FILENO _fileno
#else
#include <unistd.h>
#define QUORREL_ISATTY isatty
#define QUORREL_FILENO fileno
#endif

namespace quorrel {

namespace {

bool IsTerminal(std::FILE* stream) {
    return QUORREL_ISATTY(QUORREL_FILENO(stream)) != 0;
}

}  // namespace

CliHost::CliHost(std::vector<std::string> files, std::FILE* out)
    : files_(std::move(files)), out_(out), interactive_(IsTerminal(out)) {
    // A pipe or a file gets the log in large writes; a terminal sees every piece at once.
    if (!interactive_) std::setvbuf(out_, nullptr, _IOFBF, 1 << 16);
}

void CliHost::Appended(std::string_view text) {
    if (text.empty()) return;
    // This is set before the error check, so it follows the text even after writing has stopped.
    lineOpen_ = text.back() != '\n';
    if (std::ferror(out_)) return;
    // The run appends "\r\n" whole, never split between two texts.
    std::size_t from = 0;
    // Each "\r" is dropped by ending the piece just before it and starting the next piece at its
    // "\n". For example, "a\r\nb" writes "a" and then "\nb".
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", from)) {
        std::fwrite(text.data() + from, 1, at - from, out_);
        from = at + 1;
    }
    std::fwrite(text.data() + from, 1, text.size() - from, out_);
    if (interactive_) std::fflush(out_);
}

void CliHost::BeforeMessage() {
    std::fflush(out_);
    // The extra line feed is added only when both streams are terminals, because only then do they
    // share one screen line.
    if (interactive_ && lineOpen_ && IsTerminal(stderr)) std::fputc('\n', stderr);
}

std::optional<std::string> CliHost::KnownLoadFailure(const std::string& path) {
    return TraceSelection::Unexaminable(path);
}

void CliHost::StepEnded(const RunStep& step) {
    if (step.succeeded) return;
    BeforeMessage();
    FailureLine::Print(stderr, step.path, step.reason);
}

void CliHost::Warning(std::string_view text, std::string_view) {
    BeforeMessage();
    WarningHook::Print(stderr, "Error", text);
}

bool CliHost::Finish() {
    // fflush reports only this last flush, so ferror also catches any write that failed earlier.
    const bool flushed = std::fflush(out_) == 0;
    return flushed && !std::ferror(out_);
}

}  // namespace quorrel
