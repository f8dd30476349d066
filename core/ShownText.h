#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Text as the run log and the programs' messages show it: each control character (bytes 0x01 to
// 0x1F, and 0x7F) as "\x" and two upper-case hex digits, every other byte as it is, so that no
// file name can forge a line or send escape sequences to a terminal.
class ShownText {
public:
    static std::string Of(std::string_view text);

    // The length of Of(text).
    static std::size_t Length(std::string_view text);

    // Appends Of(text) to `out`; asks for no memory when `out`'s capacity already holds it.
    static void Append(std::string& out, std::string_view text);

    // Writes Of(text) to `stream` without asking for memory.
    static void Print(std::FILE* stream, std::string_view text);

private:
    static bool IsControl(unsigned char c) { return (c >= 0x01 && c <= 0x1F) || c == 0x7F; }
    // `c` as "\x" and two hex digits, into `out`.
    static void EscapeInto(unsigned char c, char out[4]);
};
