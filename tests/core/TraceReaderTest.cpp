/*
 * Tests three things. ByteReader's bounds checks must hold even near the top of the 64-bit range.
 * TraceReader::Read must give the same outcome, error text and points over a ByteReader in memory
 * as over a TraceFile opened on the same bytes written to disk. TraceName::Is must recognise a
 * trace by its ".lpt" suffix in any case. TraceBuilder builds the trace bytes block by block, and
 * kA serves both as a block's points and as the expected load.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "core/TraceFile.h"
#include "core/TraceName.h"
#include "core/TraceReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

using Points = std::vector<TracePoint>;
const Points kA = {{10.0f, -80000}, {100.0f, -90000}, {1000.0f, -100000}};

// Compares raw bytes, so the floats must match bit for bit rather than by ==. The empty check
// keeps a possibly null data pointer away from memcmp.
bool SameBits(const Points& a, const Points& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// A position near the end of the 64-bit range neither wraps to the start nor lets a read through.
TEST(ByteReaderTest, ReadsNothingOutsideItsBytes) {
    const std::vector<unsigned char> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    ByteReader reader(bytes);
    unsigned char out[8] = {};
    std::string reason;

    ASSERT_TRUE(reader.Read(out, 3, reason));
    // After 3 of the 8 bytes, 5 remain. A read of 6 fails without moving the position and leaves
    // reason empty.
    EXPECT_FALSE(reader.Read(out, 6, reason));  // 5 remain: nothing read, nothing moved
    EXPECT_EQ(reader.Remaining(), 5u);
    EXPECT_TRUE(reason.empty());

    // Skipping past the end of the 64-bit range must leave Remaining at 0, not a count from a
    // wrapped position.
    reader.MoveTo(std::numeric_limits<std::uint64_t>::max() - 3);
    reader.Skip(0xFFFFFFFF);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_FALSE(reader.Read(out, 1, reason));
    EXPECT_TRUE(reader.Read(out, 0, reason));  // an empty array needs no bytes, wherever it lies

    // Position 8 equals the size, so nothing remains to read.
    reader.MoveTo(8);
    EXPECT_FALSE(reader.Read(out, 1, reason));
}

// The walk gives the same outcome, points and reason over bytes in memory as over the file.
TEST(TraceReaderTest, BytesInMemoryReadAsTheFileDoes) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        TraceReader::Outcome outcome;
        std::string error;
    };
    std::vector<unsigned char> cut =
        TraceBuilder().Block({.points = kA}).Block({.points = kA}).Bytes();
    // Dropping the last byte leaves block 2's arrays one byte short: 24 are needed and 23 remain,
    // as the expected reason states.
    cut.pop_back();
    const Case cases[] = {
        {"two blocks", TraceBuilder().Block({.points = {}}).Block({.points = kA}).Bytes(),
         TraceReader::Outcome::Loaded, ""},
        {"arrays cut off", cut, TraceReader::Outcome::Failed,
         "block 2's arrays are cut off by the end of the file: they need 24 bytes, 23 remain"},
        {"file header cut off",
         {0, 0, 0},
         TraceReader::Outcome::Failed,
         "the file header is not a trace's: the file has 3 bytes, fewer than 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader memory(c.bytes);
        Points fromMemory;
        const TraceReader::Result read = TraceReader::Read(memory, fromMemory);

        // A fresh folder for each case, so no file from an earlier case is read.
        TempDir dir;
        WriteBytes(dir / "trace.lpt", c.bytes);
        TraceFile file;
        std::string reason;
        ASSERT_TRUE(file.Open(dir / "trace.lpt", reason)) << reason;
        Points fromFile;
        const TraceReader::Result readFile = TraceReader::Read(file, fromFile);

        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(readFile.outcome, c.outcome);
        EXPECT_EQ(readFile.error, c.error);
        // Points are compared on failure too, so both sources must leave the same partial output.
        EXPECT_TRUE(SameBits(fromMemory, fromFile));
        if (c.outcome == TraceReader::Outcome::Loaded) {
            EXPECT_TRUE(SameBits(fromMemory, kA));
        }
    }
}

TEST(TraceNameTest, ATraceNameEndsInLptInAnyCase) {
    struct Case {
        std::string name;
        bool isTrace;
    };
    // The suffix must end the name, and a name of just ".lpt" counts. Byte 0xF0 is 'p' (0x70) with
    // its top bit set, so the case fold must not drop that bit.
    const Case cases[] = {
        {"run1.lpt", true},  {"RUN2.LPT", true},     {"dir/Mixed.Lpt", true}, {".lpt", true},
        {"lpt", false},      {"run.lpt.bak", false}, {"run.lp", false},       {"run_lpt", false},
        {"run.lpt/", false}, {"run.l\xF0t", false},  // a byte that is 'p' but for its top bit
    };
    for (const Case& c : cases) EXPECT_EQ(TraceName::Is(c.name), c.isTrace) << c.name;
}

}  // namespace

}  // namespace quorrel
