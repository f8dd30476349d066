#pragma once

#include <optional>
#include <string_view>

namespace quorrel {

// How many threads a run works on: the value of a --jobs option, and its default.
namespace JobCount {
// The number of cores the system reports, at least 1.
unsigned Default();

// `text` as a count of threads: a whole number from 1 to kMax, digits only; nothing otherwise.
std::optional<unsigned> Parse(std::string_view text);

inline constexpr unsigned kMax = 256;
}  // namespace JobCount

}  // namespace quorrel
