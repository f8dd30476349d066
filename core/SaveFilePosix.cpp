// The half of SaveFile for POSIX systems: unnamed files, descriptors relative to the folder, and
// open file description locks for the writes in place.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "core/NotRegularFile.h"
#include "core/SaveFileParts.h"
#include "core/Utf8Path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace quorrel {

namespace fs = std::filesystem;
using namespace SaveFileParts;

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

// Writes every byte at `offset`, in one call wherever the system takes them whole: 0, or the
// error.
int WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return 0;
}

// Cuts the file to `length`: 0, or the error.
int Truncate(int fd, off_t length) {
    while (::ftruncate(fd, length) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Waits for an exclusive lock on the whole file, held until the file is closed: 0, or the error.
// A file system that keeps no locks is written unlocked.
int LockWhole(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int command = F_SETLKW;
#ifdef F_OFD_SETLKW
    // Held by the open file description, not the process: another descriptor of this process
    // that closes the same file does not drop it.
    command = F_OFD_SETLKW;
#endif
    for (;;) {
        if (::fcntl(fd, command, &lock) == 0) return 0;
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EINVAL && command != F_SETLKW) {  // a kernel without such locks
            command = F_SETLKW;
            continue;
        }
        if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS) return 0;
        return error;
    }
}

// Makes sure the file can grow from `oldLength` to hold `bytes` before any byte of it changes: 0,
// or the error with the file as it was.
int Reserve(int fd, off_t oldLength, std::string_view bytes) {
    const off_t length = static_cast<off_t>(bytes.size());
    // A size limit of the process would stop the write part way.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(length) > limit.rlim_cur) {
        return EFBIG;
    }
    if (length == 0) return 0;
#ifdef __linux__
    // Blocks for every byte, old ones included (a sparse file has none under its holes), with
    // the length left as it is.
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) == 0) return 0;
        if (errno != EINTR) break;
    }
    if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
#endif
    // No reservation on this file system: the part beyond the old end is written first, and cut
    // off again when the disk cannot hold it. Writing over the old bytes then needs no more room.
    if (length <= oldLength) return 0;
    const int error = WriteAllAt(fd, bytes.substr(static_cast<std::size_t>(oldLength)), oldLength);
    if (error != 0) Truncate(fd, oldLength);
    return error;
}

// Writes `bytes` over the open target, the way an editor saves in place, under an exclusive lock.
// The new length is reserved first, so that a full disk fails the save with the old content as
// it was; the bytes then go over the old ones from the start, and the file is cut to length.
bool WriteInPlace(Descriptor& target, std::string_view bytes, std::string& reason) {
    int error = LockWhole(target.Get());
    struct stat status {};
    if (error == 0 && ::fstat(target.Get(), &status) != 0) error = errno;
    if (error == 0) error = Reserve(target.Get(), status.st_size, bytes);
    if (error == 0) error = WriteAllAt(target.Get(), bytes, 0);
    if (error == 0) error = Truncate(target.Get(), static_cast<off_t>(bytes.size()));
    const int closed = target.Close();  // and with it the lock
    if (error == 0) error = closed;
    return error == 0 || Fail(reason, error);
}

#ifdef __linux__
// The names of the file's extended attributes, each ended by a zero byte: 0, or the error. A file
// system without them gives none.
int AttributeNames(int fd, std::string& names) {
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) {
                names.clear();
                return 0;
            }
            return errno;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;  // ERANGE: the list grew meanwhile
    }
}

// The value of the attribute `name`: 0, or the error (ENODATA where the file has none).
int AttributeValue(int fd, const char* name, std::string& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return errno;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
}

// Calls `each` with every name of the zero-separated list.
template <typename Each>
void ForEachName(const std::string& names, Each each) {
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = names.find('\0', at);
        const std::string name = names.substr(at, end == std::string::npos ? end : end - at);
        if (!name.empty()) each(name);
        if (end == std::string::npos) break;
        at = end + 1;
    }
}

// Gives `to` exactly the extended attributes of `from` (an access control list is one): those
// `to` has already with the same value stay, others are set, and the ones `from` lacks (inherited
// from the folder, a label of the file system's) are removed. False where any of it is refused.
bool KeepAttributes(int from, int to) {
    std::string fromNames;
    std::string toNames;
    if (AttributeNames(from, fromNames) != 0 || AttributeNames(to, toNames) != 0) return false;
    bool kept = true;
    std::string value;
    std::string present;
    ForEachName(fromNames, [&](const std::string& name) {
        if (!kept) return;
        if (AttributeValue(from, name.c_str(), value) != 0) {
            kept = false;
            return;
        }
        if (AttributeValue(to, name.c_str(), present) == 0 && present == value) return;
        kept = ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0;
    });
    const std::string fromList = '\0' + fromNames;
    ForEachName(toNames, [&](const std::string& name) {
        if (!kept || fromList.find('\0' + name + '\0') != std::string::npos) return;
        kept = ::fremovexattr(to, name.c_str()) == 0 || errno == ENODATA;
    });
    return kept;
}
#else
bool KeepAttributes(int, int) {
    return true;
}
#endif

