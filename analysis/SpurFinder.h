#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/TracePoint.h"

namespace quorrel {

// A spur: a run of consecutive points that stand at least a threshold above the noise floor
// around them, given at its highest point.
//
// The floor at point i is the median of the levels of the other points within a fifth of a
// decade of it (|log10(f_j / f_i)| <= 0.1, j != i; with an even count, the mean of the two middle
// levels). A point with fewer than 4 such neighbours is not tested: it is no spur point and ends
// a run. A run that holds the trace's first or last point is no spur.
struct Spur {
    std::size_t first = 0;  // the run: the points first .. last
    std::size_t last = 0;
    std::size_t peak = 0;     // its highest point; the first of equal ones
    double offsetHz = 0;      // the peak's offset
    double dbcHz = 0;         // the peak's level
    double floorDbcHz = 0;    // the floor at the peak
    double aboveFloorDb = 0;  // dbcHz - floorDbcHz
    // 10 log10 of (the integral of S(f) from the point before the run to the point after it,
    // minus the same integral with the run mended); none when that difference is not above 0.
    std::optional<double> powerDbc;
};

namespace SpurFinder {
inline constexpr double kDefaultThresholdDb = 10;

// The spurs of `points` at least `thresholdDb` above their floor, by increasing offset.
// Every level, floor and power is given shifted by `shiftDb` (a carrier normalisation), which
// moves levels and floors alike and so finds the same spurs. None for an unusable trace.
std::vector<Spur> Find(const std::vector<TracePoint>& points, double thresholdDb,
                       double shiftDb = 0);
// The same for a trace that TraceFigures::Unusable has found usable already.
std::vector<Spur> FindInUsable(const std::vector<TracePoint>& points, double thresholdDb,
                               double shiftDb = 0);

// `points` with each spur's run replaced by the log-log line between the points just before
// and after it (rounded to the nearest thousandth of a dB, the trace's own resolution). The
// offsets and every other level stay as they are. `spurs` are those Find gave for `points`.
std::vector<TracePoint> Mend(const std::vector<TracePoint>& points, const std::vector<Spur>& spurs);

// `points` without the points of each spur's run. Under the model this is the trace mended
// exactly, unrounded: what is left between a run's neighbours is the log-log line itself, so
// every figure taken from it is the mended trace's.
std::vector<TracePoint> WithoutRuns(const std::vector<TracePoint>& points,
                                    const std::vector<Spur>& spurs);

// The level of each of `points`, dBc/Hz shifted by `shiftDb`, with each spur's run on the
// log-log line between its neighbours, unrounded.
std::vector<double> MendedLevels(const std::vector<TracePoint>& points,
                                 const std::vector<Spur>& spurs, double shiftDb = 0);
}  // namespace SpurFinder

}  // namespace quorrel
