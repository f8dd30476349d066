#include "SaveFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "NotRegularFile.h"
#include "Utf8Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Sets `reason` to the system's text for `error`; returns false.
bool Fail(std::string& reason, int error) {
    reason = std::strerror(error);
    return false;
}

std::uint64_t NextSuffix() {
    static std::atomic<std::uint64_t> state = [] {
        std::uint64_t seed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (std::uint64_t{device()} << 32) | device();
        } catch (...) {
        }
        return seed;
    }();
    // splitmix64
    std::uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A hidden name of fixed length, 25 bytes, for a file being written: ".quorrel-" and 16 hex
// digits, whatever the length of the target's own name.
std::string HiddenName() {
    char name[32];
    std::snprintf(name, sizeof name, ".quorrel-%016llx",
                  static_cast<unsigned long long>(NextSuffix()));
    return name;
}

}  // namespace

#ifndef _WIN32

namespace {

// Returned where a new file would not keep the target what it is, so it is written in place.
constexpr int kInPlace = -1;
// The system cannot give an unnamed file a name: a short hidden name is used instead.
constexpr int kNoUnnamedFile = -2;

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Sets `reason` for an existing target that is neither a regular file nor a folder.
bool FailNotRegular(std::string& reason, mode_t mode) {
    reason = NotRegularFile::Reason(mode);
    return false;
}

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes the descriptor now: 0, or the error that closing reported.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Writes every byte at the file's offset: 0, or the error.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Empties the open target and writes `bytes` into it, the way an editor saves in place.
bool WriteInPlace(Descriptor& target, std::string_view bytes, std::string& reason) {
    int error = ::ftruncate(target.Get(), 0) == 0 ? 0 : errno;
    if (error == 0) error = WriteAll(target.Get(), bytes);
    const int closed = target.Close();
    if (error == 0) error = closed;
    return error == 0 || Fail(reason, error);
}

// The file that replaces the target, made in the target's folder: unnamed while it is written,
// then under a short hidden name until it is renamed over the target. Removed when it goes
// unless it was renamed.
class NewFile {
public:
    explicit NewFile(int folder) : folder_(folder) {}
    ~NewFile() {
        if (!hidden_.empty()) ::unlinkat(folder_, hidden_.c_str(), 0);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes the whole file with `bytes`, with the owner, group and mode of `keep` where that
    // is an existing target: 0, kInPlace, or the error.
    int Make(const struct stat* keep, std::string_view bytes) {
        const int error = MakeAs(true, keep, bytes);
        if (error != kNoUnnamedFile) return error;
        file_ = Descriptor();
        return MakeAs(false, keep, bytes);
    }

    // Renames the finished file over `name`: 0, or the error.
    int RenameOver(const char* name) {
        if (::renameat(folder_, hidden_.c_str(), folder_, name) != 0) return errno;
        hidden_.clear();
        return 0;
    }

private:
    // Make, with an unnamed file that is then given a hidden name, or with a hidden name from
    // the start: 0, kInPlace, kNoUnnamedFile (unnamed only), or the error.
    int MakeAs(bool unnamed, const struct stat* keep, std::string_view bytes) {
        const mode_t mode = keep != nullptr ? keep->st_mode & 0777 : 0666;
        int error = unnamed ? OpenUnnamed(mode) : OpenHidden(mode);
        if (error == kNoUnnamedFile) return error;
        if (keep != nullptr && (error == EACCES || error == EPERM)) return kInPlace;
        if (error != 0) return error;
        if (keep != nullptr && !KeepOwnerAndMode(*keep)) return kInPlace;
        error = WriteAll(file_.Get(), bytes);
        if (error == 0 && unnamed) error = LinkHidden();
        return error != 0 ? error : file_.Close();
    }

    int OpenUnnamed(mode_t mode) {
#ifdef O_TMPFILE
        file_ = Descriptor(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file_) return 0;
        // EISDIR: a kernel without unnamed files; EOPNOTSUPP: a file system without them.
        if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) return errno;
#else
        (void)mode;
#endif
        return kNoUnnamedFile;
    }

