#pragma once

#include <string_view>

#include "convert/ConvertSummary.h"
#include "convert/RunStep.h"

namespace quorrel {

// What a Convert run tells as it goes, in this order: it started (its log is empty), then text
// appended to its log, each step as it ends, and the reader's messages, and at last its summary.
// Every call comes from the thread that runs the run. An observer that throws std::bad_alloc
// misses that call only: text it could not take comes again with the next text appended.
class RunObserver {
public:
    // A run began; its log is empty.
    virtual void RunStarted() = 0;

    // `text` was appended to the log: a step's opening text ("Loading: " and the path), its
    // closing text, or both at once (a save), or the summary.
    virtual void Appended(std::string_view text) = 0;

    // A step ended; called after the text that closes it was appended.
    virtual void StepEnded(const RunStep& step) = 0;

    // One of the reader's two messages; the run waits until this returns.
    virtual void Warning(std::string_view text, std::string_view caption) = 0;

    // The run ended with `summary`.
    virtual void RunEnded(const ConvertSummary& summary) = 0;

protected:
    ~RunObserver() = default;
};

}  // namespace quorrel
