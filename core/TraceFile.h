#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quorrel {

// A trace file opened for reading and read front to back through a buffer of its own. The
// position is an unsigned 64-bit count of bytes from the start and only moves forward; moving
// within what the buffer holds reads nothing again. A read succeeds only when the file holds every
// byte it asks for, and none lies beyond the end of the file as it was when opened.
class TraceFile {
public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Opens the UTF-8 `path` without waiting (a FIFO without a writer does not block the open),
    // then keeps it only when what was opened is a regular file. On failure `reason` says why:
    // the system's own text, or "not a regular file: ...".
    bool Open(const std::string& path, std::string& reason);

    // The file's length in bytes when it was opened.
    std::uint64_t Size() const { return size_; }
    // Bytes from the position to the end of the file; 0 when the position lies beyond it.
    std::uint64_t Remaining() const { return position_ < size_ ? size_ - position_ : 0; }

    void MoveTo(std::uint64_t position) { position_ = position; }
    void Skip(std::uint32_t bytes) { position_ += bytes; }

    // Reads `bytes` bytes at the position into `out` and moves past them. False when the file
    // cannot give them all; `reason` then holds the system's text, or is empty when the bytes lie
    // beyond the end of the file.
    bool Read(unsigned char* out, std::size_t bytes, std::string& reason);

private:
    // Reads up to `bytes` bytes at `offset` straight from the file; the count read, or -1 with
    // the system's text in `reason`.
    std::int64_t ReadAt(std::uint64_t offset, unsigned char* out, std::size_t bytes,
                        std::string& reason);

    static constexpr std::size_t kBufferSize = 64 * 1024;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
    std::uint64_t bufferStart_ = 0;  // the file offset of buffer_[0]
    std::size_t bufferLength_ = 0;   // how many bytes of buffer_ hold the file's bytes
};

}  // namespace quorrel
