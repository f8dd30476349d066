#pragma once

#include <QString>
#include <optional>

// Frequencies as people type and read them: plain or exponent numbers, or with the suffix k, M
// or G ("12k", "1.875M", "1e6"); labels in engineering form ("10", "1k", "2.5M").
namespace FrequencyText {

// The frequency `text` gives, Hz, read as quorrel-figures reads one; none for anything else (an
// unknown suffix such as "m", a negative or non-finite number). Blanks around it are ignored.
std::optional<double> Parse(const QString& text);

// A band "F1:F2" with F1 < F2, each part as Parse takes it.
std::optional<std::pair<double, double>> ParseBand(const QString& text);

// `hz` in engineering form with at most `digits` significant digits and no unit: 10, 100, 1k,
// 12.5k, 1M, 10M, 1G.
QString Label(double hz, int digits = 3);

// `value` of `unit` with an SI prefix chosen so that 1 <= mantissa < 1000 ("64.35 fs",
// "1.2 kHz"), `digits` significant digits.
QString WithPrefix(double value, const QString& unit, int digits = 4);

}  // namespace FrequencyText
