/*
 * Turns a whole string into one finite double through std::from_chars, giving none on any failure.
 */
#include "analysis/DecimalNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quorrel {

std::optional<double> DecimalNumber::Parse(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars accepts "inf" and "nan", so isfinite refuses them.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace quorrel
