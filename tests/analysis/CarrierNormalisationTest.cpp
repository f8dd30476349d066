// Figures at another carrier: every level shifted by 20 log10(to / carrier) first.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/CarrierNormalisation.h"

namespace quorrel {

namespace {

TEST(CarrierNormalisationTest, FiguresAreThoseOfTheShiftedTraceWithJitterAtTheNewCarrier) {
    // Flat -100 dBc/Hz from 1 kHz to 1 MHz, measured at 100 MHz and judged at 2.4 GHz: the
    // levels rise by 20 log10(24) = 27.604 dB, so A = 576 * 1e-10 * 999000 and the integral of
    // f^2 S is 576 * 1e-10 (1e18 - 1e9) / 3.
    const double a = 576 * 1e-10 * 999000;
    const double fm = 576 * 1e-10 * (1e18 - 1e9) / 3;
    const std::vector<TracePoint> points = {{1000.0f, -100000}, {1.0e6f, -100000}};
    FigureRequest request;
    request.carrierHz = 1e8;
    request.spotsHz = {1e4};
    TraceReport report = TraceFigures::Compute(points, request);
    CarrierNormalisation::Apply(report, 1e8, 2.4e9);

    EXPECT_NEAR(CarrierNormalisation::ShiftDb(1e8, 2.4e9), 27.604224834232118, 1e-12);
    ASSERT_TRUE(report.spot[0].dbcHz.has_value());
    EXPECT_NEAR(*report.spot[0].dbcHz, -100 + 20 * std::log10(24.0), 1e-12);
    const BandFigures& band = report.bands.at(0);
    EXPECT_NEAR(*band.integratedDbc, 10 * std::log10(a), 1e-10);
    EXPECT_NEAR(*band.phaseRad, std::sqrt(2 * a), 1e-12 * std::sqrt(2 * a));
    EXPECT_NEAR(*band.phaseDeg, std::sqrt(2 * a) * 180 / std::numbers::pi, 1e-10);
    // Jitter at 2.4 GHz: the phase grew with the carrier, so the time jitter is as measured.
    EXPECT_NEAR(*band.jitterS, std::sqrt(2 * a) / (2 * std::numbers::pi * 2.4e9), 1e-24);
    EXPECT_NEAR(*band.residualFmHz, std::sqrt(2 * fm), 1e-9 * std::sqrt(2 * fm));
}

TEST(CarrierNormalisationTest, ATenfoldCarrierGivesTheFiguresOfATrace20DbHigher) {
    const std::vector<TracePoint> measured = {{100.0f, -80000}, {1e4f, -120500}, {1e6f, -131250}};
    std::vector<TracePoint> higher = measured;
    for (TracePoint& point : higher) point.yMilliDbHz += 20000;
    FigureRequest request;
    request.carrierHz = 1e8;
    request.bands = {{300, 5e5}};
    TraceReport report = TraceFigures::Compute(measured, request);
    CarrierNormalisation::Apply(report, 1e8, 1e9);
    request.carrierHz = 1e9;
    const TraceReport want = TraceFigures::Compute(higher, request);

    ASSERT_EQ(report.spot.size(), want.spot.size());
    for (std::size_t i = 0; i < want.spot.size(); ++i) {
        EXPECT_NEAR(*report.spot[i].dbcHz, *want.spot[i].dbcHz, 1e-9);
    }
    const BandFigures& got = report.bands.at(0);
    const BandFigures& ref = want.bands.at(0);
    EXPECT_NEAR(*got.integratedDbc, *ref.integratedDbc, 1e-9);
    EXPECT_NEAR(*got.phaseRad / *ref.phaseRad, 1, 1e-12);
    EXPECT_NEAR(*got.phaseDeg / *ref.phaseDeg, 1, 1e-12);
    EXPECT_NEAR(*got.jitterS / *ref.jitterS, 1, 1e-12);
    EXPECT_NEAR(*got.residualFmHz / *ref.residualFmHz, 1, 1e-12);
}

}  // namespace

// A figure that the normalisation takes beyond a double's range is not given and is named, never
// inf; the time jitter, the same at either carrier, stays.
TEST(CarrierNormalisationTest, AFigureTakenBeyondADoublesRangeIsNamedNotInfinite) {
    // Flat at 5997 dBc/Hz from 1 to 2 Hz: a phase near 1e300 rad.
    const std::vector<TracePoint> points = {{1.0f, 5997000}, {2.0f, 5997000}};
    FigureRequest request;
    request.carrierHz = 1e8;
    const TraceReport measured = TraceFigures::Compute(points, request);
    ASSERT_TRUE(measured.bands[0].phaseRad && !measured.bands[0].error);
    ASSERT_GT(*measured.bands[0].phaseRad, 1e299);

    TraceReport report = measured;
    CarrierNormalisation::Apply(report, 1e8, 1e18);  // 200 dB up: the phase 1e10 times larger
    const BandFigures& band = report.bands[0];
    EXPECT_FALSE(band.phaseRad || band.phaseDeg || band.residualFmHz);
    EXPECT_EQ(band.error, "too large for a double: phase (rad), phase (deg), residual FM (Hz)");
    EXPECT_EQ(band.jitterS, measured.bands[0].jitterS);
    EXPECT_DOUBLE_EQ(*band.integratedDbc, *measured.bands[0].integratedDbc + 200);

    // Figures named before keep their names, with the new ones after them.
    report = measured;
    report.bands[0].phaseDeg.reset();
    report.bands[0].error = "too large for a double: phase (deg)";
    CarrierNormalisation::Apply(report, 1e8, 1e18);
    EXPECT_EQ(report.bands[0].error,
              "too large for a double: phase (deg), phase (rad), residual FM (Hz)");
}

}  // namespace quorrel
