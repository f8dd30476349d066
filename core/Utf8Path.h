#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorrel {

// Paths are UTF-8 narrow strings everywhere inside the program. They become the platform's own
// form only where a file is opened, listed or renamed, through these two functions (on Windows a
// narrow std::filesystem::path constructor would take the ANSI code page instead).
namespace Utf8Path {

inline std::filesystem::path ToPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace Utf8Path

}  // namespace quorrel
