#pragma once

namespace quorrel {

// The signal a write to a pipe without a reader raises.
namespace PipeSignal {
// A reader that goes away (PROGRAM DIR | head) must not end the run: from now on such a write
// fails with EPIPE instead, the run goes on to its end and the program says at the end that
// its output could not be written. Nothing on Windows, which has no such signal.
void Ignore();
}  // namespace PipeSignal

}  // namespace quorrel
