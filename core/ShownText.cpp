#include "ShownText.h"

std::string ShownText::Of(std::string_view text) {
    std::string shown;
    shown.reserve(Length(text));
    Append(shown, text);
    return shown;
}

std::size_t ShownText::Length(std::string_view text) {
    std::size_t length = text.size();
    for (const char c : text) {
        if (IsControl(static_cast<unsigned char>(c))) length += 3;
    }
    return length;
}

void ShownText::Append(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (IsControl(static_cast<unsigned char>(c))) {
            char escaped[4];
            EscapeInto(static_cast<unsigned char>(c), escaped);
            out.append(escaped, sizeof escaped);
        } else {
            out.push_back(c);
        }
    }
}

void ShownText::Print(std::FILE* stream, std::string_view text) {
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

void ShownText::EscapeInto(unsigned char c, char out[4]) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHex[c >> 4];
    out[3] = kHex[c & 0x0F];
}
