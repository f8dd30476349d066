#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace quorrel {

// Text as the run log, the windows and the programs' messages show it: valid UTF-8 text as it is;
// each control character (bytes 0x01 to 0x1F, 0x7F, and the C1 controls U+0080 to U+009F, which
// UTF-8 writes as C2 80 to C2 9F) and each byte that is not part of valid UTF-8 as "\x" and two
// upper-case hex digits per byte, so that no file name can forge a line, send escape sequences to
// a terminal or come out garbled.
namespace ShownText {
std::string Of(std::string_view text);

// The length of Of(text).
std::size_t Length(std::string_view text);

// Appends Of(text) to `out`; asks for no memory when `out`'s capacity already holds it.
void Append(std::string& out, std::string_view text);

// Writes Of(text) to `stream` without asking for memory.
void Print(std::FILE* stream, std::string_view text);

// The length of the valid UTF-8 character (shortest form, no surrogate, at most U+10FFFF)
// that starts at `at` in `text`; 0 when the byte there starts none.
std::size_t Utf8Length(std::string_view text, std::size_t at);

}  // namespace ShownText

}  // namespace quorrel
