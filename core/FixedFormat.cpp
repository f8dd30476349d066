#include "FixedFormat.h"

#include <cstdio>

char* FixedFormat::Float(char* out, float value) {
    return out + std::snprintf(out, kMaxLength, "%f", static_cast<double>(value));
}
char* FixedFormat::Milli(char* out, std::int32_t milli) {
    return out + std::snprintf(out, kMaxLength, "%f", milli / 1000.0);
}
