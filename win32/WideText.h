#pragma once

#include <string>
#include <string_view>

namespace quorrel {

// Text is UTF-8 inside the program and UTF-16 at the edge of the Win32 API.
namespace WideText {

std::wstring FromUtf8(std::string_view utf8);
std::string ToUtf8(std::wstring_view wide);

}  // namespace WideText

}  // namespace quorrel
