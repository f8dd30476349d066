// The half of SaveFile for Windows: a hidden file renamed over the target through the C runtime's
// wide-character calls.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/NotRegularFile.h"
#include "core/SaveFileParts.h"
#include "core/Utf8Path.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace quorrel {

namespace fs = std::filesystem;
using namespace SaveFileParts;

namespace {

// Writes every byte, flushes, cuts the file to their length where `cut` says so and closes
// `file`: 0, or the error.
int WriteAndClose(std::FILE* file, std::string_view bytes, bool cut = false) {
    errno = 0;
    bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    if (error == 0 && cut) error = _chsize_s(_fileno(file), static_cast<__int64>(bytes.size()));
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

// Renames `from` over `to`. Windows refuses to replace a file that another handle holds open
// without sharing its deletion, as a reader does for the moment it reads it: a scanner of the
// system's, or a trace of the same run read ahead on another thread. Such a refusal is tried
// again for a while before it counts.
void RenameOver(const fs::path& from, const fs::path& to, std::error_code& ec) {
    constexpr auto kPatience = std::chrono::seconds(2);
    constexpr auto kPause = std::chrono::milliseconds(10);
    const auto until = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        fs::rename(from, to, ec);
        if (ec != std::errc::permission_denied || std::chrono::steady_clock::now() >= until) return;
        std::this_thread::sleep_for(kPause);
    }
}

// Writes `bytes` over the open target, the way an editor saves in place. A longer text takes its
// length first, so that a disk that cannot hold it fails the save with the old content as it
// was; the bytes then go over the old ones from the start, and the file is cut to length.
bool WriteInPlace(int target, std::string_view bytes, std::string& reason) {
    const __int64 length = static_cast<__int64>(bytes.size());
    const __int64 old = _filelengthi64(target);
    int error = old < 0 ? errno : 0;
    if (error == 0 && length > old && (error = _chsize_s(target, length)) != 0) {
        _chsize_s(target, old);
    }
    std::FILE* file = error == 0 ? _fdopen(target, "wb") : nullptr;
    if (file == nullptr) {
        if (error == 0) error = errno;
        _close(target);
        return Fail(reason, error);
    }
    error = WriteAndClose(file, bytes, true);
    return error == 0 || Fail(reason, error);
}

// The leftover `name` in `folder` as the run names paths: the folder as given, then "/" and the
// name (no "/" after a folder that ends in a separator or a drive, and none before a name alone).
std::string ShownLeftover(const fs::path& folder, const std::string& name) {
    std::string shown = Utf8Path::FromPath(folder);
    if (!shown.empty() && shown.back() != '/' && shown.back() != '\\' && shown.back() != ':') {
        shown += '/';
    }
    return shown + name;
}

// Removes the leftovers in `folder`, unless this was done since the handler was installed.
void RemoveLeftoversOnce(const fs::path& folder) {
    const fs::path listed = folder.empty() ? fs::path(".") : folder;
    std::error_code ec;
    const fs::path real = fs::canonical(listed, ec);
    if (ec) return;
    SweepOnce(Utf8Path::FromPath(real), [&](const SaveFile::LeftoverHandler& handler) {
        const auto oldest = fs::file_time_type::clock::now() - std::chrono::seconds(kLeftoverAge);
        std::error_code listing;
        for (fs::directory_iterator it(listed, listing), end; !listing && it != end;
             it.increment(listing)) {
            const std::string name = Utf8Path::FromPath(it->path().filename());
            std::error_code entry;
            if (!IsHiddenName(name.c_str()) || !fs::is_regular_file(it->symlink_status(entry)) ||
                it->last_write_time(entry) > oldest || entry) {
                continue;
            }
            if (fs::remove(it->path(), entry) && !entry) {
                handler(ShownLeftover(folder, name));
            }
        }
    });
}

}  // namespace

// Replaces `where`, a path that ends in a file name.
bool SaveFileParts::ReplaceFile(const fs::path& where, std::string_view bytes,
                                std::string& reason) {
    std::error_code ec;
    RemoveLeftoversOnce(where.parent_path());
    const fs::file_status status = fs::symlink_status(where, ec);
    if (fs::is_directory(status)) return Fail(reason, EISDIR);
    const bool regular = fs::is_regular_file(status);
    if (fs::exists(status) && !regular && !fs::is_symlink(status)) {
        reason = NotRegularFile::kReason;
        return false;
    }
    int old = -1;
    if (regular) {
        old = _wopen(where.c_str(), _O_WRONLY | _O_BINARY);
        if (old < 0) return Fail(reason, errno);
        if (fs::hard_link_count(where, ec) > 1) return WriteInPlace(old, bytes, reason);
    }

    fs::path hidden;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        hidden = where.parent_path() / Utf8Path::ToPath(HiddenName());
        fd = _wopen(hidden.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        if (old >= 0 && error == EACCES) return WriteInPlace(old, bytes, reason);
        if (old >= 0) _close(old);
        return Fail(reason, error);
    }
    if (old >= 0) _close(old);  // an open target cannot be renamed over
    std::FILE* file = _fdopen(fd, "wb");
    int error = file == nullptr ? errno : WriteAndClose(file, bytes);
    if (file == nullptr) _close(fd);
    if (error == 0) {
        RenameOver(hidden, where, ec);
        if (!ec) return true;
        reason = ec.message();
    } else {
        Fail(reason, error);
    }
    fs::remove(hidden, ec);
    return false;
}

}  // namespace quorrel
