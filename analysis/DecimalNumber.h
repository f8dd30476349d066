#pragma once

#include <optional>
#include <string_view>

namespace quorrel {

// A number as people write it in an option or a text file: "-80", "12.5", "1e-3". The one
// reading of such numbers that frequencies, limits and thresholds share.
namespace DecimalNumber {
// The finite number that the whole of `text` gives; none for anything else (blanks, a sign
// '+', "inf", "nan", trailing characters, a value beyond a double's range).
std::optional<double> Parse(std::string_view text);
}  // namespace DecimalNumber

}  // namespace quorrel
