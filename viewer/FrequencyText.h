#pragma once

#include <QString>
#include <optional>

namespace quorrel {

// Frequencies as people type and read them: plain or exponent numbers, or with the suffix k, M
// or G ("12k", "1.875M", "1e6"), with or without the unit ("12 kHz"); labels in engineering form
// ("10", "1k", "2.5M"); and the figures, all to four significant digits.
namespace FrequencyText {

// The frequency `text` gives, Hz, read as quorrel-figures reads one, the unit Hz allowed ("12k",
// "12kHz", "12 kHz", "1.5 MHz"); none for anything else (an unknown prefix such as "m", a
// negative or non-finite number). Blanks around it are ignored.
std::optional<double> Parse(const QString& text);

// A band "F1:F2" with F1 < F2, each part as Parse takes it.
std::optional<std::pair<double, double>> ParseBand(const QString& text);

// `hz` in engineering form with at most `digits` significant digits and no unit: 10, 100, 1k,
// 12.5k, 1M, 10M, 1G.
QString Label(double hz, int digits = 3);

// `value` of `unit` with an SI prefix chosen so that 1 <= mantissa < 1000 ("64.35 fs",
// "1.2 kHz"), `digits` significant digits.
QString WithPrefix(double value, const QString& unit, int digits = 4);

// The digits of a figure: `value` to four significant digits, trailing zeros kept, so that
// figures read alike ("6.810", "-75.83", "-120.5", "0.01309").
QString Significant(double value);

// A figure in `unit` with an SI prefix, four significant digits: "6.810 mrad", "263.4 Hz".
QString Figure(double value, const QString& unit);

}  // namespace FrequencyText

}  // namespace quorrel
