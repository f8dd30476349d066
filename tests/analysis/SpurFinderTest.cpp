// Spurs against hand-worked floors, heights and powers on small traces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/SpurFinder.h"

namespace quorrel {

namespace {

// 91 points from 1 kHz, 45 a decade: each point has 4 neighbours on either side within a fifth
// of a decade (4/45 of a decade away; the fifth is 5/45, beyond it). All at `milliDb`, but for
// the levels given.
std::vector<TracePoint> Floor(std::vector<std::pair<std::size_t, std::int32_t>> levels,
                              std::int32_t milliDb = -100000) {
    std::vector<TracePoint> points;
    for (int k = 0; k <= 90; ++k) {
        points.push_back({static_cast<float>(1000.0 * std::pow(10.0, k / 45.0)), milliDb});
    }
    for (const auto& [index, level] : levels) points[index].yMilliDbHz = level;
    return points;
}

// Points at the given offsets, Hz, all at -100 dBc/Hz but for the levels given.
std::vector<TracePoint> At(std::vector<float> offsets,
                           std::vector<std::pair<std::size_t, std::int32_t>> levels) {
    std::vector<TracePoint> points;
    for (float offset : offsets) points.push_back({offset, -100000});
    for (const auto& [index, level] : levels) points[index].yMilliDbHz = level;
    return points;
}

struct Found {
    std::size_t first, last, peak;
    double dbcHz, floorDbcHz, aboveFloorDb;
};

struct SpurCase {
    const char* name;
    std::vector<TracePoint> points;
    double thresholdDb;
    std::vector<Found> spurs;
};

TEST(SpurFinderTest, FindsTheRunsAtLeastTheThresholdAboveTheirFloor) {
    const SpurCase cases[] = {
        {"20 dB above a flat floor", Floor({{45, -80000}}), 10, {{45, 45, 45, -80, -100, 20}}},
        {"exactly the threshold counts", Floor({{45, -90000}}), 10, {{45, 45, 45, -90, -100, 10}}},
        {"a thousandth of a dB short", Floor({{45, -90001}}), 10, {}},
        {"a decimal threshold met exactly",
         Floor({{45, -89700}}),
         10.3,
         {{45, 45, 45, -89.7, -100, 10.3}}},
        {"a run, given at the first of its equal highest points",
         Floor({{30, -85000}, {31, -80000}, {32, -80000}}),
         10,
         {{30, 32, 31, -80, -100, 20}}},
        {"runs at the first and the last point are none; the others by increasing offset",
         Floor({{0, -80000}, {60, -70000}, {20, -80000}, {90, -80000}}),
         10,
         {{20, 20, 20, -80, -100, 20}, {60, 60, 60, -70, -100, 30}}},
        {"an even count of neighbours: the mean of the two middle levels",
         Floor({{20, -80000}, {21, -98000}, {22, -98000}, {23, -98000}, {24, -98000}}),
         10,
         {{20, 20, 20, -80, -99, 19}}},
        {"an odd count of neighbours (5, near the start): the middle level",
         Floor({{1, -80000}, {2, -101000}, {3, -102000}, {4, -103000}, {5, -104000}}),
         10,
         {{1, 1, 1, -80, -102, 22}}},
        {"4 neighbours are enough to test a point",
         At({100, 101, 102, 103, 104}, {{2, -80000}}),
         10,
         {{2, 2, 2, -80, -100, 20}}},
        {"3 neighbours are not", At({100, 101, 102, 103}, {{1, -80000}}), 10, {}},
        {"a point without neighbours is no spur point and ends the run",
         At({100, 101, 102, 103, 104, 105, 150, 300, 301, 302, 303, 304},
            {{5, -80000}, {6, -80000}}),
         10,
         {{5, 5, 5, -80, -100, 20}}},
        {"an unusable trace has none", At({100, 101, 101, 103, 104}, {{2, -80000}}), 10, {}},
    };
    for (const SpurCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Spur> spurs = SpurFinder::Find(c.points, c.thresholdDb);
        ASSERT_EQ(spurs.size(), c.spurs.size());
        for (std::size_t i = 0; i < spurs.size(); ++i) {
            const Found& want = c.spurs[i];
            EXPECT_EQ(spurs[i].first, want.first);
            EXPECT_EQ(spurs[i].last, want.last);
            EXPECT_EQ(spurs[i].peak, want.peak);
            EXPECT_EQ(spurs[i].offsetHz, c.points[want.peak].xHz);
            EXPECT_DOUBLE_EQ(spurs[i].dbcHz, want.dbcHz);
            EXPECT_DOUBLE_EQ(spurs[i].floorDbcHz, want.floorDbcHz);
            EXPECT_DOUBLE_EQ(spurs[i].aboveFloorDb, want.aboveFloorDb);
        }
    }
}

// The spurs as the definition reads, point by point: the floor from a sorted copy of each
// point's neighbours.
std::vector<Found> SpursByDefinition(const std::vector<TracePoint>& points, double thresholdDb) {
    const std::size_t n = points.size();
    std::vector<std::optional<std::int64_t>> twice(n);  // twice the floor, thousandths of dB
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::int64_t> levels;
        for (std::size_t j = 0; j < n; ++j) {
            if (j != i &&
                std::abs(std::log10(static_cast<double>(points[j].xHz) / points[i].xHz)) <= 0.1) {
                levels.push_back(points[j].yMilliDbHz);
            }
        }
        if (levels.size() < 4) continue;
        std::sort(levels.begin(), levels.end());
        const std::size_t m = levels.size();
        twice[i] = m % 2 == 1 ? 2 * levels[m / 2] : levels[m / 2 - 1] + levels[m / 2];
    }
    auto spurPoint = [&](std::size_t i) {
        return twice[i] && (2 * points[i].yMilliDbHz - *twice[i]) / 2000.0 >= thresholdDb;
    };
    std::vector<Found> found;
    for (std::size_t i = 0; i < n;) {
        if (!spurPoint(i)) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        while (i < n && spurPoint(i)) ++i;
        if (first == 0 || i == n) continue;
        std::size_t peak = first;
        for (std::size_t k = first; k < i; ++k) {
            if (points[k].yMilliDbHz > points[peak].yMilliDbHz) peak = k;
        }
        const double floor = static_cast<double>(*twice[peak]) / 2000.0;
        const double level = points[peak].yMilliDbHz / 1000.0;
        found.push_back({first, i - 1, peak, level, floor, level - floor});
    }
    return found;
}

TEST(SpurFinderTest, AgreesWithTheDefinitionOnRandomTraces) {
    // Offsets with uneven steps and gaps (points with few neighbours), levels that wander, with
    // peaks and runs, few distinct levels (ties), and levels thousands of dB apart.
    std::mt19937 random(19);
    std::size_t compared = 0;
    for (int trace = 0; trace < 120; ++trace) {
        const int kind = trace % 4;
        std::vector<TracePoint> points;
        double decade = 1.0;
        double level = -100000;
        const std::size_t n = 50 + random() % 300;
        for (std::size_t i = 0; i < n; ++i) {
            decade += random() % 17 == 0 ? 0.05 + (random() % 100) * 0.002
                                         : 0.001 + (random() % 100) * 0.0002;
            level += static_cast<double>(random() % 2001) - 1000;
            std::int32_t y = static_cast<std::int32_t>(level);
            if (random() % 23 == 0) y += 5000 + static_cast<std::int32_t>(random() % 40000);
            if (kind == 1) y = -100000 + 3000 * static_cast<std::int32_t>(random() % 4);
            if (kind == 2 && random() % 5 == 0) {
                y = random() % 2 == 0 ? 1500000 : -1500000;
            }
            points.push_back({static_cast<float>(std::pow(10.0, decade)), y});
        }
        const double threshold = kind == 3 ? 0.5 * (random() % 30) : 6.0;
        SCOPED_TRACE("trace " + std::to_string(trace));
        const std::vector<Spur> spurs = SpurFinder::Find(points, threshold);
        const std::vector<Found> want = SpursByDefinition(points, threshold);
        ASSERT_EQ(spurs.size(), want.size());
        compared += want.size();
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(spurs[i].first, want[i].first);
            EXPECT_EQ(spurs[i].last, want[i].last);
            EXPECT_EQ(spurs[i].peak, want[i].peak);
            EXPECT_EQ(spurs[i].floorDbcHz, want[i].floorDbcHz);
            EXPECT_NEAR(spurs[i].aboveFloorDb, want[i].aboveFloorDb, 1e-9);
        }
    }
    EXPECT_GT(compared, 1000u);  // spurs of every kind of trace, not a run of empty lists
}

