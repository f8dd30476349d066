#include "RunLog.h"

#include <new>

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
    text_.reserve(text_.size() + label.size() + ShownLength(path) + kRoom);
    text_.append(label);
    AppendShown(text_, path);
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

std::string RunLog::ShownPath(std::string_view path) {
    std::string shown;
    shown.reserve(ShownLength(path));
    AppendShown(shown, path);
    return shown;
}

void RunLog::PrintShown(std::FILE* stream, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsControl(static_cast<unsigned char>(text[i]))) continue;
        std::fwrite(text.data() + from, 1, i - from, stream);
        char escaped[4];
        EscapeInto(static_cast<unsigned char>(text[i]), escaped);
        std::fwrite(escaped, 1, sizeof escaped, stream);
        from = i + 1;
    }
    std::fwrite(text.data() + from, 1, text.size() - from, stream);
}

std::size_t RunLog::ShownLength(std::string_view path) {
    std::size_t length = path.size();
    for (const char c : path) {
        if (IsControl(static_cast<unsigned char>(c))) length += 3;
    }
    return length;
}

void RunLog::AppendShown(std::string& out, std::string_view path) {
    for (const char c : path) {
        if (IsControl(static_cast<unsigned char>(c))) {
            char escaped[4];
            EscapeInto(static_cast<unsigned char>(c), escaped);
            out.append(escaped, sizeof escaped);
        } else {
            out.push_back(c);
        }
    }
}

void RunLog::EscapeInto(unsigned char c, char out[4]) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHex[c >> 4];
    out[3] = kHex[c & 0x0F];
}
