#include "analysis/SpurFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "analysis/TraceFigures.h"
#include "core/ScratchPool.h"

namespace quorrel {

namespace {

// What finding a trace's spurs works in, kept for the next trace of the same thread: traces are
// much alike, so after the first nothing is allocated (nor its pages first touched) again.
struct Scratch {
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> blocks;
    std::vector<std::int32_t> groupBlocks;
    std::vector<std::uint32_t> groupLowest;
    std::vector<std::uint32_t> keys;
    std::vector<std::int32_t> ranked;
    std::vector<std::int64_t> twice;
};

ScratchPool<Scratch>& Scratches() {
    static ScratchPool<Scratch> pool;
    return pool;
}

// The levels a window holds, as counts by key (a level's key keeps their order), in blocks of
// 2^kShift keys, with a cursor on the blocks and one on the keys. The window slides a point at a
// time and its median moves little from one point to the next, so the block that holds it
// changes seldom: that block's first key bounds the median from below for a few steps of the
// cursor, which is all most points need. The cursor on the keys finds the median itself, for
// the few points that need it, starting afresh within the median's block when it lies elsewhere.
class LevelCounts {
public:
    LevelCounts(std::size_t keys, Scratch& scratch)
        : counts_(scratch.counts), blocks_(scratch.blocks) {
        counts_.assign(keys + 1, 0);
        blocks_.assign((keys >> kShift) + 2, 0);
    }

    void Add(std::uint32_t key, int delta) {
        counts_[key] += delta;
        blocks_[key >> kShift] += delta;
        blockBelow_ += (key >> kShift) < block_ ? delta : 0;
        below_ += key < cursor_ ? delta : 0;
    }

    // The first key of the block that holds the k-th smallest level, k from 1 to the number
    // held: no key above the k-th smallest's.
    std::uint32_t KthAtLeast(std::int64_t k) {
        while (blockBelow_ + blocks_[block_] < k) blockBelow_ += blocks_[block_++];
        while (blockBelow_ >= k) blockBelow_ -= blocks_[--block_];
        return block_ << kShift;
    }

    // The key of the k-th smallest level held, k from 1 to the number held.
    std::uint32_t Kth(std::int64_t k) {
        const std::uint32_t first = KthAtLeast(k);
        if ((cursor_ >> kShift) != block_) {
            cursor_ = first;
            below_ = blockBelow_;
        }
        while (below_ + counts_[cursor_] < k) below_ += counts_[cursor_++];
        while (below_ >= k) below_ -= counts_[--cursor_];
        return cursor_;
    }

private:
    static constexpr unsigned kShift = 10;

    std::vector<std::int32_t>& counts_;  // by key; the last one is never used, a guard
    std::vector<std::int32_t>& blocks_;  // by block of 2^kShift keys, and a guard
    std::uint32_t block_ = 0;
    std::int64_t blockBelow_ = 0;  // how many levels held lie in blocks below block_
    std::uint32_t cursor_ = 0;
    std::int64_t below_ = 0;  // how many levels held have a key below cursor_
};

// The levels of a window as counts by block of keys alone, with the cursor on the blocks: a
// bound from below on the k-th smallest level, kept for the windows of groups of points.
class BlockCounts {
public:
    BlockCounts(std::size_t keys, Scratch& scratch) : blocks_(scratch.groupBlocks) {
        blocks_.assign((keys >> kShift) + 2, 0);
    }

    void Add(std::uint32_t key, int delta) {
        blocks_[key >> kShift] += delta;
        below_ += (key >> kShift) < block_ ? delta : 0;
    }

    // The first key of the block that holds the k-th smallest level, k from 1 to the number held.
    std::uint32_t KthAtLeast(std::int64_t k) {
        while (below_ + blocks_[block_] < k) below_ += blocks_[block_++];
        while (below_ >= k) below_ -= blocks_[--block_];
        return block_ << kShift;
    }

private:
    static constexpr unsigned kShift = 10;

