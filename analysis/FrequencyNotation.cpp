#include "FrequencyNotation.h"

#include <cmath>

#include "DecimalNumber.h"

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
    const std::optional<double> number = DecimalNumber::Parse(text);
    if (!number) return std::nullopt;
    const double value = *number * scale;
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
