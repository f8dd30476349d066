// Feeds arbitrary bytes to the limit mask parser as the text of a mask file, and judges a small
// trace against every mask it accepts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/LimitMask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<LimitMask> mask = LimitMask::Parse(text, error);
    if (!mask) {
        // Refused, with the line named, or for having too few points.
        if (!(error.starts_with("line ") || error == "a mask needs at least two points")) {
            std::abort();
        }
        return 0;
    }

    // Two or more points, offsets positive, finite and strictly increasing, limits finite; the
    // limit at each point is its own.
    const std::vector<MaskPoint>& points = mask->Points();
    if (points.size() < 2) std::abort();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MaskPoint& point = points[i];
        if (!(std::isfinite(point.offsetHz) && point.offsetHz > 0)) std::abort();
        if (!std::isfinite(point.limitDbcHz)) std::abort();
        if (i > 0 && !(point.offsetHz > points[i - 1].offsetHz)) std::abort();
        if (mask->LimitAt(point.offsetHz) != point.limitDbcHz) std::abort();
    }

    // A trace with a point at each mask offset that a float holds, and one beyond either end:
    // the verdict agrees with itself.
    std::vector<TracePoint> trace = {{0.5f, 0}};
    for (const MaskPoint& point : points) {
        if (!(point.offsetHz < std::numeric_limits<float>::max())) break;
        const float offset = static_cast<float>(point.offsetHz);
        if (offset > trace.back().xHz) trace.push_back({offset, -100000});
    }
    trace.push_back({std::numeric_limits<float>::max(), 0});
    std::size_t inside = 0;
    for (const TracePoint& point : trace) {
        if (mask->LimitAt(point.xHz)) ++inside;
    }
    const MaskVerdict verdict = mask->Judge(trace);
    if (verdict.pass != (verdict.pointsOver == 0)) std::abort();
    if (verdict.worstMarginDb.has_value() != verdict.worstOffsetHz.has_value()) std::abort();
    if (verdict.worstMarginDb.has_value() != (inside > 0)) std::abort();
    if (verdict.pointsOver > inside) std::abort();
    return 0;
}
