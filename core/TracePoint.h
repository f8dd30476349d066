#pragma once

#include <cstdint>

namespace quorrel {

// One point of a trace: a frequency and a level.
struct TracePoint {
    float xHz;                // X value, Hz (IEEE 754 single precision)
    std::int32_t yMilliDbHz;  // Y value, thousandths of dB/Hz (-98765 is -98.765 dB/Hz)
};

static_assert(sizeof(TracePoint) == 8, "a trace point is two 32-bit fields");

}  // namespace quorrel
