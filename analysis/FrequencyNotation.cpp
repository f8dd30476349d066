#include "FrequencyNotation.h"

#include <charconv>
#include <cmath>
#include <system_error>

std::optional<double> FrequencyNotation::Parse(std::string_view text) {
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
        if (scale != 1.0) text.remove_suffix(1);
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    value *= scale;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

std::optional<std::pair<double, double>> FrequencyNotation::ParseEdges(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == text.npos) return std::nullopt;
    const std::optional<double> from = Parse(text.substr(0, colon));
    const std::optional<double> to = Parse(text.substr(colon + 1));
    if (!from || !to) return std::nullopt;
    return std::make_pair(*from, *to);
}
