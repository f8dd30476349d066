#include "CliHost.h"

#include <utility>

#include "FailureLine.h"
#include "TraceSelection.h"

#ifdef _WIN32
#include <io.h>
#define QUORREL_ISATTY _isatty
#define QUORREL_FILENO _fileno
#else
#include <unistd.h>
#define QUORREL_ISATTY isatty
#define QUORREL_FILENO fileno
#endif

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

void CliHost::ShowLog(const std::string& runLog) {
    // The run only appends, but for a cancelled selection, whose text replaces the log.
    if (runLog.size() < printed_) printed_ = 0;
    const char* piece = runLog.data() + printed_;
    const char* const end = runLog.data() + runLog.size();
    if (piece == end) return;
    printed_ = runLog.size();
    lineOpen_ = end[-1] != '\n';
    if (std::ferror(out_)) return;
    const char* from = piece;
    for (const char* p = piece; p + 1 < end; ++p) {
        if (p[0] == '\r' && p[1] == '\n') {
            std::fwrite(from, 1, static_cast<std::size_t>(p - from), out_);
            from = p + 1;
        }
    }
    std::fwrite(from, 1, static_cast<std::size_t>(end - from), out_);
    if (interactive_) std::fflush(out_);
}

void CliHost::BeforeMessage() {
    std::fflush(out_);
    if (interactive_ && lineOpen_ && IsTerminal(stderr)) std::fputc('\n', stderr);
}

std::optional<std::string> CliHost::KnownLoadFailure(const std::string& path) {
    return TraceSelection::Unexaminable(path);
}

void CliHost::ReportFailure(const std::string& path, const std::string& reason) {
    BeforeMessage();
    FailureLine::Print(stderr, path, reason);
}

bool CliHost::Finish() {
    const bool flushed = std::fflush(out_) == 0;
    return flushed && !std::ferror(out_);
}
