#include "RunLog.h"

#include <new>

#include "ShownText.h"

bool RunLog::Start() noexcept {
    text_.clear();
    try {
        text_.reserve(kRoom);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void RunLog::Open(std::string_view label, std::string_view path) {
    // Asking first leaves the log as it was when the memory cannot be had.
    text_.reserve(text_.size() + label.size() + ShownText::Length(path) + kRoom);
    text_.append(label);
    ShownText::Append(text_, path);
}

bool RunLog::Close(std::string_view first, std::string_view second) noexcept {
    const std::size_t after = text_.size() + first.size() + second.size();
    if (after + kSummaryRoom > text_.capacity()) return false;
    text_.append(first);
    text_.append(second);
    return true;
}

void RunLog::End(std::string_view summary) noexcept {
    if (text_.size() + summary.size() <= text_.capacity()) text_.append(summary);
}

void RunLog::Replace(std::string_view text) noexcept {
    if (text.size() <= text_.capacity()) text_.assign(text);
}
