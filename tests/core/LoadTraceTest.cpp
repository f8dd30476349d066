/*
 * Tests CTraceData::LoadTrace and QuietLoad::Load against trace files that TraceBuilder writes
 * byte by byte. The tests cover the name rule, file and block header checks, block order,
 * big-endian decoding, unsigned offsets, buffer requests and the reason given for each failure.
 * The fixture routes every message box through a WarningHook into `shown` and fills `points` with
 * kEarlier before each load. A failed load must leave those points untouched.
 * BlockBuffer::InstallGate lets a test record or refuse each buffer request, and TearDown drops
 * both the hook and the gate so neither reaches the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/BlockBuffer.h"
#include "core/CTraceData.h"
#include "core/QuietLoad.h"
#include "core/Utf8Path.h"
#include "core/WarningHook.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorrel {

// Points compare by their bit patterns, so NaN payloads and -0.0 count.
static bool operator==(const TracePoint& a, const TracePoint& b) {
    // x is compared by its bytes because NaN never equals itself under float comparison and 0.0 ==
    // -0.0, which would hide a wrong sign or payload.
    return std::memcmp(&a.xHz, &b.xHz, sizeof a.xHz) == 0 && a.yMilliDbHz == b.yMilliDbHz;
}
// Lets googletest print points readably in failure messages.
static void PrintTo(const TracePoint& p, std::ostream* os) {
    *os << "{" << p.xHz << ", " << p.yMilliDbHz << "}";
}

namespace {

namespace fs = std::filesystem;
using Points = std::vector<TracePoint>;
using Block = struct TraceBuilder::Block;
using Message = std::pair<std::string, std::string>;

// Finding these two points after a load proves that the load changed nothing.
const Points kEarlier = {{7.0f, 7}, {8.0f, 8}};  // what an earlier load left behind
const Points kA = {{10.0f, -80000}, {100.0f, -90000}, {1000.0f, -100000}};
const Points kB = {{20.0f, -1}, {200.0f, -2}};
// These are the exact (text, caption) pairs the loader shows: one for a missing or unfit name, one
// for a buffer it cannot get. The memory text ends in a line break.
const Message kNameBox = {"Please specify a filename", "Error"};
const Message kMemoryBox = {"Not enough memory\n", "Error"};

class LoadTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each message is recorded instead of shown, so tests can compare every box that would
        // have appeared.
        hook_.emplace([this](std::string_view text, std::string_view caption) {
            shown.emplace_back(std::string(text), std::string(caption));
        });
        trace.points = kEarlier;
    }
    void TearDown() override {
        // The gate is cleared here so that a test which refused buffers cannot make the next
        // test's loads fail.
        hook_.reset();
        BlockBuffer::InstallGate({});
    }

    // LoadTrace takes a mutable char* and upper-cases it in place, so the path is taken by value
    // and its own buffer is handed over.
    bool LoadPath(std::string path) { return trace.LoadTrace(path.data()); }
    bool LoadBytes(const std::vector<unsigned char>& bytes) {
        // Every byte-level test overwrites the same trace.lpt in the fixture's folder.
        WriteBytes(dir / "trace.lpt", bytes);
        return LoadPath(dir / "trace.lpt");
    }
    bool Load(const TraceBuilder& builder) { return LoadBytes(builder.Bytes()); }

    TempDir dir;
    CTraceData trace;
    std::vector<Message> shown;

private:
    // Held in an optional so the hook lives exactly from SetUp to TearDown.
    std::optional<WarningHook::Scoped> hook_;
};

TEST_F(LoadTraceTest, NameCheckWorksOnTheCallersStringUpperCasedInPlace) {
    struct Case {
        std::string file;  // created with a valid trace of kA
        std::string given;
        bool loads;
    };
    // ".LPT" may sit anywhere in the upper-cased path, even in a folder name or before another
    // extension. Only ASCII letters change, so "träce" keeps its "ä". "trace.l p t" fails although
    // trace.lpt exists.
    const Case cases[] = {
        {"trace.lpt", "trace.lpt", true},         {"Mixed.Lpt", "Mixed.Lpt", true},
        {"run.lpt/a.dat", "run.lpt/a.dat", true},  // ".LPT" only in a folder name
        {"old.lpt.bak", "old.lpt.bak", true},      // anywhere in the path
        {"träce.lpt", "träce.lpt", true},          // only ASCII letters change
        {"trace.lp", "trace.lp", false},           // the file exists, the name fails
        {"trace.lpt", "trace.l p t", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        TempDir folder;
        // Makes the parent folders that cases such as "run.lpt/a.dat" need.
        fs::create_directories(Utf8Path::ToPath(folder / c.file).parent_path());
        TraceBuilder().Block({.points = kA}).Write(folder / c.file);
        trace.points = kEarlier;
        shown.clear();
        // A named string, so the test can see what LoadTrace did to it.
        std::string path = folder / c.given;

        EXPECT_EQ(trace.LoadTrace(path.data()), c.loads);
        // The caller's string ends up upper-cased whether or not the load succeeded.
        EXPECT_EQ(path, Upper(folder / c.given));
        EXPECT_EQ(trace.points, c.loads ? kA : kEarlier);
        // Only the name failures show kNameBox; a successful load shows nothing.
        EXPECT_EQ(shown, c.loads ? std::vector<Message>{} : std::vector<Message>{kNameBox});
    }
}

TEST_F(LoadTraceTest, NullPathShowsTheNameBox) {
    // A null path counts as no name at all and gets the same box.
    EXPECT_FALSE(trace.LoadTrace(nullptr));
    EXPECT_EQ(shown, std::vector<Message>{kNameBox});
    EXPECT_EQ(trace.points, kEarlier);
}

TEST_F(LoadTraceTest, FileThatCannotBeOpenedFailsSilently) {
    // A missing file and a folder both fail without any box; their reason is left to LastError, as
    // a later test checks.
    EXPECT_FALSE(LoadPath(dir / "missing.lpt"));
    fs::create_directory(dir.Path() / "folder.lpt");
    EXPECT_FALSE(LoadPath(dir / "folder.lpt"));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(trace.points, kEarlier);
}

TEST_F(LoadTraceTest, OpensTheFileTheCallerNamedWhateverItsCase) {
    fs::create_directory(dir.Path() / "Traces");
    TraceBuilder().Block({.points = kA}).Write(dir / "Traces/Run1.lpt");
    // No file has the given spelling, and neither has its upper-cased form, so only the case-blind
    // lookup finds Traces/Run1.lpt.
    EXPECT_TRUE(LoadPath(dir / "traces/RUN1.lpt"));  // found only by the lookup
    EXPECT_EQ(trace.points, kA);

    // Where the name as given exists, that file is read, not its upper-cased twin.
    TraceBuilder().Block({.points = kA}).Write(dir / "run.lpt");
    TraceBuilder().Block({.points = kB}).Write(dir / "RUN.LPT");
    // Where case is not told apart both writes hit one file, and the check that follows would
    // prove nothing.
    if (fs::equivalent(dir.Path() / "run.lpt", dir.Path() / "RUN.LPT")) {
        GTEST_SKIP() << "this file system does not tell case apart";
    }
    // "run.lpt" exists as given, so kA is read, not kB from "RUN.LPT".
    EXPECT_TRUE(LoadPath(dir / "run.lpt"));
    EXPECT_EQ(trace.points, kA);
}

TEST_F(LoadTraceTest, FileHeaderChecks) {
    struct Case {
        const char* name;
        std::function<void(TraceBuilder&)> change;
        bool loads;
    };
    // The file header is 24 bytes. Word 0 must be 0, the first block offset at least 24, the magic
    // word right and the block count non-zero, while words 2 and 5 are ignored. An offset of 23
    // would start a block inside the header.
    const Case cases[] = {
        {"valid", [](TraceBuilder&) {}, true},
        {"unused words set", [](TraceBuilder& b) { b.word2 = b.word5 = 0xFFFFFFFF; }, true},
        {"word 0 not zero", [](TraceBuilder& b) { b.word0 = 1; }, false},
        {"firstBlockOffset 23", [](TraceBuilder& b) { b.firstBlockOffset = 23; }, false},
        {"firstBlockOffset 24", [](TraceBuilder& b) { b.firstBlockOffset = 24; }, true},
        // Bytes 24..99 are zeros; only a seek to byte 100 meets the block.
        {"firstBlockOffset 100", [](TraceBuilder& b) { b.firstBlockOffset = 100; }, true},
        {"bad file magic", [](TraceBuilder& b) { b.fileMagic ^= 1; }, false},
        {"blockCount 0", [](TraceBuilder& b) { b.blockCount = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceBuilder builder;
        builder.Block({.points = kA});
        c.change(builder);
        trace.points = kEarlier;
        EXPECT_EQ(Load(builder), c.loads);
        EXPECT_EQ(trace.points, c.loads ? kA : kEarlier);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(LoadTraceTest, FileHeaderTheFileCannotFillIsInvalid) {
    // Every length here is shorter than the 24-byte file header.
    for (int length : {0, 4, 23}) {
        SCOPED_TRACE(length);
        std::vector<unsigned char> bytes = TraceBuilder().Block({.points = kA}).Bytes();
        bytes.resize(static_cast<std::size_t>(length));
        EXPECT_FALSE(LoadBytes(bytes));
        EXPECT_EQ(trace.points, kEarlier);
    }
}

TEST_F(LoadTraceTest, BlockHeaderChecks) {
    const Points full = TraceBuilder::Curve(32000);
    const Points tooMany = TraceBuilder::Curve(32001);
    struct Case {
        const char* name;
        Block block;
        bool loads;
    };
    // The block header is 28 bytes, and a headerLength above 28 skips the extra bytes before the
    // arrays, so 40 skips 12. pointCount must lie in 0..32000. Of the kinds tried, only the
    // builder's default loads: 1 and 3 fail.
    const Case cases[] = {
        {"valid", {.points = kA}, true},
        {"unused words set", {.points = kA, .word1 = 0xFFFFFFFF, .word5 = 0xFFFFFFFF}, true},
        {"headerLength 27", {.points = kA, .headerLength = 27}, false},
        {"headerLength 28", {.points = kA, .headerLength = 28}, true},
        {"headerLength 40 skips 12 bytes", {.points = kA, .headerLength = 40}, true},
        {"pointCount 0", {.points = {}}, true},
        {"pointCount 32000", {.points = full}, true},
        {"pointCount 32001", {.points = tooMany}, false},
        {"pointCount -1", {.points = kA, .pointCount = -1}, false},
        {"pointCount INT32_MIN", {.points = kA, .pointCount = INT32_MIN}, false},
        {"blockKind 1", {.points = kA, .blockKind = 1}, false},
        {"blockKind 3", {.points = kA, .blockKind = 3}, false},
        {"word 4 not zero", {.points = kA, .word4 = 1}, false},
        {"bad block magic", {.points = kA, .blockMagic = TraceBuilder::kBlockMagic ^ 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.points = kEarlier;
        EXPECT_EQ(Load(TraceBuilder().Block(c.block)), c.loads);
        // A valid block with no points still loads and leaves `points` empty.
        EXPECT_EQ(trace.points, c.loads ? c.block.points : kEarlier);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(LoadTraceTest, VisitsTheBlocksInFileOrderAndKeepsTheLastValidOne) {
    const Block invalidHeaderOnly = {.points = {}, .blockKind = 1};
    const Block invalidWithData = {.points = kA, .blockKind = 1};
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        std::optional<std::uint32_t> blockCount;
        bool loads;
        Points expected;
    };
    // Blocks are visited in file order and the last valid one wins. blockCount caps the visit, so
    // 1 stops after kA, while 3 with two blocks simply runs out of file. After an invalid header
    // the walk goes on 28 bytes later without skipping that block's data. With invalidWithData the
    // bytes of kA's arrays are then taken as headers, nothing valid is found, and kEarlier stays.
    const Case cases[] = {
        {"two valid blocks", {{.points = kA}, {.points = kB}}, {}, true, kB},
        {"blockCount 3 with two blocks", {{.points = kA}, {.points = kB}}, 3, true, kB},
        {"blockCount 1 with two blocks", {{.points = kA}, {.points = kB}}, 1, true, kA},
        {"valid then invalid", {{.points = kA}, {.points = kB, .word4 = 1}}, {}, true, kA},
        // After an invalid header the next one is read from the 28 bytes behind it.
        {"invalid header, valid block right behind it",
         {invalidHeaderOnly, {.points = kB}},
         {},
         true,
         kB},
        {"invalid header, its data, then a valid block",
         {invalidWithData, {.points = kB}},
         5,
         false,
         kEarlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceBuilder builder;
        for (const Block& b : c.blocks) builder.Block(b);
        builder.blockCount = c.blockCount;
        trace.points = kEarlier;
        EXPECT_EQ(Load(builder), c.loads);
        EXPECT_EQ(trace.points, c.expected);
    }
}

TEST_F(LoadTraceTest, DecodesBigEndianWordsBitForBit) {
    // The test asserts that the big-endian words 0x447A0000 and 0xFFFE7E33 decode to 1000.0f and
    // -98765. The other words test the sign bit alone, a NaN with a payload, the smallest
    // subnormal and the int32 extremes, each of which must survive bit for bit.
    const std::vector<std::uint32_t> x = {0x447A0000, 0x80000000, 0x7FC00001, 0x00000001};
    const std::vector<std::uint32_t> y = {0xFFFE7E33, 0x80000000, 0x7FFFFFFF, 0x00000000};
    // Raw words are given instead of points, so nothing passes through float arithmetic on the way
    // into the file.
    ASSERT_TRUE(Load(TraceBuilder().Block({.pointCount = 4, .xWords = x, .yWords = y})));
    ASSERT_EQ(trace.points.size(), 4u);
    EXPECT_EQ(trace.points[0].xHz, 1000.0f);
    EXPECT_EQ(trace.points[0].yMilliDbHz, -98765);
    for (std::size_t k = 0; k < 4; ++k) {
        std::uint32_t bits;
        std::memcpy(&bits, &trace.points[k].xHz, sizeof bits);
        EXPECT_EQ(bits, x[k]) << k;
        EXPECT_EQ(static_cast<std::uint32_t>(trace.points[k].yMilliDbHz), y[k]) << k;
    }
}

// Arrays that the file cannot fill whole make the load fail, whatever blocks came before:
// `points` stays as it was before the load.
TEST_F(LoadTraceTest, BlockWhoseArraysTheFileCannotFillFailsTheLoad) {
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        // kA has 3 points, so X and Y take 12 bytes each. A cut of 1 loses Y's last byte, 12 loses
        // all of Y, 14 reaches 2 bytes into X, and 24 removes both arrays.
        std::size_t cut;  // bytes removed from the end of the file
        bool loads;
        Points expected;
    };
    const Case cases[] = {
        {"last byte of Y missing", {{.points = kA}}, 1, false, kEarlier},
        {"Y missing", {{.points = kA}}, 12, false, kEarlier},
        {"cut inside X", {{.points = kA}}, 14, false, kEarlier},
        {"no arrays at all", {{.points = kA}}, 24, false, kEarlier},
        {"after a valid block", {{.points = kB}, {.points = kA}}, 1, false, kEarlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceBuilder builder;
        for (const Block& b : c.blocks) builder.Block(b);
        // A count of 5 is above the blocks present, so the walk is ended by the file, not by the
        // count.
        builder.blockCount = 5;
        std::vector<unsigned char> bytes = builder.Bytes();
        bytes.resize(bytes.size() - c.cut);
        trace.points = kEarlier;
        EXPECT_EQ(LoadBytes(bytes), c.loads);
        EXPECT_EQ(trace.points, c.expected);
    }
    EXPECT_TRUE(shown.empty());
}

// Offsets are unsigned and only move forward; a position beyond the end of the file reads
// nothing. Each of these files would keep a reader with signed seeks busy for a very long time or
// make it find a block it should not.
TEST_F(LoadTraceTest, OffsetsOnlyMoveForwardAndEndAtTheEndOfTheFile) {
    // 1000 all-zero 28-byte headers, each invalid, which the walk must step over one by one.
    const std::vector<unsigned char> zeroHeaders(28 * 1000, 0);
    struct Case {
        const char* name;
        std::function<void(TraceBuilder&)> make;
        bool loads;
        Points expected;
    };
    // Offsets are read as unsigned 32-bit values, so 0x80000000 and 0xFFFFFFFF lie far past the
    // end instead of being negative.
    const Case cases[] = {
        {"firstBlockOffset 0x80000000",
         [](TraceBuilder& b) { b.Block({.points = kA}).firstBlockOffset = 0x80000000; }, false,
         kEarlier},
        {"firstBlockOffset 0xFFFFFFFF",
         [](TraceBuilder& b) { b.Block({.points = kA}).firstBlockOffset = 0xFFFFFFFF; }, false,
         kEarlier},
        {"firstBlockOffset 64 MiB, past the end",
         [](TraceBuilder& b) { b.Block({.points = kA}).firstBlockOffset = 1u << 26; }, false,
         kEarlier},
        // The arrays of the second block would start 2 GiB further on, past the end.
        {"headerLength 0x8000001C skips 2 GiB forward",
         [](TraceBuilder& b) {
             // 0x8000001C is 2^31 + 28, so the second block's arrays would start 2 GiB after its
             // 28-byte header.
             b.Block({.points = kB}).Block({.points = kA, .headerLength = 0x8000001C});
         },
         false, kEarlier},
        {"headerLength 0xFFFFFFFF",
         [](TraceBuilder& b) { b.Block({.points = kA, .headerLength = 0xFFFFFFFF}); }, false,
         kEarlier},
        // headerLength - 28 is -56 as a signed number: a signed seek would return to the same
        // header forever; here it lands past the end, after an empty block.
        {"headerLength 0xFFFFFFE4, empty block, blockCount 0xFFFFFFFF",
         [](TraceBuilder& b) {
             // With no points the block needs no array bytes, so it is valid and loads as empty.
             // The huge forward skip then lands past the end, and the walk stops there despite the
             // maximal block count.
             b.Block({.points = {}, .headerLength = 0xFFFFFFE4}).blockCount = 0xFFFFFFFF;
         },
         true,
         {}},
        {"blockCount 0xFFFFFFFF, a valid block after 1000 invalid headers",
         [&](TraceBuilder& b) { b.Raw(zeroHeaders).Block({.points = kA}).blockCount = 0xFFFFFFFF; },
         true, kA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceBuilder builder;
        c.make(builder);
        trace.points = kEarlier;
        EXPECT_EQ(Load(builder), c.loads);
        EXPECT_EQ(trace.points, c.expected);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(LoadTraceTest, AsksForTwoBuffersSizedFromEachValidBlockOnly) {
    std::vector<std::size_t> requests;
    // Records each requested byte count and grants it.
    BlockBuffer::InstallGate([&](std::size_t bytes) {
        requests.push_back(bytes);
        return true;
    });
    TraceBuilder builder;
    // The INT32_MAX block fails the 32000-point limit before any buffer is requested. 32000 points
    // need 4 × 32000 = 128000 bytes per array, and kB's two points need 8. X is requested before
    // Y.
    builder
        .Block({.pointCount = INT32_MAX})  // invalid: no buffer for it
        .Block({.points = TraceBuilder::Curve(32000)})
        .Block({.points = kB});
    ASSERT_TRUE(Load(builder));
    // Two buffers are requested per valid block: 128000 bytes each for the full block, 8 bytes
    // each for kB.
    EXPECT_EQ(requests, (std::vector<std::size_t>{128000, 128000, 8, 8}));
    EXPECT_EQ(trace.points, kB);
}

TEST_F(LoadTraceTest, BufferThatCannotBeHadShowsTheMemoryBoxAndEndsTheLoad) {
    struct Case {
        // The requests are numbered in order: 1 and 2 are the first block's X and Y, 3 and 4 the
        // second block's.
        int failingRequest;  // 1: X of the first block, 2: its Y, 3: X of the second, 4: its Y
        Points expected;
    };
    // A refusal for the first block leaves kEarlier, while a refusal for the second keeps kA from
    // the first. In either case the load returns false and shows kMemoryBox once.
    for (const Case& c : {Case{1, kEarlier}, Case{2, kEarlier}, Case{3, kA}, Case{4, kA}}) {
        SCOPED_TRACE(c.failingRequest);
        int request = 0;
        BlockBuffer::InstallGate([&](std::size_t) { return ++request != c.failingRequest; });
        trace.points = kEarlier;
        shown.clear();
        EXPECT_FALSE(Load(TraceBuilder().Block({.points = kA}).Block({.points = kB})));
        EXPECT_EQ(shown, std::vector<Message>{kMemoryBox});
        EXPECT_EQ(trace.points, c.expected);
    }
}

TEST_F(LoadTraceTest, WithoutAHookTheMessagesGoToStandardError) {
    // A Scoped hook with an empty function stands for no hook, so each message goes to standard
    // error as caption, a colon and the text, ended by one line break.
    const WarningHook::Scoped none({});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(trace.LoadTrace(nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Please specify a filename\n");

    BlockBuffer::InstallGate([](std::size_t) { return false; });
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Load(TraceBuilder().Block({.points = kA})));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Not enough memory\n");
}

// A quiet load shows no box: what the reader would have shown is a reason like the others, and
// the caller's own handler is in place again afterwards.
TEST_F(LoadTraceTest, QuietLoadWordsEveryFailureAndShowsNothing) {
    // trace.txt holds a valid trace, so only its name can make it fail.
    TraceBuilder().Block({.points = kA}).Write(dir / "trace.lpt");
    WriteBytes(dir / "trace.txt", TraceBuilder().Block({.points = kA}).Bytes());
    struct Case {
        std::string path;
        bool loads;
        std::string reason;
    };
    // Name failures get the loader's own wording, while a missing file gets the system's text. An
    // empty path fails on the name rule.
    const Case cases[] = {
        {dir / "trace.lpt", true, ""},
        {dir / "trace.txt", false, "the name does not contain \".LPT\""},
        {dir / "missing.lpt", false, "No such file or directory"},
        {"", false, "the name does not contain \".LPT\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Points points = kEarlier;
        std::string reason;
        EXPECT_EQ(QuietLoad::Load(c.path, points, reason), c.loads);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(points, c.loads ? kA : kEarlier);
    }
    // With every buffer refused, the box becomes the lower-case reason "not enough memory".
    BlockBuffer::InstallGate([](std::size_t) { return false; });
    Points points = kEarlier;
    std::string reason;
    EXPECT_FALSE(QuietLoad::Load(dir / "trace.lpt", points, reason));
    EXPECT_EQ(reason, "not enough memory");
    EXPECT_EQ(points, kEarlier);

    EXPECT_TRUE(shown.empty());
    // Once QuietLoad has returned, boxes reach the fixture's hook again.
    EXPECT_FALSE(trace.LoadTrace(nullptr));  // the fixture's handler sees the reader's box again
    EXPECT_EQ(shown, std::vector<Message>{kNameBox});
}

#ifndef _WIN32
// The reason a load of `path` gives to an ordinary user, from a child process: root may open any
// file.
std::string ReasonForOrdinaryUser(const std::string& path) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        // The group is dropped before the user, because after setuid a process that is no longer
        // root may not change its group. If either call fails the child writes nothing, and the
        // empty reason fails the comparison.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        CTraceData trace;
        std::string name = path;
        trace.LoadTrace(name.data());
        const std::string& reason = trace.LastError();
        // The reason travels through the pipe, and exit code 3 marks a write that failed.
        _exit(write(ends[1], reason.data(), reason.size()) < 0 ? 3 : 0);
    }
    // The parent closes its write end so that read sees end of file once the child has exited.
    close(ends[1]);
    std::string reason;
    char piece[256];
    for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0;) reason.append(piece, got);
    close(ends[0]);
    // Reaps the child so no zombie process is left behind.
    waitpid(child, nullptr, 0);
    return reason;
}

void MakeSocket(const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // bind creates the socket file, which stays in the folder after the descriptor is closed.
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}
#endif

// Every kind of failure says why through LastError(), and leaves `points` as it was. Pipes,
// devices and sockets fail at once: a FIFO without a writer would block an open that waits.
TEST_F(LoadTraceTest, LastErrorSaysWhyTheLoadFailed) {
    // Writes the builder to trace.lpt in the given folder and returns that path.
    const auto written = [](const TempDir& folder, const TraceBuilder& builder) {
        builder.Write(folder / "trace.lpt");
        return folder / "trace.lpt";
    };
    // Builds a valid kA trace, applies one change to it and writes it.
    const auto withFile = [written](std::function<void(TraceBuilder&)> change) {
        return [written, change](const TempDir& folder) {
            TraceBuilder builder;
            builder.Block({.points = kA});
            change(builder);
            return written(folder, builder);
        };
    };
    const std::string header = "the file header is not a trace's: ";
    struct Case {
        const char* name;
        std::function<std::string(const TempDir&)> make;  // makes the file, returns its path
        std::string reason;
    };
    // Failures from the system keep its own text. Format failures name the value actually found,
    // such as 10 bytes against the 24 needed.
    std::vector<Case> cases = {
        {"no such file", [](const TempDir& f) { return f / "missing.lpt"; },
         "No such file or directory"},
        {"name without the extension",
         [written](const TempDir& f) {
             written(f, TraceBuilder().Block({.points = kA}));
             fs::rename(f.Path() / "trace.lpt", f.Path() / "trace.txt");
             return f / "trace.txt";
         },
         "the name does not contain \".LPT\""},
        {"a folder",
         [](const TempDir& f) {
             fs::create_directory(f.Path() / "folder.lpt");
             return f / "folder.lpt";
         },
         "not a regular file: a folder"},
        {"file header cut short",
         [](const TempDir& f) {
             WriteBytes(f / "short.lpt", std::vector<unsigned char>(10, 0));
             return f / "short.lpt";
         },
         header + "the file has 10 bytes, fewer than 24"},
        {"wrong magic word", withFile([](TraceBuilder& b) { b.fileMagic = 0x12345678; }),
         header + "its magic word is 0x12345678, not 0xFD6E7F7A"},
        {"first word not zero", withFile([](TraceBuilder& b) { b.word0 = 1; }),
         header + "its first word is 0x00000001, not 0"},
        {"first block offset 23", withFile([](TraceBuilder& b) { b.firstBlockOffset = 23; }),
         header + "its first block offset is 23, less than 24"},
        {"block count 0", withFile([](TraceBuilder& b) { b.blockCount = 0; }),
         "the file header's block count is 0"},
        {"no valid block",
         [written](const TempDir& f) {
             // Both headers are invalid, and the reason counts the 2 that were visited.
             return written(
                 f, TraceBuilder().Block({.blockKind = 1}).Block({.points = kA, .word4 = 1}));
         },
         "no block is valid: 2 block headers visited"},
        {"no block header whole",
         [written](const TempDir& f) {
             // The header promises one block, but the file ends right after the header, so no
             // block header is whole.
             TraceBuilder builder;
             builder.blockCount = 1;
             return written(f, builder);
         },
         "no block is valid: 0 block headers visited"},
        {"arrays cut off after a valid block",
         [](const TempDir& f) {
             // Block 2 is kA, whose arrays need 24 bytes. Dropping the last byte leaves 23, and kB
             // from block 1 is not kept.
             std::vector<unsigned char> bytes =
                 TraceBuilder().Block({.points = kB}).Block({.points = kA}).Bytes();
             bytes.pop_back();
             WriteBytes(f / "cut.lpt", bytes);
             return f / "cut.lpt";
         },
         "block 2's arrays are cut off by the end of the file: they need 24 bytes, 23 remain"},
        {"no memory for a block",
         [written](const TempDir& f) {
             // The gate is installed while the file is made, before the load; the loop clears it
             // after each case.
             BlockBuffer::InstallGate([](std::size_t) { return false; });
             return written(f, TraceBuilder().Block({.points = kA}));
         },
         "not enough memory"},
    };
#ifndef _WIN32
    const std::vector<Case> posixCases = {
        {"a file used as a folder",
         [written](const TempDir& f) {
             // A trailing "/" after a file name makes the system report "Not a directory".
             return written(f, TraceBuilder().Block({.points = kA})) + "/";
         },
         "Not a directory"},
        {"a FIFO",
         [](const TempDir& f) {
             EXPECT_EQ(mkfifo((f / "pipe.lpt").c_str(), 0600), 0);
             return f / "pipe.lpt";
         },
         "not a regular file: a pipe (FIFO)"},
        {"a link to a FIFO",
         [](const TempDir& f) {
             EXPECT_EQ(mkfifo((f / "pipe").c_str(), 0600), 0);
             // The link is followed, so the reason names the FIFO's type, not the link's.
             fs::create_symlink("pipe", f.Path() / "link.lpt");
             return f / "link.lpt";
         },
         "not a regular file: a pipe (FIFO)"},
        {"a link to a device",
         [](const TempDir& f) {
             fs::create_symlink("/dev/null", f.Path() / "null.lpt");
             return f / "null.lpt";
         },
         "not a regular file: a device"},
        {"a socket",
         [](const TempDir& f) {
             MakeSocket(f / "socket.lpt");
             return f / "socket.lpt";
         },
         "not a regular file: a socket"},
    };
    cases.insert(cases.end(), posixCases.begin(), posixCases.end());
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        trace.points = kEarlier;
        EXPECT_FALSE(LoadPath(c.make(folder)));
        EXPECT_EQ(trace.LastError(), c.reason);
        EXPECT_EQ(trace.points, kEarlier);
        // Clears the gate so the memory case cannot make later cases fail.
        BlockBuffer::InstallGate({});
    }

    EXPECT_FALSE(trace.LoadTrace(nullptr));
    // A null path has its own reason, distinct from a name without ".LPT".
    EXPECT_EQ(trace.LastError(), "no file name was given");
    EXPECT_TRUE(Load(TraceBuilder().Block({.points = kA})));
    // A successful load clears the reason left by the failure before it.
    EXPECT_EQ(trace.LastError(), "");
}

TEST_F(LoadTraceTest, FileThatMayNotBeReadGivesTheSystemsText) {
#ifdef _WIN32
    GTEST_SKIP() << "a file nobody may read is a Unix permission";
#else
    TraceBuilder().Block({.points = kA}).Write(dir / "locked.lpt");
    fs::permissions(dir.Path() / "locked.lpt", fs::perms::none);
    // Root may read a file whatever its permissions, so the check runs in a child process that has
    // given up root.
    if (geteuid() == 0) {
        EXPECT_EQ(ReasonForOrdinaryUser(dir / "locked.lpt"), "Permission denied");
    } else {
        EXPECT_FALSE(LoadPath(dir / "locked.lpt"));
        EXPECT_EQ(trace.LastError(), "Permission denied");
    }
#endif
}

}  // namespace

}  // namespace quorrel
