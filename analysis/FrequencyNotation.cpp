/*
 * Parses frequencies with an optional k, M or G multiplier and, in Optional mode, a trailing Hz
 * with blanks around it, then hands the bare number to DecimalNumber::Parse; ParseEdges splits a
 * band at its first colon and parses each side the same way.
 */
#include "analysis/FrequencyNotation.h"

#include <cmath>

#include "analysis/DecimalNumber.h"

namespace quorrel {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// `text` without blanks at its ends.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<double> FrequencyNotation::Parse(std::string_view text, Unit unit) {
    if (unit == Unit::Optional) {
        text = Trimmed(text);
        // Hz is matched in any case, so "100hZ" loses it; the prefix letters below are
        // case-sensitive, so "12K" fails.
        if (text.size() >= 2 && (text[text.size() - 2] == 'H' || text[text.size() - 2] == 'h') &&
            (text.back() == 'z' || text.back() == 'Z')) {
            text.remove_suffix(2);
            text = Trimmed(text);
        }
    }
    double scale = 1.0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'k':
                scale = 1e3;
                break;
            case 'M':
                scale = 1e6;
                break;
            case 'G':
                scale = 1e9;
                break;
            default:
                break;
        }
        // Only in Optional mode are blanks between number and prefix dropped: "12 k" with
        // Unit::None keeps its blank and fails in from_chars.
        if (scale != 1.0) {
            text.remove_suffix(1);
            if (unit == Unit::Optional) text = Trimmed(text);
        }
    }
    const std::optional<double> number = DecimalNumber::Parse(text);
    if (!number) return std::nullopt;
    // Scaling can overflow: "1e306G" gives infinity, which isfinite then refuses.
    const double value = *number * scale;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

std::optional<std::pair<double, double>> FrequencyNotation::ParseEdges(std::string_view text,
                                                                       Unit unit) {
    const std::size_t colon = text.find(':');
    if (colon == text.npos) return std::nullopt;
    const std::optional<double> from = Parse(text.substr(0, colon), unit);
    const std::optional<double> to = Parse(text.substr(colon + 1), unit);
    if (!from || !to) return std::nullopt;
    return std::make_pair(*from, *to);
}

}  // namespace quorrel
