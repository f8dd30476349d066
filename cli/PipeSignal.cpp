/*
 * Sets SIGPIPE to be ignored, on platforms other than Windows.
 */
#include "cli/PipeSignal.h"

#include <csignal>

namespace quorrel {

void PipeSignal::Ignore() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace quorrel
