#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>

namespace quorrel {

// Bytes in memory read front to back, with the same reads as a TraceFile: a bounded reader that
// takes no length on trust. The position is an unsigned 64-bit count of bytes from the start and
// only moves forward; past the end it reads nothing. A read succeeds only when every byte it asks
// for lies inside the bytes; nothing is ever read outside them.
class ByteReader {
public:
    explicit ByteReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::uint64_t Size() const { return bytes_.size(); }
    // Bytes from the position to the end; 0 when the position lies beyond it.
    std::uint64_t Remaining() const { return position_ < Size() ? Size() - position_ : 0; }

    void MoveTo(std::uint64_t position) { position_ = position; }
    // Moves `bytes` forward; a position that would pass 2^64 stays at the largest one.
    void Skip(std::uint32_t bytes) {
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - position_;
        position_ = bytes > room ? std::numeric_limits<std::uint64_t>::max() : position_ + bytes;
    }

    // Copies `bytes` bytes at the position to `out` and moves past them. False, with nothing
    // copied and the position as it was, when fewer remain; `reason` is then empty (bytes in
    // memory have no read errors of their own, only an end).
    bool Read(unsigned char* out, std::size_t bytes, std::string& reason) {
        reason.clear();
        if (bytes > Remaining()) return false;
        if (bytes != 0) std::memcpy(out, bytes_.data() + position_, bytes);
        position_ += bytes;
        return true;
    }

private:
    std::span<const unsigned char> bytes_;
    std::uint64_t position_ = 0;
};

}  // namespace quorrel
