#pragma once

#include <cstddef>
#include <cstdint>

namespace quorrel {

// Number formatting that prints exactly what printf("%f") prints in the C locale: fixed point,
// six decimals, correctly rounded (ties to even), "nan", "-nan", "inf", "-inf".
namespace FixedFormat {
// Longest text either function writes: a float's 39 integer digits, sign, point, six
// decimals.
inline constexpr std::size_t kMaxLength = 48;

// Writes `value` widened to double as "%f" would, at `out`; returns the end of the text
// (no terminating NUL).
char* Float(char* out, float value);

// Writes `milli` / 1000.0 as "%f" would, at `out`; returns the end of the text.
char* Milli(char* out, std::int32_t milli);
}  // namespace FixedFormat

}  // namespace quorrel