// The integral of S(f) = 10^(L/10) from a to b, L a straight line in log10 f from la to lb (dB):
// S(f) = S(a) (f/a)^p.
double Integral(double a, double la, double b, double lb) {
    const double p = (lb - la) / (10.0 * std::log10(b / a));
    return std::pow(10.0, la / 10.0) * a * (std::pow(b / a, p + 1) - 1) / (p + 1);
}

TEST(SpurFinderTest, PowerIsTheIntegralAboveTheMendedSpanAndMovesWithTheShift) {
    const std::vector<TracePoint> points = Floor({{45, -80000}});
    const double a = points[44].xHz, f = points[45].xHz, b = points[46].xHz;
    const double power = 10.0 * std::log10(Integral(a, -100, f, -80) + Integral(f, -80, b, -100) -
                                           Integral(a, -100, b, -100));

    const std::vector<Spur> spurs = SpurFinder::Find(points, 10);
    ASSERT_EQ(spurs.size(), 1u);
    ASSERT_TRUE(spurs[0].powerDbc.has_value());
    EXPECT_NEAR(*spurs[0].powerDbc, power, 1e-9);

    // Normalised levels: the same spur, every level, floor and power 27.6 dB up.
    const std::vector<Spur> shifted = SpurFinder::Find(points, 10, 27.6);
    ASSERT_EQ(shifted.size(), 1u);
    EXPECT_DOUBLE_EQ(shifted[0].dbcHz, -80 + 27.6);
    EXPECT_DOUBLE_EQ(shifted[0].floorDbcHz, -100 + 27.6);
    EXPECT_DOUBLE_EQ(shifted[0].aboveFloorDb, 20);
    EXPECT_NEAR(*shifted[0].powerDbc, power + 27.6, 1e-9);
}

