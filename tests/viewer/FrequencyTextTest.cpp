// How the viewer reads frequencies typed into its fields and on its command line, and how it
// writes figures.

#include <gtest/gtest.h>

#include <optional>

#include "viewer/FrequencyText.h"

namespace quorrel {

namespace {

// Each text must parse to its value, or to no value where none is given. The cases show that the
// unit is optional, a space may come before the prefix, surrounding spaces are trimmed and
// lowercase "hz" is read. They also show that "KHz", a milli prefix, a negative value, trailing
// text, a split number and empty text are all refused.
TEST(FrequencyTextTest, ReadsFrequenciesWithOrWithoutTheUnit) {
    const struct {
        const char* text;
        std::optional<double> hz;
    } cases[] = {
        {"12k", 12e3},       {"12kHz", 12e3}, {"12 kHz", 12e3},  {" 1.5 MHz ", 1.5e6},
        {"100 Hz", 100},     {"100hz", 100},  {"2.45G", 2.45e9}, {"1e6", 1e6},
        {"1.875M", 1.875e6}, {"12 k", 12e3},  {"1.5 mHz", {}},   {"12m", {}},
        {"Hz", {}},          {"kHz", {}},     {"12 kHz x", {}},  {"12 kk", {}},
        {"-1k", {}},         {"1 2k", {}},    {"", {}},          {"12KHz", {}},
    };
    for (const auto& [text, hz] : cases) {
        EXPECT_EQ(FrequencyText::Parse(QString::fromUtf8(text)), hz) << text;
    }
    // A band is read as two frequencies around a colon, spaces allowed; a first frequency above
    // the second gives no band.
    EXPECT_EQ(FrequencyText::ParseBand(QStringLiteral("1 kHz : 1.5 MHz")),
              std::make_pair(1e3, 1.5e6));
    EXPECT_FALSE(FrequencyText::ParseBand(QStringLiteral("1 MHz:1 kHz")));
}

// Cases without a unit go to Significant, which gives bare digits; the others go to Figure, which
// picks a prefix. Rounding can carry into the next prefix, as 999.96 Hz becomes 1.000 kHz, and far
// beyond the prefixes an exponent is written.
TEST(FrequencyTextTest, FiguresHaveFourSignificantDigits) {
    const struct {
        double value;
        const char* unit;  // none: the bare digits
        const char* text;
    } cases[] = {
        {0.00681, "rad", "6.810 mrad"},
        {0.0070621, "rad", "7.062 mrad"},
        {3.6369390714e-13, "s", "363.7 fs"},
        {263.43990593, "Hz", "263.4 Hz"},
        {999.96, "Hz", "1.000 kHz"},
        {-75.83198207, nullptr, "-75.83"},
        {-120.45001, nullptr, "-120.5"},
        {-80, nullptr, "-80.00"},
        {0.013092980657, nullptr, "0.01309"},
        {9.99961, nullptr, "10.00"},
        {0, nullptr, "0.000"},
        {123456, nullptr, "123500"},
        // Beyond the prefixes and far from 1: an exponent, never a row of zeros.
        {6.326928933045805e-150, "Hz", "6.327e-150 Hz"},
        {3.85152829108331e-150, nullptr, "3.852e-150"},
        {2.5e75, "rad", "2.500e+75 rad"},
        {-4.2e20, "Hz", "-4.200e+20 Hz"},
        {0.00012344, nullptr, "0.0001234"},
        {-2000019.54, nullptr, "-2000000"},
        {1.5e9, nullptr, "1.500e+09"},
    };
    for (const auto& [value, unit, text] : cases) {
        const QString shown = unit == nullptr
                                  ? FrequencyText::Significant(value)
                                  : FrequencyText::Figure(value, QString::fromUtf8(unit));
        EXPECT_EQ(shown, QString::fromUtf8(text)) << value;
    }
}

}  // namespace

}  // namespace quorrel