// The file that replaces the target, made in the target's folder: unnamed until it is whole,
// then linked to the target's name where none stands there, else to a short hidden name that is
// at once renamed over the target. Removed when it goes unless it took the target's name.
class NewFile {
public:
    explicit NewFile(int folder) : folder_(folder) {}
    ~NewFile() {
        if (!hidden_.empty()) ::unlinkat(folder_, hidden_.c_str(), 0);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes the whole file with `bytes` under `name`; where `old` is open, an existing target
    // with status `keep`, with its owner, group, mode and extended attributes: 0, kInPlace, or
    // the error.
    int Save(const char* name, int old, const struct stat* keep, std::string_view bytes) {
        const int error = SaveAs(true, name, old, keep, bytes);
        if (error != kNoUnnamedFile) return error;
        Discard();
        return SaveAs(false, name, old, keep, bytes);
    }

private:
    // Save, with an unnamed file or with a hidden name from the start: 0, kInPlace,
    // kNoUnnamedFile (unnamed only), or the error.
    int SaveAs(bool unnamed, const char* name, int old, const struct stat* keep,
               std::string_view bytes) {
        const mode_t mode = keep != nullptr ? keep->st_mode & 0777 : 0666;
        int error = unnamed ? OpenUnnamed(mode) : OpenHidden(mode);
        if (error == kNoUnnamedFile) return error;
        if (keep != nullptr && (error == EACCES || error == EPERM)) return kInPlace;
        if (error != 0) return error;
        if (keep != nullptr && (!KeepOwnerAndMode(*keep) || !KeepAttributes(old, file_.Get()))) {
            return kInPlace;
        }
        error = WriteAllAt(file_.Get(), bytes, 0);
        if (error != 0) return error;
        if (!unnamed) {
            // The name stood while the file was written; it is closed first, as a network file
            // system reports some write errors only then.
            if ((error = file_.Close()) != 0) return error;
            return RenameOver(name);
        }
        // Only the link and the rename stand between the whole file and the target's name.
        if (keep == nullptr) {
            error = LinkAs(name);
            if (error == 0) return file_.Close();
            if (error != EEXIST) return error;  // EEXIST: a link, or a file made meanwhile
        }
        do {
            hidden_ = HiddenName();
            error = LinkAs(hidden_.c_str());
            if (error != 0) hidden_.clear();
        } while (error == EEXIST && ++attempts_ < 64);
        if (error == 0) error = RenameOver(name);
        const int closed = file_.Close();
        return error != 0 ? error : closed;
    }

    void Discard() {
        file_ = Descriptor();
        if (!hidden_.empty()) ::unlinkat(folder_, hidden_.c_str(), 0);
        hidden_.clear();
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

    // Gives the unnamed file the name `name` in the folder: 0, EEXIST where the name is taken,
    // kNoUnnamedFile, or the error.
    int LinkAs(const char* name) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", file_.Get());
        int error = ::linkat(AT_FDCWD, self, folder_, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
#ifdef AT_EMPTY_PATH
        if (error == ENOENT) {  // no /proc: name the descriptor itself, where that is allowed
            error = ::linkat(file_.Get(), "", folder_, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
        }
#endif
        if (error == ENOENT || error == EPERM || error == EINVAL) return kNoUnnamedFile;
        return error;
    }

    // Renames the file from its hidden name over `name`: 0, or the error.
    int RenameOver(const char* name) {
        if (::renameat(folder_, hidden_.c_str(), folder_, name) != 0) return errno;
        hidden_.clear();
        return 0;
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
    int attempts_ = 0;
};

// Removes the leftovers in the open folder `folder`, shown as `shown`, and tells `handler`.
void RemoveLeftovers(int folder, const fs::path& shown, const SaveFile::LeftoverHandler& handler) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;  // a folder that may not be listed keeps what it holds
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsHiddenName(entry->d_name)) continue;
        struct stat status;
        if (::fstatat(listed, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || status.st_mtime > now - kLeftoverAge) {
            continue;
        }
        if (::unlinkat(listed, entry->d_name, 0) == 0) {
            handler(Utf8Path::FromPath(shown / entry->d_name));
        }
    }
    ::closedir(entries);
}

// Removes the open folder's leftovers unless this was done since the handler was installed.
void RemoveLeftoversOnce(int folder, const fs::path& shown) {
    struct stat status;
    if (::fstat(folder, &status) != 0) return;
    SweepOnce(
        std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino),
        [&](const SaveFile::LeftoverHandler& handler) { RemoveLeftovers(folder, shown, handler); });
}

}  // namespace

// Replaces `where`, a path that ends in a file name.
bool SaveFileParts::ReplaceFile(const fs::path& where, std::string_view bytes,
                                std::string& reason) {
    const std::string name = where.filename().native();
    const fs::path folderPath = where.has_parent_path() ? where.parent_path() : fs::path(".");
    const Descriptor folder(::open(folderPath.c_str(), kFolderFlags));
    if (!folder) return Fail(reason, errno);
    RemoveLeftoversOnce(folder.Get(), where.parent_path());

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
    const int error = made.Save(name.c_str(), old.Get(), old ? &existing : nullptr, bytes);
    if (error == kInPlace) return WriteInPlace(old, bytes, reason);
    return error == 0 || Fail(reason, error);
}

}  // namespace quorrel
