#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/TracePoint.h"

namespace quorrel {

// Writes binary trace files in code. Every word of the file header and of each block header can
// be set; the defaults make a valid trace. Words are written big-endian.
//
//   auto bytes = TraceBuilder()
//                    .Block({.points = {{1000.0f, -98765}}})
//                    .Block({.blockKind = 1})
//                    .Bytes();
class TraceBuilder {
public:
    static constexpr std::uint32_t kFileMagic = 0xFD6E7F7A;
    static constexpr std::uint32_t kBlockMagic = 0x49B0F6AE;

    struct Block {
        std::vector<TracePoint> points{};
        std::uint32_t headerLength = 28;  // bytes beyond 28 are written as zeros
        std::uint32_t word1 = 0;
        std::optional<std::int32_t> pointCount{};  // default: points.size()
        std::uint32_t blockKind = 2;
        std::uint32_t word4 = 0;
        std::uint32_t word5 = 0;
        std::uint32_t blockMagic = kBlockMagic;
        // Raw X and Y words; when set they replace the words made from `points`.
        std::optional<std::vector<std::uint32_t>> xWords{};
        std::optional<std::vector<std::uint32_t>> yWords{};
    };

    // File header words. blockCount defaults to the number of blocks added.
    std::uint32_t word0 = 0;
    std::uint32_t firstBlockOffset = 24;  // gap bytes up to the offset are written as zeros
    std::uint32_t word2 = 0;
    std::uint32_t fileMagic = kFileMagic;
    std::optional<std::uint32_t> blockCount;
    std::uint32_t word5 = 0;

    TraceBuilder& Block(const Block& block);
    // Appends raw bytes after the blocks added so far.
    TraceBuilder& Raw(const std::vector<unsigned char>& bytes);
    TraceBuilder& RawWord(std::uint32_t word);

    std::vector<unsigned char> Bytes() const;
    // Writes Bytes() to `path`; throws std::runtime_error when it cannot.
    void Write(const std::string& path) const;

    // A realistic curve: `count` log-spaced points from `fromHz` to `toHz`, the level falling
    // from `fromDb` to `toDb` dB/Hz.
    static std::vector<TracePoint> Curve(int count, double fromHz = 10.0, double toHz = 1.0e7,
                                         double fromDb = -80.0, double toDb = -160.0);
    // A measured PLL as an engineer sees it: `count` log-spaced points from 10 Hz to 10 MHz,
    // 1/f^3 noise close in, a plateau near -98 dBc/Hz, peaking and roll-off past the loop's
    // bandwidth to a floor, a ripple, spurs one point wide, and about 1 dB of noise from a
    // fixed seed.
    static std::vector<TracePoint> NoisyPll(int count = 16001, unsigned seed = 1);

private:
    struct Piece {
        bool isBlock;
        struct Block block;
        std::vector<unsigned char> raw;
    };
    std::vector<Piece> pieces_;
    std::size_t blocks_ = 0;
};

// Paths here are UTF-8 strings.
// Writes `bytes` to `path`; throws std::runtime_error when it cannot.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
// The whole content of `path`; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
// `text` with the letters a-z turned into A-Z, as the reader turns a path.
std::string Upper(std::string text);

}  // namespace quorrel