TEST(SpurFinderTest, PowerIsNoneWhenTheRunLiesBelowTheLineThatMendsIt) {
    // A point 15 dB above the floor to its left, just before a shelf 50 dB higher that begins
    // 0.02 decade after it: the mending line passes above it (at -82.3 dBc/Hz). The shelf's
    // points lie beyond the spur's fifth of a decade, all but the first, so its floor stays
    // -100; they hold the first one's floor at their own level.
    std::vector<std::pair<double, std::int32_t>> decades;
    for (int k = 9; k >= 1; --k) decades.push_back({-0.011 * k, -100000});
    decades.push_back({0, -85000});
    decades.push_back({0.02, -50000});
    for (int j = 0; j < 19; ++j) decades.push_back({0.101 + 0.001 * j, -50000});
    std::vector<TracePoint> points;
    for (const auto& [d, level] : decades) {
        points.push_back({static_cast<float>(1000.0 * std::pow(10.0, d)), level});
    }

    const std::vector<Spur> spurs = SpurFinder::Find(points, 10);
    ASSERT_EQ(spurs.size(), 1u);
    EXPECT_EQ(spurs[0].peak, 9u);
    EXPECT_DOUBLE_EQ(spurs[0].aboveFloorDb, 15);
    EXPECT_FALSE(spurs[0].powerDbc.has_value());
}

TEST(SpurFinderTest, MendingReplacesOnlyTheRunsLevelsByTheLogLogLine) {
    // The run 30..32 between -95 (point 29) and -96 (point 33): a quarter, a half and three
    // quarters of the way along the line, in log f.
    const std::vector<TracePoint> points =
        Floor({{29, -95000}, {30, -85000}, {31, -80000}, {32, -80000}, {33, -96000}, {70, -75000}});
    const std::vector<Spur> spurs = SpurFinder::Find(points, 10);
    ASSERT_EQ(spurs.size(), 2u);

    const std::vector<TracePoint> mended = SpurFinder::Mend(points, spurs);
    std::vector<TracePoint> want = points;
    want[30].yMilliDbHz = -95250;
    want[31].yMilliDbHz = -95500;
    want[32].yMilliDbHz = -95750;
    want[70].yMilliDbHz = -100000;
    ASSERT_EQ(mended.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(mended[i].xHz, want[i].xHz) << i;
        EXPECT_EQ(mended[i].yMilliDbHz, want[i].yMilliDbHz) << i;
    }
    EXPECT_TRUE(SpurFinder::Find(mended, 10).empty());
}

}  // namespace

}  // namespace quorrel
