#include "core/WarningHook.h"

#include <cstdio>
#include <utility>

namespace quorrel {

namespace {
// The calling thread's handler, owned by the Scoped that installed it. A plain pointer: MinGW's
// emulated thread storage is freed before the destructors of what it holds run when a thread
// ends, so nothing with a destructor may live there.
thread_local const WarningHook::Handler* current = nullptr;
}  // namespace

WarningHook::Scoped::Scoped(Handler handler)
    : handler_(std::move(handler)), previous_(std::exchange(current, &handler_)) {}

WarningHook::Scoped::~Scoped() {
    current = previous_;
}

void WarningHook::Show(std::string_view text, std::string_view caption) {
    if (current != nullptr && *current) {
        (*current)(text, caption);
        return;
    }
    Print(stderr, caption, text);
}

void WarningHook::Print(std::FILE* stream, std::string_view caption, std::string_view text) {
    const bool endsInLineFeed = !text.empty() && text.back() == '\n';
    std::fprintf(stream, "%.*s: %.*s%s", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data(), endsInLineFeed ? "" : "\n");
}

}  // namespace quorrel
