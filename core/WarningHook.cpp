#include "WarningHook.h"

#include <cstdio>
#include <utility>

namespace {
WarningHook::Handler& Current() {
    thread_local WarningHook::Handler handler;
    return handler;
}
}  // namespace

WarningHook::Handler WarningHook::Install(Handler handler) {
    return std::exchange(Current(), std::move(handler));
}

void WarningHook::Show(std::string_view text, std::string_view caption) {
    if (Current()) {
        Current()(text, caption);
        return;
    }
    Print(stderr, caption, text);
}

void WarningHook::Print(std::FILE* stream, std::string_view caption, std::string_view text) {
    const bool endsInLineFeed = !text.empty() && text.back() == '\n';
    std::fprintf(stream, "%.*s: %.*s%s", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data(), endsInLineFeed ? "" : "\n");
}
