#pragma once

#include <string_view>

namespace quorrel {

// One step of a Convert run that has ended: a trace loaded or an output saved, or the attempt.
// The texts are valid only while the observer handles the step.
struct RunStep {
    enum class Kind { Load, Save };

    Kind kind = Kind::Load;
    // The trace (a load) or the output (a save: as the log shows it when named automatically, the
    // chosen path when asked for; the trace when memory ran out before the output was named), as
    // given: the log shows its control characters escaped.
    std::string_view path;
    bool succeeded = false;
    // Why it failed, worded for a user; empty on success. The log's text never carries it.
    std::string_view reason;
    // The log's line (counted from 0, one per line feed) that holds the step's text.
    int line = 0;
};

}  // namespace quorrel
