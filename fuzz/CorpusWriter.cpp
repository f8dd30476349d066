// Writes the reader fuzzer's seed corpus into the folder named on the command line.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

using Block = struct TraceBuilder::Block;

// Writes the builder's bytes to FOLDER/name with the last `cut` bytes dropped; a cut as long as
// the file or longer leaves an empty file, so a 30-byte trace with a cut of 40 writes zero bytes.
void Put(const std::filesystem::path& folder, const char* name, const TraceBuilder& builder,
         std::size_t cut = 0) {
    std::vector<unsigned char> bytes = builder.Bytes();
    bytes.resize(bytes.size() > cut ? bytes.size() - cut : 0);
    WriteBytes((folder / name).string(), bytes);
}

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        // Creates the folder and any missing parents first, so a corpus can go to a path that does
        // not exist yet.
        std::filesystem::create_directories(folder);
        const std::vector<TracePoint> curve = TraceBuilder::Curve(40);
        // Two points, one with a negative level, for the blocks whose content does not matter.
        const std::vector<TracePoint> small = {{1000.0f, -98765}, {0.1f, 5}};

        Put(folder, "valid", TraceBuilder().Block({.points = curve}));
        Put(folder, "empty-block", TraceBuilder().Block({.points = {}}));
        Put(folder, "three-blocks",
            TraceBuilder()
                .Block({.points = curve})
                .Block({.points = small, .blockKind = 1})
                .Block({.points = small}));
        Put(folder, "header-only-then-block",
            TraceBuilder().Block({.points = {}, .blockKind = 1}).Block({.points = small}));
        // A lambda builds the builder in place, so its fields can be set around the Block calls
        // and the builder still passed as one argument.
        Put(folder, "offset-100", [&] {
            TraceBuilder b;
            b.firstBlockOffset = 100;
            b.Block({.points = small});
            return b;
        }());
        Put(folder, "header-length-40",
            TraceBuilder().Block({.points = small, .headerLength = 40}));
        Put(folder, "block-count-3-of-2", [&] {
            TraceBuilder b;
            // The count is assigned after both Block calls, so whatever they set is replaced by 3.
            b.Block({.points = small}).Block({.points = curve}).blockCount = 3;
            return b;
        }());
        Put(folder, "bad-file-magic", [&] {
            TraceBuilder b;
            // Flips the lowest bit of the file magic before any block is added.
            b.fileMagic ^= 1;
            b.Block({.points = small});
            return b;
        }());
        Put(folder, "bad-block-magic",
            TraceBuilder().Block({.points = small, .blockMagic = TraceBuilder::kBlockMagic ^ 1}));
        // Cut by 40 bytes from the end.
        Put(folder, "truncated-header", TraceBuilder().Block({.points = small}), 40);
        Put(folder, "truncated-arrays", TraceBuilder().Block({.points = curve}), 7);
        Put(folder, "huge-block-count", [&] {
            TraceBuilder b;
            // 280 zero bytes follow the one real block, with the block count at its largest 32-bit
            // value.
            b.Block({.points = small}).Raw(std::vector<unsigned char>(280, 0)).blockCount =
                0xFFFFFFFF;
            return b;
        }());
        Put(folder, "point-count-32001",
            TraceBuilder().Block({.points = small, .pointCount = 32001}));
        Put(folder, "point-count-negative",
            TraceBuilder().Block({.points = small, .pointCount = -1}));
        Put(folder, "header-length-backward", [&] {
            TraceBuilder b;
            b.Block({.points = {}, .headerLength = 0xFFFFFFE4}).blockCount = 0xFFFFFFFF;
            return b;
        }());
        Put(folder, "first-offset-huge", [&] {
            TraceBuilder b;
            b.firstBlockOffset = 0x80000000;
            b.Block({.points = small});
            return b;
        }());
        // The x and y arrays are given as raw 32-bit words instead of points, so the file carries
        // these exact bit patterns.
        Put(folder, "special-words",
            TraceBuilder().Block(
                {.pointCount = 4,
                 .xWords =
                     std::vector<std::uint32_t>{0x7FC00001, 0xFF800000, 0x80000000, 0x7F7FFFFF},
                 .yWords = std::vector<std::uint32_t>{0x80000000, 0x7FFFFFFF, 0xFFFE7E33, 0}}));
    } catch (const std::exception& error) {
        // Any failure to create the folder or write a file ends the run with status 1.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
