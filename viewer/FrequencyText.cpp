#include "viewer/FrequencyText.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/FrequencyNotation.h"

namespace quorrel {

namespace FrequencyText {

std::optional<double> Parse(const QString& text) {
    return FrequencyNotation::Parse(text.trimmed().toStdString(),
                                    FrequencyNotation::Unit::Optional);
}

std::optional<std::pair<double, double>> ParseBand(const QString& text) {
    // Blanks may stand around each frequency.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    const QString edges =
        text.left(colon).trimmed() + QLatin1Char(':') + text.mid(colon + 1).trimmed();
    const auto band =
        FrequencyNotation::ParseEdges(edges.toStdString(), FrequencyNotation::Unit::Optional);
    if (!band || !(band->first < band->second)) return std::nullopt;
    return band;
}

namespace {

struct Prefix {
    double scale;
    const char* name;
};

constexpr std::array<Prefix, 11> kPrefixes{{{1e-18, "a"},
                                            {1e-15, "f"},
                                            {1e-12, "p"},
                                            {1e-9, "n"},
                                            {1e-6, "\u00b5"},
                                            {1e-3, "m"},
                                            {1.0, ""},
                                            {1e3, "k"},
                                            {1e6, "M"},
                                            {1e9, "G"},
                                            {1e12, "T"}}};

// The prefix under which `magnitude` reads as 1 <= mantissa < 1000 once rounded to `digits`.
const Prefix& PrefixFor(double magnitude, int digits) {
    const Prefix* chosen = &kPrefixes[6];
    if (magnitude == 0 || !std::isfinite(magnitude)) return *chosen;
    for (const Prefix& prefix : kPrefixes) {
        const double mantissa = magnitude / prefix.scale;
        const double rounded =
            QString::number(mantissa, 'g', digits).toDouble();  // 999.96 rounds up to 1000
        if (rounded >= 1.0) chosen = &prefix;
    }
    return *chosen;
}

}  // namespace

QString Label(double hz, int digits) {
    const Prefix& prefix = PrefixFor(std::fabs(hz), digits);
    const Prefix& shown = prefix.scale < 1.0 ? kPrefixes[6] : prefix;  // no "m" for frequencies
    return QString::number(hz / shown.scale, 'g', digits) + QString::fromUtf8(shown.name);
}

QString WithPrefix(double value, const QString& unit, int digits) {
    const Prefix& prefix = PrefixFor(std::fabs(value), digits);
    return QString::number(value / prefix.scale, 'g', digits) + QLatin1Char(' ') +
           QString::fromUtf8(prefix.name) + unit;
}

QString Significant(double value) {
    constexpr int kDigits = 4;
    constexpr int kLowestPlainExponent = -4;  // 0.0001234 still plain
    constexpr int kHighestPlainExponent = 8;  // 123400000 still plain
    if (!std::isfinite(value)) return QString::number(value);
    // Rounded first, so that 9.9996 counts as 10.00 and not as 9.9996 with three decimals.
    const double rounded = QString::number(value, 'e', kDigits - 1).toDouble();
    const int exponent =
        rounded == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(rounded))));
    // Far from 1 the digits go into an exponent, or a figure such as 6e-150 would be written out
    // as 150 zeros.
    if (exponent < kLowestPlainExponent || exponent > kHighestPlainExponent) {
        return QString::number(rounded, 'e', kDigits - 1);
    }
    return QString::number(rounded, 'f', std::max(0, kDigits - 1 - exponent));
}

QString Figure(double value, const QString& unit) {
    const Prefix* prefix = &PrefixFor(std::fabs(value), 4);
    // Beyond the prefixes' range the figure keeps its unit bare and shows an exponent.
    const double mantissa = std::fabs(QString::number(value / prefix->scale, 'g', 4).toDouble());
    if (value != 0 && (mantissa < 1.0 || mantissa >= 1000.0)) prefix = &kPrefixes[6];
    return Significant(value / prefix->scale) + QLatin1Char(' ') + QString::fromUtf8(prefix->name) +
           unit;
}

}  // namespace FrequencyText

}  // namespace quorrel
