#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorrel {

// What tells one state of a file from another without reading it: which file a path leads to
// (links followed), its length and the time its content last changed. A file replaced by a rename,
// written in place or grown has another stamp.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;  // 0 where the system has no such number
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's own units
    std::int64_t changed = 0;   // the file's own record last changed; 0 where not known

    // The stamp of the file at the UTF-8 `path`; nothing when it cannot be examined.
    static std::optional<FileStamp> Of(const std::string& path);

    bool operator==(const FileStamp&) const = default;
};

}  // namespace quorrel
