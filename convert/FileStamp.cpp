/*
 * Reads a file's stamp from its metadata without opening it. On Windows std::filesystem gives only
 * the size and last write time, so device, inode and changed stay 0. Elsewhere stat, which follows
 * links, fills every field.
 */
#include "convert/FileStamp.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>

#include "core/Utf8Path.h"
#else
#include <sys/stat.h>

#include <ctime>

namespace quorrel {

namespace {
std::int64_t Nanoseconds(const timespec& time) {
    // Whole seconds scaled to nanoseconds plus the fraction; 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}
}  // namespace

}  // namespace quorrel

#endif

namespace quorrel {

std::optional<FileStamp> FileStamp::Of(const std::string& path) {
#ifdef _WIN32
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path where = Utf8Path::ToPath(path);
    FileStamp stamp;
    stamp.size = fs::file_size(where, ec);
    if (ec) return std::nullopt;
    const auto time = fs::last_write_time(where, ec);
    if (ec) return std::nullopt;
    // The clock's raw tick count, so a stamp compares only with stamps taken on the same system.
    stamp.modified = static_cast<std::int64_t>(time.time_since_epoch().count());
    return stamp;
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
#ifdef __APPLE__
    stamp.modified = Nanoseconds(st.st_mtimespec);
    stamp.changed = Nanoseconds(st.st_ctimespec);
#else
    stamp.modified = Nanoseconds(st.st_mtim);
    stamp.changed = Nanoseconds(st.st_ctim);
#endif
    return stamp;
#endif
}

}  // namespace quorrel
