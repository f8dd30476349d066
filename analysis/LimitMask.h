#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TracePoint.h"

namespace quorrel {

// One corner of a limit mask.
struct MaskPoint {
    double offsetHz = 0;
    double limitDbcHz = 0;
};

// How a trace stands against a mask. Margin = limit - level, at each point of the trace inside
// the mask's span (ends included).
struct MaskVerdict {
    bool pass = true;                     // every margin >= 0
    std::optional<double> worstMarginDb;  // the least margin; none with no point inside
    std::optional<double> worstOffsetHz;  // where it is; the lowest offset of equal ones
    std::size_t pointsOver = 0;           // points with a margin below 0
};

// A limit mask: the highest level a trace may have, a straight line in log10(offset) between
// its points, and no limit outside their span.
class LimitMask {
public:
    // The mask of a text of lines "OFFSET,LIMIT": OFFSET a frequency as the command line writes
    // one (12.5k, 1e6), above 0 and above the line before; LIMIT a finite number, dBc/Hz. Blanks
    // around a field, blank lines, whole-line '#' comments, CR LF line ends and a leading UTF-8
    // byte order mark are allowed. At least two points. Otherwise none, and `error` says why,
    // naming the line: "line 3: ...".
    static std::optional<LimitMask> Parse(std::string_view text, std::string& error);

    // The mask of the file at `path` (UTF-8), as Parse reads it; none, with the reason in
    // `error`, for a file that cannot be read or is no mask.
    static std::optional<LimitMask> Load(const std::string& path, std::string& error);

    const std::vector<MaskPoint>& Points() const { return points_; }

    // The limit at `offsetHz`; none outside the mask's span.
    std::optional<double> LimitAt(double offsetHz) const;

    // The verdict on `points`, each level shifted by `shiftDb` (a carrier normalisation).
    MaskVerdict Judge(const std::vector<TracePoint>& points, double shiftDb = 0) const;

    // The verdict on the points of `points` whose levels, dBc/Hz, are `levelsDbcHz` (as many):
    // a trace mended, or shifted, by exact numbers rather than the trace's thousandths of a dB.
    MaskVerdict Judge(const std::vector<TracePoint>& points,
                      const std::vector<double>& levelsDbcHz) const;

private:
    explicit LimitMask(std::vector<MaskPoint> points);

    // The limit at `offsetHz` within segment i (points i and i + 1, ends included).
    double Limit(std::size_t i, double offsetHz) const;

    // The verdict on the points of `points`, the level of point k being level(k), and
    // roughLevel(k) the same to within a few parts in 1e16, sooner computed.
    template <typename LevelOf, typename RoughLevelOf>
    MaskVerdict JudgeLevels(const std::vector<TracePoint>& points, LevelOf level,
                            RoughLevelOf roughLevel) const;

    std::vector<MaskPoint> points_;  // two or more, offsets strictly increasing
    std::vector<double> slopes_;     // of each segment's limit, dB per unit of ln f
    std::vector<double> lows_;       // each segment's lowest limit, at one of its ends
    std::vector<double> highs_;      // and its highest
    std::vector<double> sizes_;      // each segment's largest limit in size
};

}  // namespace quorrel
