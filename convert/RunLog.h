#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/RunStep.h"

namespace quorrel {

// The log of one Convert run as it grows, and the one place its texts are written. Room is
// always kept at its end for the texts that close a step ("...Done", "...Fail!") and for the
// summary, so that a run that runs out of memory still closes the step at hand and ends with its
// summary.
class RunLog {
public:
    // Empties the log and makes the room kept at the end; false when even that much memory
    // cannot be had.
    bool Start() noexcept;

    const std::string& Text() const { return text_; }

    // The line the next text goes on (line feeds so far), counted from 0.
    int Line() const { return lines_; }

    // Appends "Loading: " or "Saving: " and then `path` as ShownText shows it, and makes the room
    // kept at the end anew. Throws std::bad_alloc when memory for that cannot be had; the log is
    // then as it was.
    void Open(RunStep::Kind kind, std::string_view path);

    // Closes the step opened last as done or failed, from the room kept, never asking for memory.
    void Close(RunStep::Kind kind, bool succeeded) noexcept;

    // Logs a step of `kind` that failed before it could be opened (its opening text without a
    // path, then its failure), from the room kept, when room for the summary stays after it.
    void FailUnopened(RunStep::Kind kind) noexcept;

    // Appends the summary line from the room kept.
    void End(int filesProcessed, int errorCount, bool aborted) noexcept;

    // The text of a run whose selection was cancelled; the log is empty before.
    void Cancelled() noexcept;

    // What was appended since the last MarkTold: the text an observer has not yet been given.
    std::string_view Untold() const;
    void MarkTold() noexcept { told_ = text_.size(); }

private:
    // Appends `text` when room for the summary stays after it; false (and nothing appended)
    // otherwise.
    bool AppendKept(std::string_view text) noexcept;

    // Room for a closing text, for a step opened and failed at once ("Saving: ...Fail!"), and
    // for the summary.
    static constexpr std::size_t kRoom = 256;
    static constexpr std::size_t kSummaryRoom = 128;

    std::string text_;
    int lines_ = 0;
    std::size_t told_ = 0;
};

}  // namespace quorrel
