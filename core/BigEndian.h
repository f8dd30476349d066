#pragma once

#include <cstdint>
#include <cstring>

namespace quorrel {

// 32-bit big-endian (network order) words, decoded byte by byte so that the host's own byte order
// does not matter.
namespace BigEndian {
constexpr std::uint32_t Word(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// The float whose IEEE 754 bit pattern is `word`, every bit kept (NaN payloads included).
inline float FloatFromBits(std::uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The signed 32-bit integer whose two's complement bit pattern is `word`.
constexpr std::int32_t SignedFromBits(std::uint32_t word) {
    return static_cast<std::int32_t>(word);
}
}  // namespace BigEndian

}  // namespace quorrel
