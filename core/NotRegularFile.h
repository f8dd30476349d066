#pragma once

namespace quorrel {

// Why a file that is not a regular one cannot be read or written as a trace or a CSV, worded
// for a user.
namespace NotRegularFile {
// The reason where the kind of file is not known.
inline constexpr char kReason[] = "not a regular file";

// The reason for a file of the kind that the file type bits of `mode` (a st_mode) give:
// kReason followed by ": a folder", ": a pipe (FIFO)", ": a device" or ": a socket", or
// kReason alone for any other kind.
const char* Reason(unsigned mode);
}  // namespace NotRegularFile

}  // namespace quorrel
