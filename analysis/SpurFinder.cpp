#include "SpurFinder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "TraceFigures.h"

namespace {

// How many levels of each value a window holds, by the value's rank among the trace's levels
// (a Fenwick tree): the k-th smallest in O(log n), however wide the window.
class LevelCounts {
public:
    explicit LevelCounts(std::size_t values)
        : tree_(values + 1, 0), top_(std::bit_floor(std::max<std::size_t>(values, 1))) {}

    void Add(std::size_t rank, int delta) {
        for (std::size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
    }

    // The rank of the k-th smallest level held, k from 1.
    std::size_t Kth(std::size_t k) const {
        std::size_t at = 0;
        for (std::size_t step = top_; step != 0; step >>= 1) {
            const std::size_t next = at + step;
            if (next < tree_.size() && static_cast<std::size_t>(tree_[next]) < k) {
                at = next;
                k -= static_cast<std::size_t>(tree_[next]);
            }
        }
        return at;
    }

private:
    std::vector<int> tree_;
    std::size_t top_;
};

constexpr std::int64_t kUntested = std::numeric_limits<std::int64_t>::min();

// Twice the floor at each point, in thousandths of dB (exact: the sum of the two middle levels,
// or twice the middle one), or kUntested for a point with fewer than 4 neighbours.
std::vector<std::int64_t> TwiceFloors(const std::vector<TracePoint>& points) {
    const std::size_t n = points.size();
    std::vector<std::int32_t> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = points[i].yMilliDbHz;
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<std::size_t> rank(n);
    for (std::size_t i = 0; i < n; ++i) {
        rank[i] = static_cast<std::size_t>(
            std::lower_bound(values.begin(), values.end(), points[i].yMilliDbHz) - values.begin());
    }

    // Whether point j lies within a fifth of a decade of point i. The logarithms of the offsets,
    // taken once, decide every pair but those within a hair of the edge, which the ratio does.
    std::vector<double> lg(n);
    for (std::size_t i = 0; i < n; ++i) lg[i] = std::log10(static_cast<double>(points[i].xHz));
    auto near = [&](std::size_t j, std::size_t i) {
        const double d = std::abs(lg[j] - lg[i]);
        if (d < 0.1 - 1e-9) return true;
        if (d > 0.1 + 1e-9) return false;
        return std::abs(std::log10(static_cast<double>(points[j].xHz) / points[i].xHz)) <= 0.1;
    };

    std::vector<std::int64_t> twice(n, kUntested);
    LevelCounts counts(values.size());
    std::size_t lo = 0;  // the window is lo .. hi - 1, and holds i
    std::size_t hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (!near(lo, i)) counts.Add(rank[lo++], -1);
        if (hi <= i) {
            for (; hi <= i; ++hi) counts.Add(rank[hi], 1);
        }
        while (hi < n && near(hi, i)) counts.Add(rank[hi++], 1);

        const std::size_t m = hi - lo - 1;  // the neighbours: the window without i
        if (m < 4) continue;
        counts.Add(rank[i], -1);
        const std::int64_t upper = values[counts.Kth(m / 2 + 1)];
        twice[i] = m % 2 == 1 ? 2 * upper : upper + values[counts.Kth(m / 2)];
        counts.Add(rank[i], 1);
    }
    return twice;
}

// 10 log10 of the integral of S(f) over the points first - 1 .. last + 1 minus that over the
// straight segment that mends the run, by the figures' own integral; none unless above 0.
std::optional<double> RunPower(const std::vector<TracePoint>& points, std::size_t first,
                               std::size_t last) {
    const std::vector<TracePoint> span(points.begin() + static_cast<std::ptrdiff_t>(first - 1),
                                       points.begin() + static_cast<std::ptrdiff_t>(last + 2));
    const std::vector<TracePoint> mended = {span.front(), span.back()};
    const FrequencyBand band = {span.front().xHz, span.back().xHz};
    const std::optional<double> whole = TraceFigures::Band(span, band, std::nullopt).integratedDbc;
    const std::optional<double> without =
        TraceFigures::Band(mended, band, std::nullopt).integratedDbc;
    if (!whole || !without || !(*whole > *without)) return std::nullopt;
    // 10 log10(A - B) = 10 log10 A + 10 log10(1 - B/A), without forming A or B.
    return *whole +
           10.0 * std::log10(-std::expm1((*without - *whole) * (std::numbers::ln10 / 10.0)));
}

}  // namespace

std::vector<Spur> SpurFinder::Find(const std::vector<TracePoint>& points, double thresholdDb,
                                   double shiftDb) {
    if (TraceFigures::Unusable(points)) return {};
    const std::size_t n = points.size();
    const std::vector<std::int64_t> twice = TwiceFloors(points);
    // The height in dB as one division of exact integers: the nearest double to its decimal
    // value, so that a height exactly at a threshold such as 10.3 counts.
    auto height = [&](std::size_t i) {
        return static_cast<double>(2 * static_cast<std::int64_t>(points[i].yMilliDbHz) - twice[i]) /
               2000.0;
    };
    auto isSpurPoint = [&](std::size_t i) {
        return twice[i] != kUntested && height(i) >= thresholdDb;
    };

    std::vector<Spur> spurs;
    for (std::size_t i = 0; i < n;) {
        if (!isSpurPoint(i)) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        while (i < n && isSpurPoint(i)) ++i;
        const std::size_t last = i - 1;
        if (first == 0 || last == n - 1) continue;

        Spur spur;
        spur.first = first;
        spur.last = last;
        spur.peak = first;
        for (std::size_t k = first + 1; k <= last; ++k) {
            if (points[k].yMilliDbHz > points[spur.peak].yMilliDbHz) spur.peak = k;
        }
        spur.offsetHz = points[spur.peak].xHz;
        spur.dbcHz = points[spur.peak].yMilliDbHz / 1000.0 + shiftDb;
        spur.floorDbcHz = static_cast<double>(twice[spur.peak]) / 2000.0 + shiftDb;
        spur.aboveFloorDb = height(spur.peak);
        spur.powerDbc = RunPower(points, first, last);
        if (spur.powerDbc) *spur.powerDbc += shiftDb;
        spurs.push_back(spur);
    }
    return spurs;
}

std::vector<TracePoint> SpurFinder::Mend(const std::vector<TracePoint>& points,
                                         const std::vector<Spur>& spurs) {
    std::vector<TracePoint> mended = points;
    for (const Spur& spur : spurs) {
        if (spur.first == 0 || spur.first > spur.last || spur.last + 1 >= points.size()) continue;
        const std::vector<TracePoint> line = {points[spur.first - 1], points[spur.last + 1]};
        for (std::size_t k = spur.first; k <= spur.last; ++k) {
            const std::optional<double> level = TraceFigures::LevelAt(line, points[k].xHz);
            mended[k].yMilliDbHz = static_cast<std::int32_t>(std::lround(*level * 1000.0));
        }
    }
    return mended;
}
