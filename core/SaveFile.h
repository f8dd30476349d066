#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace quorrel {

// Writes a file so that its target holds either the old content or the whole new one.
namespace SaveFile {
// Makes `bytes` the whole content of the file `target` (a UTF-8 path). Returns true on
// success; on failure false, with `reason` saying why in words for a user, and an existing
// target keeps its content wherever it could be kept.
//
// The bytes go into a new file in the target's folder that has no name until it is whole
// and carries the existing target's owner, group, mode and extended attributes (access
// control lists and security labels among them). Where no file stands at the name, the new
// file is then linked straight to it; otherwise it gets a short hidden name of fixed length
// (".quorrel-" and 16 hex digits) that it is at once renamed from over the target. Where the
// system has no unnamed files, the hidden name is the file's from the start.
//
// Where a rename would not keep the file what it was (the target has other hard links, its
// owner, group or one of its extended attributes cannot be given to a new file) or the
// folder refuses a new file while the target may be written, the target is written in place
// under an exclusive lock (an open file description lock on Linux), so that two programs
// never mix their texts: the new length is reserved first, so that a disk that cannot hold
// it fails the save with the old content untouched, the bytes are written over the old ones
// from the start in one write where the system takes it whole, and only then is the file cut
// to its new length.
//
// A symbolic link at the target's name is replaced by the new file, never written through;
// links among the folders of the path are followed. A target that is a folder, a pipe, a
// device or a socket fails at once, without being opened; so does a target that exists but
// cannot be opened for writing, or one in a folder that does not exist.
bool Replace(const std::string& target, std::string_view bytes, std::string& reason);

// Told the path of each leftover that a save removed (the target's folder joined with the
// file's name, UTF-8).
using LeftoverHandler = std::function<void(std::string_view path)>;

// Installs `handler` and returns the previous one. While a handler is installed, the first
// save into each folder removes the files of the hidden-name pattern there whose content
// last changed more than ten minutes ago (a save that was cut off left them; a live save
// holds its hidden name for an instant) and names each to the handler. Installing a handler
// starts anew: each folder is looked through again at its next save. With no handler
// installed (the default) nothing is removed.
LeftoverHandler OnLeftoverRemoved(LeftoverHandler handler);

// Writes "PROGRAM: PATH: " and kLeftoverRemoved to `stream` as one line, the path's control
// characters escaped as the run log shows them: the line each program gives for a removed
// leftover on standard error.
void PrintLeftoverRemoved(std::FILE* stream, std::string_view program, std::string_view path);

inline constexpr char kLeftoverRemoved[] = "left by a save that was cut off; removed";
}  // namespace SaveFile

}  // namespace quorrel