    std::vector<std::int32_t>& blocks_;
    std::uint32_t block_ = 0;
    std::int64_t below_ = 0;  // how many levels held lie in blocks below block_
};

// The point of [first, last) where `pred` turns from true to false (it is true on a leading part
// of the range and false on the rest): `guess` when that is it (windows move on as their points
// do, so the guess mostly is), else found from the front, a few steps when it is near.
template <typename Pred>
std::size_t Gallop(std::size_t first, std::size_t last, std::size_t guess, Pred pred) {
    if (guess >= first && guess <= last && (guess == first || pred(guess - 1)) &&
        (guess == last || !pred(guess))) {
        return guess;
    }
    std::size_t step = 1;
    while (first < last && pred(first)) {
        const std::size_t next = std::min(last, first + step);
        if (next == last || !pred(next)) {
            ++first;
            last = next;
            break;
        }
        first = next + 1;
        step *= 2;
    }
    // Now pred holds before `first`, and fails from `last` on.
    while (first < last) {
        const std::size_t middle = first + (last - first) / 2;
        if (pred(middle)) {
            first = middle + 1;
        } else {
            last = middle;
        }
    }
    return first;
}

constexpr std::int64_t kUntested = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kShort = kUntested + 1;  // a point's floor is too high for a spur point

// The keys of the levels, and the level of each key. Levels within 2^20 thousandths of a dB of
// the lowest (any trace as measured) are keyed by their distance from it; a trace whose levels
// spread further, by their rank.
struct LevelKeys {
    std::vector<std::uint32_t>& key;    // by point
    std::vector<std::int32_t>& ranked;  // the levels in order, when keyed by rank
    std::int64_t lowest = 0;
    std::size_t count = 0;  // of keys

    std::int64_t Level(std::uint32_t k) const { return ranked.empty() ? lowest + k : ranked[k]; }
};

LevelKeys KeysOf(const std::vector<TracePoint>& points, Scratch& scratch) {
    LevelKeys keys{scratch.keys, scratch.ranked};
    keys.key.resize(points.size());
    keys.ranked.clear();
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(),
        [](const TracePoint& a, const TracePoint& b) { return a.yMilliDbHz < b.yMilliDbHz; });
    keys.lowest = low->yMilliDbHz;
    const std::int64_t spread = static_cast<std::int64_t>(high->yMilliDbHz) - keys.lowest;
    if (spread < (1 << 20)) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            keys.key[i] = static_cast<std::uint32_t>(points[i].yMilliDbHz - keys.lowest);
        }
        keys.count = static_cast<std::size_t>(spread) + 1;
        return keys;
    }
    std::vector<std::int32_t>& ranked = keys.ranked;
    for (const TracePoint& point : points) ranked.push_back(point.yMilliDbHz);
    std::sort(ranked.begin(), ranked.end());
    ranked.erase(std::unique(ranked.begin(), ranked.end()), ranked.end());
    for (std::size_t i = 0; i < points.size(); ++i) {
        keys.key[i] = static_cast<std::uint32_t>(
            std::lower_bound(ranked.begin(), ranked.end(), points[i].yMilliDbHz) - ranked.begin());
    }
    keys.count = ranked.size();
    return keys;
}

// The height of a point above its floor, dB, from its level and twice its floor (thousandths of
// dB): one division of exact integers, the nearest double to its decimal value, so that a height
// exactly at a threshold such as 10.3 counts.
double Height(std::int32_t level, std::int64_t twiceFloor) {
    return static_cast<double>(2 * static_cast<std::int64_t>(level) - twiceFloor) / 2000.0;
}

