#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace quorrel {

// Frequencies as people write them: a plain or exponent number ("1e6", "12.5"), or one with the
// suffix k, M or G ("12k", "1.875M"). quorrel-figures and the viewer read them alike; the viewer
// also takes the unit, as people type it into a field ("12 kHz", "1.5 MHz", "100Hz").
namespace FrequencyNotation {
enum class Unit {
    None,      // "12k", "1.875M": the unit is understood
    Optional,  // also "12kHz", "12 kHz", "100 Hz": blanks before the prefix, "Hz" in any case
};

// The frequency `text` gives, Hz. None for anything else (an unknown suffix such as "m",
// blanks where `unit` takes none), and for a negative or non-finite value.
std::optional<double> Parse(std::string_view text, Unit unit = Unit::None);

// The two frequencies of a band "F1:F2", split at the first colon, each as Parse takes it.
// None without a colon or with a part that is no frequency; whether F1 < F2 is the caller's
// to check.
std::optional<std::pair<double, double>> ParseEdges(std::string_view text, Unit unit = Unit::None);
}  // namespace FrequencyNotation

}  // namespace quorrel
