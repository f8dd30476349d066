// Mask files, the limit between their points, and the verdict on a trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/LimitMask.h"
#include "core/Utf8Path.h"
#include "tests/support/TempDir.h"

namespace quorrel {

namespace {

// Parses a mask text that the caller expects to be accepted; when it is refused, the parser's
// message becomes the text of the non-fatal failure.
LimitMask Mask(const char* text) {
    std::string error;
    std::optional<LimitMask> mask = LimitMask::Parse(text, error);
    EXPECT_TRUE(mask.has_value()) << error;
    return *mask;
}

// The suffix k multiplies by 1e3 and M by 1e6, so 12.5k reads 12500 and 2M reads 2e6, and an
// exponent works in the limit as well: -1.3e2 is -130. Blank lines and lines whose first non-blank
// character is # give no point. A leading byte order mark, CR before LF, and tabs or spaces around
// a field are all passed over.
TEST(LimitMaskTest, ReadsOffsetsWithSuffixesAndSkipsWhatIsNoPoint) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<MaskPoint> points;
    };
    const Case cases[] = {
        {"plain lines", "1000,-80\n10000,-100", {{1e3, -80}, {1e4, -100}}},
        {"suffixes, exponents, comments, blank lines",
         "# a mask\n\n12.5k,-90.5\n  # indented comment\n1e6,-120\n2M,-1.3e2\n",
         {{12500, -90.5}, {1e6, -120}, {2e6, -130}}},
        {"byte order mark, CR LF, blanks around fields",
         "\xEF\xBB\xBF 1k , -80 \r\n\t10k,\t-100\r\n\r\n",
         {{1e3, -80}, {1e4, -100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LimitMask mask = Mask(c.text);
        // Stops the case when the counts differ, before the loop below can index Points() past its
        // end.
        ASSERT_EQ(mask.Points().size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            // Compared exactly, not within a tolerance: each expected value is the double the text
            // spells out, so the parse must land on that same double.
            EXPECT_EQ(mask.Points()[i].offsetHz, c.points[i].offsetHz);
            EXPECT_EQ(mask.Points()[i].limitDbcHz, c.points[i].limitDbcHz);
        }
    }
}

TEST(LimitMaskTest, ABadFileIsRefusedNamingTheLine) {
    const char* const kFields = "a mask line is OFFSET,LIMIT, two fields and one comma";
    const char* const kOffset =
        "the offset is not a frequency in Hz (such as 1000, 1e6, 12k, 1.875M)";
    const char* const kLimit = "the limit is not a number in dBc/Hz (such as -80 or -112.5)";
    struct Case {
        const char* text;
        std::string error;
    };
    const Case cases[] = {
        {"", "a mask needs at least two points"},
        {"# only a comment\n1k,-80\n\n", "a mask needs at least two points"},
        {"1k,-80\n2k\n", std::string("line 2: ") + kFields},
        {"1k,-80,-90\n2k,-90", std::string("line 1: ") + kFields},
        {"1k;-80\n2k,-90", std::string("line 1: ") + kFields},
        {"#\n1x,-80\n2k,-90", std::string("line 2: ") + kOffset},
        {"1 k,-80\n2k,-90", std::string("line 1: ") + kOffset},
        {",-80\n2k,-90", std::string("line 1: ") + kOffset},
        {"-1k,-80\n2k,-90", std::string("line 1: ") + kOffset},
        {"0,-80\n2k,-90", "line 1: the offset must be above 0 Hz"},
        {"2k,-80\n1k,-90", "line 2: the offset must be above the one on the line before"},
        {"1k,-80\r\n1000,-90", "line 2: the offset must be above the one on the line before"},
        {"1k,\n2k,-90", std::string("line 1: ") + kLimit},
        {"1k,-80\n2k,inf", std::string("line 2: ") + kLimit},
        {"1k,-80\n2k,nan", std::string("line 2: ") + kLimit},
        {"1k,-80\n2k,1e999", std::string("line 2: ") + kLimit},
        {"1k,-80\n2k,-90 # a comment is a whole line", std::string("line 2: ") + kLimit},
        {"1k,-80\n2k,-90dB", std::string("line 2: ") + kLimit},
    };
    for (const Case& c : cases) {
        std::string error;
        // Each text must be refused, and its message must match word for word.
        EXPECT_FALSE(LimitMask::Parse(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A readable file loads and leaves the error empty. A missing path and a path naming the directory
// itself each give no mask and their own message.
TEST(LimitMaskTest, LoadsAFileOrSaysWhyItCannot) {
    const TempDir dir;
    const std::string good = dir / "mask.txt";
    // The unnamed stream is destroyed at the end of this statement, which closes the file with its
    // contents written before Load reads it.
    std::ofstream(std::filesystem::path(dir.Path() / "mask.txt")) << "1k,-80\n100k,-120\n";
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {good, ""},
        {dir / "missing.txt", "no such file"},
        {Utf8Path::FromPath(dir.Path()), "not a regular file"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<LimitMask> mask = LimitMask::Load(c.path, error);
        // A mask comes back exactly when no message is set.
        EXPECT_EQ(mask.has_value(), c.error.empty()) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
}

// The corners are 1k/-80, 100k/-120 and 1M/-120. 1e4 lies half-way in log10 between 1e3 and 1e5,
// so its limit is -80 + 0.5 * (-40) = -100. 3162.28 Hz is 10^3.5, a quarter of the way, which
// gives -90. Between 100k and 1M the line is flat at -120. An offset below the first corner or
// above the last has no limit, however close it is.
TEST(LimitMaskTest, LimitIsAStraightLineInLogOffsetWithinTheSpanOnly) {
    const LimitMask mask = Mask("1k,-80\n100k,-120\n1M,-120");
    const struct {
        double offsetHz;
        std::optional<double> limit;
    } cases[] = {
        {999.9, std::nullopt}, {1e3, -80.0},  {1e4, -100.0}, {3162.2776601683795, -90.0},
        {1e5, -120.0},         {3e5, -120.0}, {1e6, -120.0}, {1.0000001e6, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> limit = mask.LimitAt(c.offsetHz);
        // Asserted so that a missing limit is never dereferenced below.
        ASSERT_EQ(limit.has_value(), c.limit.has_value()) << c.offsetHz;
        if (c.limit) {
            EXPECT_NEAR(*limit, *c.limit, 1e-12) << c.offsetHz;
        }
    }
}

// The margin is the limit minus (the level in dB plus the shift), and it is negative when the
// point is over. In the first case 10 kHz has a limit of -100 and a level of -97.69, a margin of
// -2.31, while 100 kHz at -121 is 1 dB under -120. With a shift of 3, -85 at 1 kHz becomes -82, 2
// dB under -80, and -100 at 10 kHz becomes -97, 3 dB over.
TEST(LimitMaskTest, VerdictGivesTheWorstMarginWhereItIsAndThePointsOver) {
    // -80 at 1 kHz falling 20 dB a decade to -120 at 100 kHz.
    const LimitMask mask = Mask("1k,-80\n100k,-120");
    struct Case {
        const char* name;
        std::vector<TracePoint> points;
        double shiftDb;
        bool pass;
        std::optional<double> worstMarginDb;
        std::optional<double> worstOffsetHz;
        std::size_t pointsOver;
    };
    // In the equal-worst cases, 10 kHz and 100 kHz are both 5 dB over. 20 kHz, with a limit near
    // -106.02, is about 2.02 dB over. The lowest offset takes the tie whatever order the points
    // come in.
    const Case cases[] = {
        {"crossed by 2.31 dB at 10 kHz; the points outside the span do not count",
         {{100, 0}, {1e3, -80000}, {1e4, -97690}, {1e5, -121000}, {1e6, 0}},
         0,
         false,
         -2.31,
         1e4,
         1},
        {"at the limit passes, at either end too",
         {{1e3, -80000}, {1e4, -100000}, {1e5, -120000}},
         0,
         true,
         0.0,
         1e3,
         0},
        {"over at both ends",
         {{1e3, -79000}, {1e4, -110000}, {1e5, -119500}},
         0,
         false,
         -1.0,
         1e3,
         2},
        {"equal worst margins: the lowest offset",
         {{1e4, -95000}, {2e4, -104000}, {1e5, -115000}},
         0,
         false,
         -5.0,
         1e4,
         3},
        {"offsets out of order: the lowest offset of equal worst margins all the same",
         {{1e5, -115000}, {2e4, -104000}, {1e4, -95000}},
         0,
         false,
         -5.0,
         1e4,
         3},
        {"no point inside: pass, and no worst",
         {{10, 0}, {100, 0}, {2e5, 0}},
         0,
         true,
         std::nullopt,
         std::nullopt,
         0},
        {"levels shifted by a normalisation",
         {{1e3, -85000}, {1e4, -100000}},
         3,
         false,
         -3.0,
         1e4,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MaskVerdict verdict = mask.Judge(c.points, c.shiftDb);
        EXPECT_EQ(verdict.pass, c.pass);
        EXPECT_EQ(verdict.pointsOver, c.pointsOver);
        // Both optionals must be present or absent together before either is dereferenced.
        ASSERT_EQ(verdict.worstMarginDb.has_value(), c.worstMarginDb.has_value());
        ASSERT_EQ(verdict.worstOffsetHz.has_value(), c.worstOffsetHz.has_value());
        if (c.worstMarginDb) {
            EXPECT_NEAR(*verdict.worstMarginDb, *c.worstMarginDb, 1e-9);
            // Compared exactly, since the offset is one of the trace's own offsets and not a
            // computed value.
            EXPECT_EQ(*verdict.worstOffsetHz, *c.worstOffsetHz);
        }
    }
}

}  // namespace

namespace {

// The verdict by its definition: every point inside the span, its margin from LimitAt.
MaskVerdict VerdictByDefinition(const LimitMask& mask, const std::vector<TracePoint>& points,
                                double shiftDb) {
    // Starts from MaskVerdict's defaults; below, a point only ever clears pass and counts up
    // pointsOver.
    MaskVerdict verdict;
    for (const TracePoint& point : points) {
        const std::optional<double> limit = mask.LimitAt(point.xHz);
        // Points with no limit, outside the mask's span, take no part in any figure.
        if (!limit) continue;
        // The level is in thousandths of a dB: -97690 with no shift, against a limit of -100,
        // gives a margin of -2.31.
        const double margin = *limit - (point.yMilliDbHz / 1000.0 + shiftDb);
        // A margin of exactly 0 is on the limit, not over it.
        if (margin < 0) {
            verdict.pass = false;
            ++verdict.pointsOver;
        }
        // The first point in the span always sets the worst. After that, a smaller margin replaces
        // it, and an equal one does so only at a lower offset, so the result does not depend on
        // the order of the points. The short-circuit keeps worstOffsetHz from being read before it
        // is set.
        if (!verdict.worstMarginDb || margin < *verdict.worstMarginDb ||
            (margin == *verdict.worstMarginDb && point.xHz < *verdict.worstOffsetHz)) {
            verdict.worstMarginDb = margin;
            verdict.worstOffsetHz = point.xHz;
        }
    }
    return verdict;
}

}  // namespace

// Traces near and across masks of rising and falling segments, points on the corners, equal
// levels, offsets in order and not: the verdict is the definition's to the last digit.
TEST(LimitMaskTest, VerdictAgreesWithTheDefinitionOnRandomTraces) {
    // A fixed seed makes every run build the same 300 masks and traces.
    std::mt19937 random(23);
    for (int trial = 0; trial < 300; ++trial) {
        std::string text;
        std::vector<float> corners;
        double offset = 100 + random() % 1000;
        // Between 2 and 6 corners, the first at 100 to 1099 Hz.
        const int count = 2 + static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            corners.push_back(static_cast<float>(offset));
            text += std::to_string(static_cast<float>(offset)) + "," +
                    std::to_string(-80 - static_cast<int>(random() % 40)) + "\n";
            // Each corner is 1.5 to 11.4 times the one before, so the offsets increase as the
            // parser requires.
            offset *= 1.5 + (random() % 100) * 0.1;
        }
        const LimitMask mask = Mask(text.c_str());
        std::vector<TracePoint> points;
        // The trace starts at 50 Hz, below every first corner, so its first points lie outside the
        // span.
        double f = 50;
        std::int32_t level = -100000;
        const std::size_t n = 20 + random() % 400;
        for (std::size_t k = 0; k < n; ++k) {
            // Each step raises the offset by a factor of 1.001 to 1.199.
            f *= 1.001 + (random() % 100) * 0.002;
            // The level wanders by up to 2 dB a step, in thousandths of a dB.
            level += static_cast<std::int32_t>(random() % 4001) - 2000;
            const float at =
                random() % 10 == 0 ? corners[random() % corners.size()] : static_cast<float>(f);
            // One point in seven is at -100 dB, giving equal levels and so equal margins whose
            // ties must be broken.
            points.push_back({at, random() % 7 == 0 ? -100000 : level});
        }
        // Two trials in three are sorted by offset; the rest keep their corner points out of
        // order.
        if (trial % 3 != 0) {
            std::sort(points.begin(), points.end(),
                      [](const TracePoint& a, const TracePoint& b) { return a.xHz < b.xHz; });
        }
        // Odd trials shift every level by 0 to 39.999 dB in steps of a thousandth.
        const double shift = trial % 2 == 0 ? 0.0 : 0.001 * static_cast<int>(random() % 40000);
        SCOPED_TRACE("trial " + std::to_string(trial));
        const MaskVerdict got = mask.Judge(points, shift);
        const MaskVerdict want = VerdictByDefinition(mask, points, shift);
        EXPECT_EQ(got.pass, want.pass);
        EXPECT_EQ(got.pointsOver, want.pointsOver);
        // Exact equality of optional doubles: Judge must give the very same margin and offset as
        // the definition, not merely close ones.
        EXPECT_EQ(got.worstMarginDb, want.worstMarginDb);
        EXPECT_EQ(got.worstOffsetHz, want.worstOffsetHz);
    }
}

}  // namespace quorrel