// Twice the floor at each point that may be a spur point at `thresholdDb`, in thousandths of dB
// (exact: the sum of the two middle levels, or twice the middle one); kUntested for a point with
// fewer than 4 neighbours, kShort for one whose floor is certainly too high.
const std::vector<std::int64_t>& TwiceFloors(const std::vector<TracePoint>& points,
                                             double thresholdDb, Scratch& scratch) {
    const std::size_t n = points.size();
    std::vector<std::int64_t>& twice = scratch.twice;
    twice.assign(n, kUntested);

    // Whether point j lies within a fifth of a decade of point i: |log10(f_j / f_i)| <= 0.1. The
    // ratio of the higher offset to the lower against 10^0.1 decides every pair but those within
    // a hair of the edge, which the logarithm itself does.
    const double inside = std::pow(10.0, 0.1) * (1 - 1e-12);
    const double outside = std::pow(10.0, 0.1) * (1 + 1e-12);
    auto near = [&](std::size_t j, std::size_t i) {
        const double fj = points[j].xHz;
        const double fi = points[i].xHz;
        const double high = std::max(fj, fi);
        const double low = std::min(fj, fi);
        if (high < low * inside) return true;
        if (high > low * outside) return false;
        return std::abs(std::log10(fj / fi)) <= 0.1;
    };

    // The least 2 (level - floor), thousandths of dB, of a spur point (Height grows with it).
    if (!(thresholdDb * 2000.0 < 1e13)) {
        twice.assign(n, kShort);
        return twice;
    }
    std::int64_t least = std::numeric_limits<std::int64_t>::min() / 4;
    if (thresholdDb * 2000.0 > -1e13) {
        least = static_cast<std::int64_t>(std::ceil(thresholdDb * 2000.0));
        while (Height(0, -(least - 1)) >= thresholdDb) --least;
        while (Height(0, -least) < thresholdDb) ++least;
    }

    const LevelKeys keys = KeysOf(points, scratch);
    // The edges of point i's window: its first point, and one past its last. Each is looked for
    // from `from`, which must not lie beyond it (a window's edges only move on with its point),
    // trying `guess` first.
    const auto loOf = [&](std::size_t i, std::size_t from, std::size_t guess) {
        return Gallop(from, i, guess, [&](std::size_t j) { return !near(j, i); });
    };
    const auto hiOf = [&](std::size_t i, std::size_t from, std::size_t guess) {
        return Gallop(std::max(from, i + 1), n, guess, [&](std::size_t j) { return near(j, i); });
    };

    // The exact floors, for the points that may be spur points: the window of the last such
    // point held level by level, moved on to the next.
    LevelCounts counts(keys.count, scratch);
    std::size_t lo = 0;  // the window is lo .. hi - 1
    std::size_t hi = 0;
    std::size_t last = 0;  // the point the window is that of
    const auto exactly = [&](std::size_t i) {
        const std::size_t newLo = loOf(i, std::min(lo, i), lo + (i - last));
        const std::size_t newHi = hiOf(i, std::max(hi, i + 1), hi + (i - last));
        last = i;
        for (std::size_t j = lo; j < std::min(newLo, hi); ++j) counts.Add(keys.key[j], -1);
        for (std::size_t j = std::max(newLo, hi); j < newHi; ++j) counts.Add(keys.key[j], 1);
        lo = newLo;
        hi = newHi;

        const std::size_t m = hi - lo - 1;  // the neighbours: the window without i
        if (m < 4) return;
        // Taking a level out moves none of the others down in order: the lower middle neighbour
        // is at or above the window's level of the same rank, and so is the floor; that level in
        // turn is at or above the first of its block. Most points stand below a spur's height
        // above that, and need no more.
        const auto half = static_cast<std::int64_t>(m / 2);
        const std::int64_t rank = m % 2 == 1 ? half + 1 : half;
        if (2 * (points[i].yMilliDbHz - keys.Level(counts.KthAtLeast(rank))) < least) {
            twice[i] = kShort;
            return;
        }
        // The k-th smallest of the neighbours: the window's k-th when that lies below point i's
        // own level (whose first copy in order then comes after it), else the window's k+1-th.
        auto neighbour = [&](std::int64_t k) {
            const std::uint32_t key = counts.Kth(k);
            return keys.Level(key < keys.key[i] ? key : counts.Kth(k + 1));
        };
        const std::int64_t lower = neighbour(rank);
        twice[i] = lower + (m % 2 == 1 ? lower : neighbour(half + 1));
    };

    // Points go by groups. Each window of a group holds the group's common part (from the last
    // point's window start to the first point's window end) and lies within their union, and a
    // level of some rank in a window is at or above the level of that rank in the union. The
    // union in turn lies within the whole groups that it touches, and taking each of their
    // levels down to its group's lowest moves none up. So the level of the rank of the smallest
    // common part, in the whole groups each held as so many copies of its lowest level, bounds
    // every floor of the group from below; a group whose highest point stands less than a spur's
    // height above that bound has no spur point, and its points need nothing more.
    constexpr std::size_t kGroup = 16;
    std::vector<std::uint32_t>& lowest = scratch.groupLowest;
    lowest.assign((n + kGroup - 1) / kGroup, std::numeric_limits<std::uint32_t>::max());
    for (std::size_t g = 0; g < lowest.size(); ++g) {
        std::uint32_t low = lowest[g];
        for (std::size_t i = g * kGroup; i < std::min(n, (g + 1) * kGroup); ++i) {
            low = std::min(low, keys.key[i]);
        }
        lowest[g] = low;
    }
    const auto groupSize = [&](std::size_t g) {
        return static_cast<int>(std::min(n, (g + 1) * kGroup) - g * kGroup);
    };
    BlockCounts group(keys.count, scratch);
    std::size_t groupsLo = 0;  // the whole groups held are groupsLo .. groupsHi - 1
    std::size_t groupsHi = 0;
    std::size_t firstLo = 0;  // the window edges of the group's first and last points
    std::size_t firstHi = 0;
    std::size_t lastLo = 0;
    std::size_t lastHi = 0;
    for (std::size_t s = 0; s < n; s += kGroup) {
        const std::size_t e = std::min(n, s + kGroup);
        firstLo = loOf(s, std::min(firstLo, s), firstLo + kGroup);
        firstHi = hiOf(s, firstHi, firstHi + kGroup);
        lastLo = loOf(e - 1, std::min(std::max(lastLo, firstLo), e - 1), lastLo + kGroup);
        lastHi = hiOf(e - 1, std::max(lastHi, firstHi), lastHi + kGroup);
        for (; groupsHi * kGroup < lastHi; ++groupsHi) {
            group.Add(lowest[groupsHi], groupSize(groupsHi));
        }
        for (; (groupsLo + 1) * kGroup <= firstLo; ++groupsLo) {
            group.Add(lowest[groupsLo], -groupSize(groupsLo));
        }

        const std::size_t common = firstHi > lastLo ? firstHi - lastLo : 0;
        if (common >= 5) {
            const std::size_t m = common - 1;  // the fewest neighbours a point of the group has
            const auto half = static_cast<std::int64_t>(m / 2);
            const std::int64_t rank = m % 2 == 1 ? half + 1 : half;
            std::int32_t highest = std::numeric_limits<std::int32_t>::min();
            for (std::size_t i = s; i < e; ++i) highest = std::max(highest, points[i].yMilliDbHz);
            if (2 * (highest - keys.Level(group.KthAtLeast(rank))) < least) {
                std::fill(twice.begin() + static_cast<std::ptrdiff_t>(s),
                          twice.begin() + static_cast<std::ptrdiff_t>(e), kShort);
                continue;
            }
        }
        for (std::size_t i = s; i < e; ++i) exactly(i);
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
    return FindInUsable(points, thresholdDb, shiftDb);
}

std::vector<Spur> SpurFinder::FindInUsable(const std::vector<TracePoint>& points,
                                           double thresholdDb, double shiftDb) {
    const std::size_t n = points.size();
    const ScratchPool<Scratch>::Lease scratch = Scratches().Take();
    const std::vector<std::int64_t>& twice = TwiceFloors(points, thresholdDb, *scratch);
    auto height = [&](std::size_t i) { return Height(points[i].yMilliDbHz, twice[i]); };
    auto isSpurPoint = [&](std::size_t i) {
        return twice[i] > kShort && height(i) >= thresholdDb;  // kUntested is the lower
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

std::vector<TracePoint> SpurFinder::WithoutRuns(const std::vector<TracePoint>& points,
                                                const std::vector<Spur>& spurs) {
    std::vector<TracePoint> kept;
    kept.reserve(points.size());
    std::size_t from = 0;  // the first point not yet taken or passed over
    for (const Spur& spur : spurs) {
        if (spur.first == 0 || spur.first > spur.last || spur.last + 1 >= points.size() ||
            spur.first < from) {
            continue;
        }
        kept.insert(kept.end(), points.begin() + static_cast<std::ptrdiff_t>(from),
                    points.begin() + static_cast<std::ptrdiff_t>(spur.first));
        from = spur.last + 1;
    }
    kept.insert(kept.end(), points.begin() + static_cast<std::ptrdiff_t>(from), points.end());
    return kept;
}

std::vector<double> SpurFinder::MendedLevels(const std::vector<TracePoint>& points,
                                             const std::vector<Spur>& spurs, double shiftDb) {
    std::vector<double> levels(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        levels[k] = points[k].yMilliDbHz / 1000.0 + shiftDb;
    }
    for (const Spur& spur : spurs) {
        if (spur.first == 0 || spur.first > spur.last || spur.last + 1 >= points.size()) continue;
        const std::vector<TracePoint> line = {points[spur.first - 1], points[spur.last + 1]};
        for (std::size_t k = spur.first; k <= spur.last; ++k) {
            levels[k] = *TraceFigures::LevelAt(line, points[k].xHz) + shiftDb;
        }
    }
    return levels;
}

}  // namespace quorrel
