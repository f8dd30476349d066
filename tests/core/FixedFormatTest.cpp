#include "core/FixedFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/CsvText.h"
#include "core/TracePoint.h"

namespace quorrel {

namespace {

float FloatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string OursFloat(float value) {
    char buffer[FixedFormat::kMaxLength];
    return std::string(buffer, FixedFormat::Float(buffer, value));
}

std::string OursMilli(std::int32_t milli) {
    char buffer[FixedFormat::kMaxLength];
    return std::string(buffer, FixedFormat::Milli(buffer, milli));
}

// What "%f" prints. NaNs are printed "nan" or "-nan" by their sign bit, as the C library here
// does; they are spelled out so that the comparison holds on any C library.
std::string PrintfFloat(float value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string PrintfMilli(std::int32_t milli) {
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%f", milli / 1000.0);
    return std::string(buffer, static_cast<std::size_t>(length));
}

// Compares a batch against printf and reports the first few differences with their inputs, so a
// failure among millions of cases stays readable.
class Mismatches {
public:
    template <typename Value>
    void Check(Value input, const std::string& ours, const std::string& expected) {
        ++checked_;
        if (ours == expected) return;
        if (++count_ <= 10) {
            ADD_FAILURE() << "input " << Describe(input) << ": printed \"" << ours
                          << "\", printf prints \"" << expected << "\"";
        }
    }
    void CheckFloatBits(std::uint32_t bits) {
        const float value = FloatFromBits(bits);
        Check(bits, OursFloat(value), PrintfFloat(value));
    }
    void CheckMilli(std::int32_t milli) { Check(milli, OursMilli(milli), PrintfMilli(milli)); }

    ~Mismatches() { EXPECT_EQ(count_, 0u) << "differences among " << checked_ << " inputs"; }

private:
    static std::string Describe(std::uint32_t bits) {
        char text[64];
        std::snprintf(text, sizeof text, "0x%08X (%.9g)", static_cast<unsigned>(bits),
                      static_cast<double>(FloatFromBits(bits)));
        return text;
    }
    static std::string Describe(std::int32_t milli) { return std::to_string(milli); }

    std::size_t checked_ = 0;
    std::size_t count_ = 0;
};

std::uint32_t Bits(std::uint32_t sign, std::uint32_t biasedExponent, std::uint32_t mantissa) {
    return sign << 31 | biasedExponent << 23 | mantissa;
}

TEST(FixedFormatFloat, MatchesPrintfForRandomBitPatterns) {
    std::mt19937 random(20260101);
    Mismatches mismatches;
    for (int i = 0; i < 3000000; ++i)
        mismatches.CheckFloatBits(static_cast<std::uint32_t>(random()));
}

// Both signs, every exponent from the subnormals to infinity and NaN, with the smallest, largest,
// a middle and some random mantissas.
TEST(FixedFormatFloat, MatchesPrintfForEveryExponent) {
    std::mt19937 random(7);
    Mismatches mismatches;
    for (std::uint32_t sign = 0; sign <= 1; ++sign) {
        for (std::uint32_t exponent = 0; exponent <= 255; ++exponent) {
            for (std::uint32_t mantissa : {0x000000u, 0x000001u, 0x7FFFFFu, 0x400000u, 0x400001u})
                mismatches.CheckFloatBits(Bits(sign, exponent, mantissa));
            for (int i = 0; i < 8; ++i)
                mismatches.CheckFloatBits(Bits(sign, exponent, random() & 0x7FFFFF));
        }
    }
}

TEST(FixedFormatFloat, PrintsSpecialValues) {
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0.000000"},
        {-0.0f, "-0.000000"},
        {std::numeric_limits<float>::denorm_min(), "0.000000"},
        {-std::numeric_limits<float>::denorm_min(), "-0.000000"},
        {-4.9e-7f, "-0.000000"},
        {-5.1e-7f, "-0.000001"},
        {0.0078125f, "0.007812"},   // a tie, rounded to even
        {0.0234375f, "0.023438"},   // a tie, rounded up to even
        {0.99999994f, "1.000000"},  // rounding carries into the integer part
        {7.9999995f, "8.000000"},
        {16777215.0f, "16777215.000000"},
        {1.0e10f, "10000000000.000000"},
        {kMax, "340282346638528859811704183484516925440.000000"},
        {-kMax, "-340282346638528859811704183484516925440.000000"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {FloatFromBits(0x7FC00000), "nan"},
        {FloatFromBits(0xFFC00000), "-nan"},
        {FloatFromBits(0x7F800001), "nan"},  // signalling
        {FloatFromBits(0xFF800001), "-nan"},
        {FloatFromBits(0x7FFFFFFF), "nan"},
        {FloatFromBits(0xFFA5A5A5), "-nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OursFloat(c.value), c.text);
        if (!std::isnan(c.value)) {
            EXPECT_EQ(PrintfFloat(c.value), c.text);  // the table itself is right
        }
    }
}

// A fraction that lies exactly halfway between two millionths is an odd multiple of 1/128.
// Those, and the floats just below each integer and power of two, are where rounding goes wrong.
TEST(FixedFormatFloat, MatchesPrintfAtTiesAndCarries) {
    Mismatches mismatches;
    for (float whole : {0.0f, 1.0f, 2.0f, 3.0f, 99.0f, 1000.0f, 65535.0f, 131071.0f}) {
        for (int odd = 1; odd < 128; odd += 2) {
            const float value = whole + static_cast<float>(odd) / 128.0f;
            mismatches.CheckFloatBits(std::bit_cast<std::uint32_t>(value));
            mismatches.CheckFloatBits(std::bit_cast<std::uint32_t>(-value));
        }
    }
    for (int whole = 1; whole <= 4096; ++whole) {
        const float below = std::nextafter(static_cast<float>(whole), 0.0f);
        mismatches.CheckFloatBits(std::bit_cast<std::uint32_t>(below));
        mismatches.CheckFloatBits(std::bit_cast<std::uint32_t>(-below));
    }
}

TEST(FixedFormatMilli, MatchesPrintfAtBoundaries) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    Mismatches mismatches;
    for (std::int32_t milli : {kMin, kMin + 1, kMin + 647, kMin + 648, kMin + 649, kMax, kMax - 1,
                               kMax - 647, kMax - 648})
        mismatches.CheckMilli(milli);
    // Around every power of ten, where the number of digits changes, and every multiple of 1000
    // and 1000000 near it.
    for (std::int64_t power = 1; power <= kMax; power *= 10) {
        for (std::int64_t near = power - 1002; near <= power + 1002; ++near) {
            if (near > kMax) break;
            mismatches.CheckMilli(static_cast<std::int32_t>(near));
            mismatches.CheckMilli(static_cast<std::int32_t>(-near));
        }
    }
    for (std::int64_t multiple = 1000000; multiple <= kMax; multiple += 1000000) {
        for (std::int64_t near = multiple - 1; near <= multiple + 1; ++near) {
            mismatches.CheckMilli(static_cast<std::int32_t>(near));
            mismatches.CheckMilli(static_cast<std::int32_t>(-near));
        }
    }
    for (std::int32_t milli = -300000; milli <= 300000; ++milli) mismatches.CheckMilli(milli);
}

TEST(FixedFormatMilli, MatchesPrintfForRandomValues) {
    std::mt19937 random(4242);
    Mismatches mismatches;
    for (int i = 0; i < 500000; ++i) mismatches.CheckMilli(static_cast<std::int32_t>(random()));
}

TEST(CsvText, PrintsTheDataLinesOfTheTable) {
    const std::vector<TracePoint> points = {
        {1000.0f, -98765}, {0.1f, 5}, {1.0e10f, 0}, {-2.5f, -1}};
    EXPECT_EQ(CsvText::Format(points),
              "X (Hz),Y (dB/Hz)\r\n"
              "1000.000000, -98.765000\r\n"
              "0.100000, 0.005000\r\n"
              "10000000000.000000, 0.000000\r\n"
              "-2.500000, -0.001000\r\n");
}

TEST(CsvText, EmptyTraceIsTheHeaderLineAlone) {
    EXPECT_EQ(CsvText::Format({}), "X (Hz),Y (dB/Hz)\r\n");
}

// Enough lines of every length to fill the internal buffer many times over.
TEST(CsvText, ManyLinesMatchPrintfLineByLine) {
    std::mt19937 random(99);
    std::vector<TracePoint> points(40000);
    for (TracePoint& p : points) {
        p.xHz = FloatFromBits(static_cast<std::uint32_t>(random()));
        p.yMilliDbHz = static_cast<std::int32_t>(random());
    }
    std::string expected = "X (Hz),Y (dB/Hz)\r\n";
    for (const TracePoint& p : points)
        expected += PrintfFloat(p.xHz) + ", " + PrintfMilli(p.yMilliDbHz) + "\r\n";
    const std::string text = CsvText::Format(points);
    // The first difference and what surrounds it; a diff of two megabytes would take minutes.
    const auto at = std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first;
    const std::size_t from = static_cast<std::size_t>(at - text.begin()) / 100 * 100;
    EXPECT_EQ(text.substr(from, 200), expected.substr(from, 200)) << "at byte " << from;
    EXPECT_EQ(text.size(), expected.size());
}

}  // namespace

}  // namespace quorrel
