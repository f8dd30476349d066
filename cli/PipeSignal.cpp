#include "PipeSignal.h"

#include <csignal>

void PipeSignal::Ignore() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
