// Feeds arbitrary text to the frequency notation parser, alone and as a band "F1:F2", and
// compares what it reads with a slow reading: the suffix, the number checked against its grammar
// character by character, then converted by strtod.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/FrequencyNotation.h"

namespace quorrel {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "-"?, digits with at most one point and at least one digit, then "e" or "E", a sign and digits.
bool IsNumber(std::string_view text) {
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        return at - from;
    };
    if (at < text.size() && text[at] == '-') ++at;
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == text.size();
}

std::optional<double> SlowReading(std::string_view text) {
    double scale = 1.0;
    if (!text.empty() && (text.back() == 'k' || text.back() == 'M' || text.back() == 'G')) {
        scale = text.back() == 'k' ? 1e3 : text.back() == 'M' ? 1e6 : 1e9;
        text.remove_suffix(1);
    }
    if (!IsNumber(text)) return std::nullopt;
    const std::string number(text);
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    // Beyond a double's range either way: too large, or a non-zero number that rounds to zero.
    if (!std::isfinite(value) || (value == 0 && errno == ERANGE)) return std::nullopt;
    const double hz = value * scale;
    if (!std::isfinite(hz) || hz < 0) return std::nullopt;
    return hz;
}

bool Same(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || std::signbit(*a) == std::signbit(*b)) &&
           (!a || *a == *b);
}

}  // namespace

}  // namespace quorrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<double> hz = FrequencyNotation::Parse(text);
    if (!Same(hz, SlowReading(text))) std::abort();
    if (hz) {
        if (!(std::isfinite(*hz) && *hz >= 0)) std::abort();
        // What a figure prints with every digit reads back as the same frequency.
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.17g", *hz);
        if (!Same(FrequencyNotation::Parse(printed), hz)) std::abort();
    }

    const std::optional<std::pair<double, double>> band = FrequencyNotation::ParseEdges(text);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (band) std::abort();
        return 0;
    }
    const std::optional<double> from = SlowReading(text.substr(0, colon));
    const std::optional<double> to = SlowReading(text.substr(colon + 1));
    if (band.has_value() != (from && to)) std::abort();
    if (band && !(Same(band->first, from) && Same(band->second, to))) std::abort();
    return 0;
}
