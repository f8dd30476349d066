// A trace's figures, spurs and verdict taken together: what omitting spurs and normalising the
// carrier do to each, on traces whose answers are known by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/CarrierNormalisation.h"
#include "analysis/LimitMask.h"
#include "analysis/TraceAnalysis.h"

namespace quorrel {

namespace {

// 91 points from 1 kHz, 45 a decade, at -100 dBc/Hz but for the levels given.
std::vector<TracePoint> Floor(std::vector<std::pair<std::size_t, std::int32_t>> levels) {
    std::vector<TracePoint> points;
    for (int k = 0; k <= 90; ++k) {
        points.push_back({static_cast<float>(1000.0 * std::pow(10.0, k / 45.0)), -100000});
    }
    for (const auto& [index, level] : levels) points[index].yMilliDbHz = level;
    return points;
}

LimitMask Mask(const std::string& text) {
    std::string error;
    const std::optional<LimitMask> mask = LimitMask::Parse(text, error);
    EXPECT_TRUE(mask) << error;
    return *mask;
}

// Two spurs on a flat floor: one point 20 dB up at point 30, a run of two at 60 and 61.
const std::vector<TracePoint> kSpurred = Floor({{30, -80000}, {60, -85000}, {61, -82000}});

TEST(TraceAnalysisTest, OmittingSpursTakesEveryFigureAndTheVerdictFromTheMendedTrace) {
    const LimitMask mask = Mask("1k,-90\n100k,-90\n");
    AnalysisRequest request;
    request.figures.bands = {{1e3, 1e5}, {2e4, 3e4}};
    request.figures.spotsHz = {kSpurred[30].xHz, kSpurred[61].xHz, 5e4};
    request.figures.carrierHz = 1e8;
    request.findSpurs = true;
    request.mask = &mask;

    const TraceAnalysis as = TraceAnalysis::Of(kSpurred, request);
    ASSERT_TRUE(as.spurs && as.mask);
    ASSERT_EQ(as.spurs->size(), 2u);
    EXPECT_EQ((*as.spurs)[0].offsetHz, kSpurred[30].xHz);
    EXPECT_EQ((*as.spurs)[1].offsetHz, kSpurred[61].xHz);  // the run's highest point
    EXPECT_FALSE(as.mask->pass);
    EXPECT_EQ(as.mask->pointsOver, 3u);
    EXPECT_EQ(as.mask->worstMarginDb, -10.0);
    EXPECT_EQ(as.mask->worstOffsetHz, kSpurred[30].xHz);
    EXPECT_EQ(as.report.spot[0].dbcHz, -80.0);  // without --omit-spurs, as today

    // Mended, the trace is the flat floor: every figure is the floor's, the spurs are still
    // listed, and the trace keeps its points.
    request.omitSpurs = true;
    const TraceAnalysis mended = TraceAnalysis::Of(kSpurred, request);
    const TraceReport flat = TraceFigures::Compute(Floor({}), request.figures);
    ASSERT_TRUE(mended.spurs && mended.mask);
    EXPECT_EQ(mended.spurs->size(), 2u);
    EXPECT_EQ(mended.report.points, kSpurred.size());
    EXPECT_EQ(mended.report.firstHz, flat.firstHz);
    EXPECT_EQ(mended.report.lastHz, flat.lastHz);
    for (std::size_t i = 0; i < flat.spot.size(); ++i) {
        EXPECT_DOUBLE_EQ(*mended.report.spot[i].dbcHz, *flat.spot[i].dbcHz) << i;
    }
    for (std::size_t i = 0; i < flat.bands.size(); ++i) {
        EXPECT_NEAR(*mended.report.bands[i].integratedDbc, *flat.bands[i].integratedDbc, 1e-12);
        EXPECT_NEAR(*mended.report.bands[i].jitterS / *flat.bands[i].jitterS, 1, 1e-13);
        EXPECT_NEAR(*mended.report.bands[i].residualFmHz / *flat.bands[i].residualFmHz, 1, 1e-13);
    }
    EXPECT_TRUE(mended.mask->pass);
    EXPECT_EQ(mended.mask->worstMarginDb, 10.0);
    EXPECT_EQ(mended.mask->worstOffsetHz, kSpurred[0].xHz);
}

// The mended levels are the log-log line itself, not rounded to the trace's thousandths of a dB:
// between neighbours at -100 and -100.001 the spur's point lies half-way, at -100.0005.
TEST(TraceAnalysisTest, AMendedPointLiesOnTheLineUnrounded) {
    std::vector<TracePoint> points = Floor({{30, -80000}});
    for (std::size_t k = 31; k < points.size(); ++k) points[k].yMilliDbHz = -100001;
    const LimitMask mask = Mask("1k,-100.0005\n100k,-100.0005\n");
    AnalysisRequest request;
    request.figures.spotsHz = {points[30].xHz};
    request.omitSpurs = true;
    request.mask = &mask;

    const TraceAnalysis mended = TraceAnalysis::Of(points, request);
    EXPECT_NEAR(*mended.report.spot[0].dbcHz, -100.0005, 1e-9);
    ASSERT_TRUE(mended.mask);
    // Points 0 to 29 are 0.5 thousandths over the limit and the rest as far under it; the
    // mended point, on the limit to a double's rounding, goes either way.
    EXPECT_FALSE(mended.mask->pass);
    EXPECT_GE(mended.mask->pointsOver, 30u);
    EXPECT_LE(mended.mask->pointsOver, 31u);
    EXPECT_NEAR(*mended.mask->worstMarginDb, -0.0005, 1e-9);
    EXPECT_EQ(mended.mask->worstOffsetHz, points[0].xHz);
    EXPECT_FALSE(mended.spurs);  // omitted, not asked to be listed
}

// Normalised from 100 MHz to 1 GHz every level rises 20 dB before any figure: the figures, the
// spurs and the verdict are those of the trace 20 dB higher, with the jitter at 1 GHz.
TEST(TraceAnalysisTest, NormalisationShiftsEveryLevelBeforeSpursFiguresAndMask) {
    const LimitMask mask = Mask("1k,-70\n100k,-70\n");
    AnalysisRequest request;
    request.figures.bands = {{2e3, 5e4}};
    request.figures.carrierHz = 1e8;
    request.findSpurs = true;
    request.mask = &mask;
    request.normalizeToHz = 1e9;
    const TraceAnalysis normalised = TraceAnalysis::Of(kSpurred, request);

    std::vector<TracePoint> higher = kSpurred;
    for (TracePoint& point : higher) point.yMilliDbHz += 20000;
    AnalysisRequest direct = request;
    direct.normalizeToHz.reset();
    direct.figures.carrierHz = 1e9;
    const TraceAnalysis expected = TraceAnalysis::Of(higher, direct);

    ASSERT_TRUE(normalised.spurs && expected.spurs);
    ASSERT_EQ(normalised.spurs->size(), expected.spurs->size());
    for (std::size_t i = 0; i < expected.spurs->size(); ++i) {
        const Spur& got = (*normalised.spurs)[i];
        const Spur& want = (*expected.spurs)[i];
        EXPECT_EQ(got.offsetHz, want.offsetHz);
        EXPECT_DOUBLE_EQ(got.dbcHz, want.dbcHz);
        EXPECT_DOUBLE_EQ(got.aboveFloorDb, want.aboveFloorDb);
        EXPECT_NEAR(*got.powerDbc, *want.powerDbc, 1e-9);
    }
    const BandFigures& got = normalised.report.bands[0];
    const BandFigures& want = expected.report.bands[0];
    EXPECT_NEAR(*got.integratedDbc, *want.integratedDbc, 1e-12);
    EXPECT_NEAR(*got.jitterS / *want.jitterS, 1, 1e-13);
    EXPECT_NEAR(*got.residualFmHz / *want.residualFmHz, 1, 1e-13);
    // -80 + 20 dB is 10 dB over a limit of -70, as is the run's -82 + 20 by 8 dB.
    ASSERT_TRUE(normalised.mask);
    EXPECT_FALSE(normalised.mask->pass);
    EXPECT_EQ(normalised.mask->pointsOver, 3u);
    EXPECT_DOUBLE_EQ(*normalised.mask->worstMarginDb, -10.0);
}

// A trace that gives no figures is neither searched for spurs nor judged.
TEST(TraceAnalysisTest, ATraceWithoutFiguresHasNoSpursAndNoVerdict) {
    const LimitMask mask = Mask("1k,-90\n100k,-90\n");
    AnalysisRequest request;
    request.findSpurs = true;
    request.omitSpurs = true;
    request.mask = &mask;
    for (const std::vector<TracePoint>& points :
         {std::vector<TracePoint>{}, std::vector<TracePoint>{{1000.0f, -80000}},
          std::vector<TracePoint>{{2000.0f, -80000}, {1000.0f, -80000}}}) {
        const TraceAnalysis analysis = TraceAnalysis::Of(points, request);
        EXPECT_TRUE(analysis.report.error);
        EXPECT_FALSE(analysis.spurs);
        EXPECT_FALSE(analysis.mask);
    }
}

}  // namespace

}  // namespace quorrel
