#include "core/ShownText.h"

namespace quorrel {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool IsControl(unsigned char c) {
    return (c >= 0x01 && c <= 0x1F) || c == 0x7F;
}

// The length of the character at `at` when it stands as it is: valid UTF-8 and no control;
// 0 when the byte at `at` is escaped.
std::size_t TextLength(std::string_view text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (IsControl(lead)) return 0;
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    if (lead == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
        return 0;
    }
    return ShownText::Utf8Length(text, at);
}

// `c` as "\x" and two hex digits, into `out`.
void EscapeInto(unsigned char c, char out[4]) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHex[c >> 4];
    out[3] = kHex[c & 0x0F];
}

}  // namespace

std::size_t ShownText::Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong form
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(byte(at + i))) return 0;
    }
    return length;
}

std::string ShownText::Of(std::string_view text) {
    std::string shown;
    shown.reserve(Length(text));
    Append(shown, text);
    return shown;
}

std::size_t ShownText::Length(std::string_view text) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t unit = TextLength(text, i);
        length += unit == 0 ? 4 : unit;
        i += unit == 0 ? 1 : unit;
    }
    return length;
}

void ShownText::Append(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t unit = TextLength(text, i);
        if (unit == 0) {
            char escaped[4];
            EscapeInto(static_cast<unsigned char>(text[i]), escaped);
            out.append(escaped, sizeof escaped);
            ++i;
        } else {
            out.append(text.data() + i, unit);
            i += unit;
        }
    }
}

void ShownText::Print(std::FILE* stream, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t unit = TextLength(text, i);
        if (unit != 0) {
            i += unit;
            continue;
        }
        std::fwrite(text.data() + from, 1, i - from, stream);
        char escaped[4];
        EscapeInto(static_cast<unsigned char>(text[i]), escaped);
        std::fwrite(escaped, 1, sizeof escaped, stream);
        from = ++i;
    }
    std::fwrite(text.data() + from, 1, text.size() - from, stream);
}

}  // namespace quorrel
