#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/SaveFile.h"

namespace quorrel {

// What SaveFile's POSIX and Windows halves share (SaveFile.cpp), and the one function each half
// gives (SaveFilePosix.cpp, SaveFileWindows.cpp: CMake builds the system's own).
namespace SaveFileParts {

// Replaces `where`, a path that ends in a file name: SaveFile::Replace past its checks of the
// target's name.
bool ReplaceFile(const std::filesystem::path& where, std::string_view bytes, std::string& reason);

// Sets `reason` to the system's text for `error`; returns false.
bool Fail(std::string& reason, int error);

// A hidden name of fixed length, 25 bytes, for a file being written: ".quorrel-" and 16 hex
// digits, whatever the length of the target's own name.
std::string HiddenName();

// Whether `name` is of the hidden-name pattern: ".quorrel-" and 16 lower-case hex digits.
bool IsHiddenName(const char* name);

// A file of the hidden-name pattern whose content has not changed for this long, in seconds, is
// a leftover: a live save holds its hidden name for an instant.
constexpr std::time_t kLeftoverAge = 10 * 60;

// Calls `remove` with the installed handler, unless none is installed or the folder with
// identity `key` was looked through since it was.
void SweepOnce(const std::string& key,
               const std::function<void(const SaveFile::LeftoverHandler&)>& remove);

}  // namespace SaveFileParts

}  // namespace quorrel
