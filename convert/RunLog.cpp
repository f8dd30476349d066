/*
 * Keeps a Convert run's log in one string whose spare capacity is the room kept: Start reserves it
 * and Open renews it, and these two are the only calls that ask for memory. Every noexcept append
 * compares size with capacity first and drops its text rather than let the string grow. lines_
 * counts line feeds as text goes in, and told_ marks how far an observer has been given the text.
 */
#include "convert/RunLog.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/ShownText.h"

namespace quorrel {

namespace {

constexpr char kLoading[] = "Loading: ";
constexpr char kSaving[] = "Saving: ";
constexpr char kLoadDone[] = "...Done\r\n";
constexpr char kSaveDone[] = "...Done\r\n\r\n";
constexpr char kFail[] = "...Fail!\r\n\r\n";
constexpr char kSelectionCancelled[] = "0 file(s) processed. Operation Aborted!\r\n";
constexpr char kCompleted[] = "\r\n%d file(s) processed with %d error(s). Operation Completed.\r\n";
constexpr char kAborted[] = "\r\n%d file(s) processed with %d error(s). Operation Aborted!\r\n";

std::string_view Label(RunStep::Kind kind) {
    return kind == RunStep::Kind::Load ? kLoading : kSaving;
}

int LineFeeds(std::string_view text) {
    // A running count of '\n' feeds Line(), so "\r\n\r\n" adds 2.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

bool RunLog::Start() noexcept {
    text_.clear();
    lines_ = 0;
    told_ = 0;
    try {
        text_.reserve(kRoom);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void RunLog::Open(RunStep::Kind kind, std::string_view path) {
    const std::string_view label = Label(kind);
    // Asking first leaves the log as it was when the memory cannot be had. A shown path holds
    // no line feed.
    text_.reserve(text_.size() + label.size() + ShownText::Length(path) + kRoom);
    text_.append(label);
    ShownText::Append(text_, path);
}

void RunLog::Close(RunStep::Kind kind, bool succeeded) noexcept {
    const char* closing = !succeeded ? kFail : kind == RunStep::Kind::Load ? kLoadDone : kSaveDone;
    AppendKept(closing);
}

void RunLog::FailUnopened(RunStep::Kind kind) noexcept {
    const std::string_view label = Label(kind);
    // sizeof includes the terminating null, hence the - 1.
    const std::size_t after = text_.size() + label.size() + sizeof kFail - 1;
    if (after + kSummaryRoom > text_.capacity()) return;
    text_.append(label);
    AppendKept(kFail);
}

void RunLog::End(int filesProcessed, int errorCount, bool aborted) noexcept {
    char line[kSummaryRoom];
    const int length = std::snprintf(line, sizeof line, aborted ? kAborted : kCompleted,
                                     filesProcessed, errorCount);
    // A negative result is an encoding error, and the summary is then left out.
    if (length <= 0) return;
    const std::string_view summary(line, static_cast<std::size_t>(length));
    // Only capacity is checked here, because the kept room exists for this text.
    if (text_.size() + summary.size() > text_.capacity()) return;
    text_.append(summary);
    lines_ += LineFeeds(summary);
}

void RunLog::Cancelled() noexcept {
    const std::string_view text = kSelectionCancelled;
    if (text_.size() + text.size() > text_.capacity()) return;
    text_.append(text);
    lines_ += LineFeeds(text);
}

std::string_view RunLog::Untold() const {
    return std::string_view(text_).substr(told_);
}

bool RunLog::AppendKept(std::string_view text) noexcept {
    // With capacity 300 and size 150, the 12 bytes of "...Fail!\r\n\r\n" fit, since 150 + 12 + 128
    // = 290 still leaves the summary its room.
    if (text_.size() + text.size() + kSummaryRoom > text_.capacity()) return false;
    text_.append(text);
    lines_ += LineFeeds(text);
    return true;
}

}  // namespace quorrel
