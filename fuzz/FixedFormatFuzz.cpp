// Feeds arbitrary bytes to the number formatting, four at a time as the bit pattern of a float
// and of a level in thousandths, and compares each text with snprintf("%f"), the C library's
// exact conversion, which the CSV's numbers must match byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/FixedFormat.h"

namespace quorrel {

namespace {

void Compare(const char* ours, const char* end, double value) {
    char reference[512];  // the longest double in "%f" has 309 integer digits
    const int length = std::snprintf(reference, sizeof reference, "%f", value);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof reference) std::abort();
    if (end < ours || static_cast<std::size_t>(end - ours) > FixedFormat::kMaxLength) std::abort();
    if (std::string_view(ours, static_cast<std::size_t>(end - ours)) !=
        std::string_view(reference, static_cast<std::size_t>(length))) {
        std::abort();
    }
}

}  // namespace

}  // namespace quorrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        std::uint32_t bits;
        std::memcpy(&bits, data + at, sizeof bits);
        char text[FixedFormat::kMaxLength];

        float hz;
        std::memcpy(&hz, &bits, sizeof hz);
        Compare(text, FixedFormat::Float(text, hz), static_cast<double>(hz));

        const auto milli = static_cast<std::int32_t>(bits);
        Compare(text, FixedFormat::Milli(text, milli), milli / 1000.0);
    }
    return 0;
}
