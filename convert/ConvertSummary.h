#pragma once

namespace quorrel {

// The counts that a Convert run ends with, as its summary line gives them.
struct ConvertSummary {
    int filesProcessed = 0;
    int errorCount = 0;
    bool aborted = false;  // Yes at the abort question, or the selection was cancelled
    // The run could not start for want of memory (nothing was logged); `aborted` is set too.
    bool outOfMemory = false;
};

}  // namespace quorrel