    int OpenHidden(mode_t mode) {
        for (int attempt = 0; attempt < 64; ++attempt) {
            std::string name = HiddenName();
            file_ = Descriptor(::openat(
                folder_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file_) {
                hidden_ = std::move(name);
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    // Gives the unnamed file a short hidden name.
    int LinkHidden() {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", file_.Get());
        for (int attempt = 0; attempt < 64; ++attempt) {
            std::string name = HiddenName();
            int error =
                ::linkat(AT_FDCWD, self, folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
#ifdef AT_EMPTY_PATH
            if (error == ENOENT) {  // no /proc: name the descriptor itself, where that is allowed
                error = ::linkat(file_.Get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0
                            ? 0
                            : errno;
            }
#endif
            if (error == 0) {
                hidden_ = std::move(name);
                return 0;
            }
            if (error == ENOENT || error == EPERM || error == EINVAL) return kNoUnnamedFile;
            if (error != EEXIST) return error;
        }
        return EEXIST;
    }

    bool KeepOwnerAndMode(const struct stat& target) {
        struct stat made;
        if (::fstat(file_.Get(), &made) != 0) return false;
        const bool chown = made.st_uid != target.st_uid || made.st_gid != target.st_gid;
        if (chown && ::fchown(file_.Get(), target.st_uid, target.st_gid) != 0) return false;
        // A change of owner clears the set-user-ID and set-group-ID bits, so the mode follows it.
        const mode_t mode = target.st_mode & 07777;
        return (!chown && (made.st_mode & 07777) == mode) || ::fchmod(file_.Get(), mode) == 0;
    }

    int folder_;
    Descriptor file_;
    std::string hidden_;
};

// Replaces `where`, a path that ends in a file name.
bool ReplaceFile(const fs::path& where, std::string_view bytes, std::string& reason) {
    const std::string name = where.filename().native();
    const Descriptor folder(
        ::open(where.has_parent_path() ? where.parent_path().c_str() : ".", kFolderFlags));
    if (!folder) return Fail(reason, errno);

    // Look at what the name holds without opening it: a link is replaced like a missing file,
    // and a pipe or device is never opened, so nothing can block.
    struct stat existing;
    const bool found = ::fstatat(folder.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno != ENOENT) return Fail(reason, errno);
    Descriptor old;
    if (found && !S_ISLNK(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) return Fail(reason, EISDIR);
        if (!S_ISREG(existing.st_mode)) return FailNotRegular(reason, existing.st_mode);
        // Opening for writing proves the target may be written. It is checked again once open,
        // in case another file took the name in between.
        old = Descriptor(::openat(folder.Get(), name.c_str(),
                                  O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!old) return Fail(reason, errno);
        if (::fstat(old.Get(), &existing) != 0) return Fail(reason, errno);
        if (!S_ISREG(existing.st_mode)) return FailNotRegular(reason, existing.st_mode);
        if (existing.st_nlink > 1) return WriteInPlace(old, bytes, reason);
    }

    NewFile made(folder.Get());
    int error = made.Make(old ? &existing : nullptr, bytes);
    if (error == kInPlace) return WriteInPlace(old, bytes, reason);
    if (error == 0) error = made.RenameOver(name.c_str());
    return error == 0 || Fail(reason, error);
}

}  // namespace

#else  // _WIN32

namespace {

// Writes every byte, flushes and closes `file`: 0, or the error.
int WriteAndClose(std::FILE* file, std::string_view bytes) {
    errno = 0;
    bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

// Empties the open target and writes `bytes` into it, the way an editor saves in place.
bool WriteInPlace(int target, std::string_view bytes, std::string& reason) {
    if (const int error = _chsize_s(target, 0); error != 0) {
        _close(target);
        return Fail(reason, error);
    }
    std::FILE* file = _fdopen(target, "wb");
    if (file == nullptr) {
        const int error = errno;
        _close(target);
        return Fail(reason, error);
    }
    const int error = WriteAndClose(file, bytes);
    return error == 0 || Fail(reason, error);
}

// Replaces `where`, a path that ends in a file name.
bool ReplaceFile(const fs::path& where, std::string_view bytes, std::string& reason) {
    std::error_code ec;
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
        fs::rename(hidden, where, ec);
        if (!ec) return true;
        reason = ec.message();
    } else {
        Fail(reason, error);
    }
    fs::remove(hidden, ec);
    return false;
}

}  // namespace

#endif

bool SaveFile::Replace(const std::string& target, std::string_view bytes, std::string& reason) {
    reason.clear();
    if (target.empty()) return Fail(reason, ENOENT);
    const fs::path where = Utf8Path::ToPath(target);
    if (!where.has_filename()) return Fail(reason, EISDIR);
    return ReplaceFile(where, bytes, reason);
}
