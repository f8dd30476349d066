#include "core/FixedFormat.h"

#include <cstring>

namespace quorrel {

// Both numbers are printed from their exact values with integer arithmetic only. A float is
// m * 2^e with m < 2^24, so its integer part is at most 128 bits wide and its fraction, scaled by
// 10^6, fits in 64 bits whenever it can still round to something other than zero.

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint32_t kMillion = 1000000;
constexpr std::uint32_t kBillion = 1000000000;

inline void PutPair(char* out, std::uint32_t twoDigits) {
    std::memcpy(out, kPairs + 2 * twoDigits, 2);
}

template <typename Unsigned>
inline int DigitCount(Unsigned value) {
    int count = 1;
    for (;;) {
        if (value < 10) return count;
        if (value < 100) return count + 1;
        if (value < 1000) return count + 2;
        if (value < 10000) return count + 3;
        value /= 10000;
        count += 4;
    }
}

// Decimal digits of `value`, no leading zeros.
template <typename Unsigned>
char* PutUnsigned(char* out, Unsigned value) {
    char* const end = out + DigitCount(value);
    char* p = end;
    while (value >= 100) {
        p -= 2;
        PutPair(p, static_cast<std::uint32_t>(value % 100));
        value /= 100;
    }
    if (value >= 10) {
        PutPair(p - 2, static_cast<std::uint32_t>(value));
    } else {
        p[-1] = static_cast<char>('0' + value);
    }
    return end;
}

char* PutInteger(char* out, std::uint64_t value) {
    if (value <= 0xFFFFFFFFu) return PutUnsigned(out, static_cast<std::uint32_t>(value));
    return PutUnsigned(out, value);
}

// Exactly nine digits, with leading zeros.
char* PutNine(char* out, std::uint32_t value) {
    const std::uint32_t high = value / 100000000;  // one digit
    std::uint32_t low = value % 100000000;
    *out = static_cast<char>('0' + high);
    PutPair(out + 1, low / 1000000);
    low %= 1000000;
    PutPair(out + 3, low / 10000);
    low %= 10000;
    PutPair(out + 5, low / 100);
    PutPair(out + 7, low % 100);
    return out + 9;
}

// The point and six decimals of `micros` (below 10^6).
char* PutDecimals(char* out, std::uint32_t micros) {
    out[0] = '.';
    PutPair(out + 1, micros / 10000);
    PutPair(out + 3, micros / 100 % 100);
    PutPair(out + 5, micros % 100);
    return out + 7;
}

// Decimal digits of mantissa * 2^shift, for shift from 0 to 104 (at most 39 digits).
char* PutShifted(char* out, std::uint32_t mantissa, int shift) {
    if (shift <= 40) return PutInteger(out, static_cast<std::uint64_t>(mantissa) << shift);

    // Five 32-bit limbs, least significant first, divided by 10^9 until what is left is below
    // 10^9; the remainders are the nine-digit groups from the right.
    std::uint32_t limbs[5] = {};
    const std::uint64_t placed = static_cast<std::uint64_t>(mantissa) << (shift % 32);
    limbs[shift / 32] = static_cast<std::uint32_t>(placed);
    limbs[shift / 32 + 1] = static_cast<std::uint32_t>(placed >> 32);
    int top = 4;
    std::uint32_t groups[5];
    int groupCount = 0;
    for (;;) {
        while (top > 0 && limbs[top] == 0) --top;
        if (top == 0 && limbs[0] < kBillion) break;
        std::uint64_t remainder = 0;
        for (int i = top; i >= 0; --i) {
            const std::uint64_t current = (remainder << 32) | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(current / kBillion);
            remainder = current % kBillion;
        }
        groups[groupCount++] = static_cast<std::uint32_t>(remainder);
    }
    out = PutUnsigned(out, limbs[0]);
    while (groupCount > 0) out = PutNine(out, groups[--groupCount]);
    return out;
}

char* PutText(char* out, const char* text, std::size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

}  // namespace

char* FixedFormat::Float(char* out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    std::uint32_t mantissa = bits & 0x7FFFFF;

    if (negative) *out++ = '-';
    if (biased == 0xFF) return mantissa == 0 ? PutText(out, "inf", 3) : PutText(out, "nan", 3);

    // value = mantissa * 2^exponent exactly.
    int exponent;
    if (biased == 0) {
        exponent = -149;
    } else {
        mantissa |= 0x800000;
        exponent = biased - 150;
    }

    if (exponent >= 0) {
        out = PutShifted(out, mantissa, exponent);
        return PutText(out, ".000000", 7);
    }

    // The value in millionths, rounded to nearest with ties to even: mantissa * 10^6 < 2^44, so
    // it is exact in 64 bits, and a rounding carry moves into the integer part by itself. Below
    // 2^-40 a fraction is far from half a millionth and rounds to zero.
    const int shift = -exponent;
    std::uint64_t micros = 0;
    if (shift < 64) {
        const std::uint64_t scaled = std::uint64_t{mantissa} * kMillion;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        micros = scaled >> shift;
        micros += static_cast<std::uint64_t>(rest > half) |
                  (static_cast<std::uint64_t>(rest == half) & micros & 1);
    }
    out = PutUnsigned(out, static_cast<std::uint32_t>(micros / kMillion));  // below 2^24
    return PutDecimals(out, static_cast<std::uint32_t>(micros % kMillion));
}

char* FixedFormat::Milli(char* out, std::int32_t milli) {
    // milli / 1000.0 lies within 2^-31 of the exact multiple of 0.001, so printing the exact
    // value gives the same six decimals.
    std::uint32_t magnitude = static_cast<std::uint32_t>(milli);
    if (milli < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    out = PutUnsigned(out, magnitude / 1000);
    const std::uint32_t thousandths = magnitude % 1000;
    out[0] = '.';
    out[1] = static_cast<char>('0' + thousandths / 100);
    PutPair(out + 2, thousandths % 100);
    std::memcpy(out + 4, "000", 3);
    return out + 7;
}

}  // namespace quorrel
