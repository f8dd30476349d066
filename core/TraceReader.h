#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/TracePoint.h"

namespace quorrel {

// The binary trace format and the walk through its blocks, step by step, over any source that
// reads front to back as a TraceFile does (the file itself, or a ByteReader over bytes in
// memory). Every word is 32 bits wide and big-endian.
namespace TraceReader {
inline constexpr std::size_t kFileHeaderLength = 24;
inline constexpr std::size_t kBlockHeaderLength = 28;
// The most points a block may hold (32000, not 32767).
inline constexpr std::int32_t kMaxPointCount = 32000;

// The file header's six words in host order.
struct FileHeader {
    std::uint32_t words[6];
    std::uint32_t FirstBlockOffset() const { return words[1]; }
    std::uint32_t BlockCount() const { return words[4]; }
};

// A block header's seven words in host order.
struct BlockHeader {
    std::uint32_t words[7];
    std::uint32_t HeaderLength() const { return words[0]; }
    std::int32_t PointCount() const { return static_cast<std::int32_t>(words[2]); }
    // At least 28 bytes long, kind 2, word 4 zero, the block magic word, 0 to 32000 points.
    bool IsValid() const;
};

FileHeader DecodeFileHeader(std::span<const unsigned char, kFileHeaderLength> bytes);
BlockHeader DecodeBlockHeader(std::span<const unsigned char, kBlockHeaderLength> bytes);
// Why `header` is not a trace's ("the file header is not a trace's: ..."), or that it counts
// no block; empty when the blocks can be visited.
std::string FileHeaderFault(const FileHeader& header);
// Decodes `count` points from the big-endian X and Y arrays into `points`, which takes
// exactly `count` points. On std::bad_alloc `points` is as it was.
void DecodeArrays(const unsigned char* x, const unsigned char* y, std::size_t count,
                  std::vector<TracePoint>& points);

enum class Outcome {
    Loaded,   // at least one valid block, every valid block's arrays whole
    Failed,   // `error` says why
    NoMemory  // a buffer or the points could not be had
};
struct Result {
    Outcome outcome = Outcome::Failed;
    bool hasBlock = false;  // `points` holds the last valid block met
    std::string error;
};

// Walks the trace that `source` holds from its first byte: the file header, then the block
// headers it counts, each valid block's arrays read into two buffers from BlockBuffer (one
// read each) and decoded into `points`, which ends up holding the last valid block met. The
// memory held at once is one block's arrays and points, whatever the source's size.
// `Source` is TraceFile or ByteReader.
template <typename Source>
Result Read(Source& source, std::vector<TracePoint>& points);
}  // namespace TraceReader

}  // namespace quorrel
