/*
 * Opens a trace file, keeps it only if it is a regular file, and serves forward reads through a 64
 * KiB buffer. StatOf, IsRegular and Close hide the platform calls. Open must succeed before Read,
 * since it sets fd_, size_ and the buffer. Read copies from the buffer when the position lies in
 * it, reads large requests straight into the caller's memory, and otherwise refills the buffer
 * through ReadAt.
 */
#include "core/TraceFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/NotRegularFile.h"
#include "core/Utf8Path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorrel {

namespace {

#ifdef _WIN32
using Stat = struct _stat64;
int StatOf(int fd, Stat& st) {
    return _fstat64(fd, &st);
}
bool IsRegular(unsigned mode) {
    return (mode & _S_IFMT) == _S_IFREG;
}
void Close(int fd) {
    _close(fd);
}
#else
using Stat = struct stat;
int StatOf(int fd, Stat& st) {
    return ::fstat(fd, &st);
}
bool IsRegular(mode_t mode) {
    return S_ISREG(mode);
}
void Close(int fd) {
    ::close(fd);
}
#endif

}  // namespace

TraceFile::~TraceFile() {
    if (fd_ >= 0) Close(fd_);
}

bool TraceFile::Open(const std::string& path, std::string& reason) {
    const std::filesystem::path native = Utf8Path::ToPath(path);
#ifdef _WIN32
    const int fd = _wopen(native.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer; a regular file reads the same.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
    if (fd < 0) {
        const int error = errno;
#ifdef _WIN32
        // Windows refuses to open a folder as a file ("Permission denied"): say what it is.
        std::error_code ec;
        if (error == EACCES && std::filesystem::is_directory(native, ec)) {
            reason = NotRegularFile::Reason(_S_IFDIR);
            return false;
        }
#else
        // A socket cannot be opened at all: say what it is rather than "No such device".
        struct stat st;
        if (error == ENXIO && ::stat(native.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            reason = NotRegularFile::Reason(st.st_mode);
            return false;
        }
#endif
        reason = std::strerror(error);
        return false;
    }
    // What was opened is what is checked: a name swapped after the open changes nothing.
    Stat st;
    if (StatOf(fd, st) != 0) {
        reason = std::strerror(errno);
        Close(fd);
        return false;
    }
    if (!IsRegular(st.st_mode)) {
        reason = NotRegularFile::Reason(st.st_mode);
        Close(fd);
        return false;
    }
    fd_ = fd;
    // A negative st_size is taken as 0, so Remaining stays 0 and every nonempty Read fails.
    size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    buffer_.reset(new unsigned char[kBufferSize]);
    return true;
}

std::int64_t TraceFile::ReadAt(std::uint64_t offset, unsigned char* out, std::size_t bytes,
                               std::string& reason) {
    std::size_t done = 0;
#ifdef _WIN32
    // _read has no offset of its own, so the file position is set first; on POSIX, pread takes the
    // offset on each call.
    if (_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0) {
        reason = std::strerror(errno);
        return -1;
    }
#endif
    while (done < bytes) {
        // Each call asks for at most INT_MAX bytes, since _read takes an int-sized count; a 3 GiB
        // request goes in two pieces.
        const std::size_t piece = std::min<std::size_t>(bytes - done, INT_MAX);
#ifdef _WIN32
        const int got = _read(fd_, out + done, static_cast<unsigned>(piece));
#else
        const ssize_t got = ::pread(fd_, out + done, piece, static_cast<off_t>(offset + done));
#endif
        if (got < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            return -1;
        }
        if (got == 0) break;  // the file ends here
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool TraceFile::Read(unsigned char* out, std::size_t bytes, std::string& reason) {
    reason.clear();
    if (bytes == 0) return true;
    // Remaining uses size_ from the open, so a read past that end fails with `reason` empty; a
    // file never opened fails the same way.
    if (fd_ < 0 || bytes > Remaining()) return false;
    while (bytes > 0) {
        // After MoveTo, position_ may lie before bufferStart_, so both bounds are tested, and the
        // unsigned subtraction only runs once position_ >= bufferStart_.
        if (position_ >= bufferStart_ && position_ - bufferStart_ < bufferLength_) {
            const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
            const std::size_t piece = std::min(bytes, bufferLength_ - at);
            std::memcpy(out, buffer_.get() + at, piece);
            out += piece;
            bytes -= piece;
            position_ += piece;
            continue;
        }
        // With the buffer used up, a remainder of at least 64 KiB skips it and is read directly,
        // leaving the buffer's old window in place.
        if (bytes >= kBufferSize) {  // large enough to go past the buffer
            const std::int64_t got = ReadAt(position_, out, bytes, reason);
            if (got != static_cast<std::int64_t>(bytes)) return false;
            position_ += bytes;
            return true;
        }
        // Remaining was checked, so size_ - position_ is positive here, and the fill stops at the
        // file's end: at position 100000 in a 120000-byte file it is 20000, not 65536.
        const std::size_t fill =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, size_ - position_));
        const std::int64_t got = ReadAt(position_, buffer_.get(), fill, reason);
        if (got <= 0) return false;  // an error, or the file became shorter after the open
        bufferStart_ = position_;
        bufferLength_ = static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace quorrel
