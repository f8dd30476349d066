// The viewer's model of its traces: how they are judged against a mask, normalised, compared
// with a reference, smoothed for the eye and read with markers, checked against hand-worked
// traces.

#include "viewer/TraceSet.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/CarrierNormalisation.h"

namespace quorrel {

namespace {

LimitMask Mask(const char* text) {
    std::string error;
    std::optional<LimitMask> mask = LimitMask::Parse(text, error);
    EXPECT_TRUE(mask) << error;
    return *mask;
}

// A trace whose level is `dbAt1k` at 1 kHz and falls `slope` dB a decade, one point every
// tenth of a decade from 1 kHz to 1 MHz.
std::vector<TracePoint> Line(double dbAt1k, double slope) {
    std::vector<TracePoint> points;
    for (int i = 0; i <= 30; ++i) {
        points.push_back(
            {static_cast<float>(1e3 * std::pow(10.0, i / 10.0)),
             static_cast<std::int32_t>(std::lround((dbAt1k - slope * i / 10.0) * 1000))});
    }
    return points;
}

TEST(TraceSetTest, VerdictsFollowTheMaskAndTheNormalisation) {
    TraceSet set;
    set.Add("flat.lpt", "flat.lpt", Line(-100, 0), Qt::blue);
    set.SetMask(Mask("1k,-95\n1M,-95\n"), "limit.csv");
    ASSERT_TRUE(set.At(0).verdict);
    EXPECT_TRUE(set.At(0).verdict->pass);
    EXPECT_EQ(TraceSet::VerdictText(*set.At(0).verdict), QStringLiteral("mask: pass"));
    EXPECT_TRUE(set.At(0).overMask.empty());

    // Judged at ten times the carrier every level is 20 dB higher: 15 dB over at every point,
    // and the points over are those marked on the plot, at their shifted levels.
    FigureRequest request;
    request.carrierHz = 1e8;
    set.SetRequest(request);
    set.SetNormaliseTo(1e9);
    const MaskVerdict& verdict = *set.At(0).verdict;
    EXPECT_FALSE(verdict.pass);
    EXPECT_NEAR(*verdict.worstMarginDb, -15, 1e-9);
    EXPECT_EQ(*verdict.worstOffsetHz, 1e3);
    EXPECT_EQ(verdict.pointsOver, 31u);
    ASSERT_EQ(set.At(0).overMask.size(), 31u);
    EXPECT_NEAR(set.At(0).overMask.front().y(), -80, 1e-9);
    EXPECT_NEAR(*set.ShownLevelAt(0, 1e4), -80, 1e-9);
    // The figures are the analysis's normalised ones.
    TraceReport expected = TraceFigures::Compute(set.At(0).points, request);
    CarrierNormalisation::Apply(expected, 1e8, 1e9);
    EXPECT_EQ(*set.At(0).report.bands[0].integratedDbc, *expected.bands[0].integratedDbc);
    EXPECT_EQ(*set.At(0).report.bands[0].jitterS, *expected.bands[0].jitterS);

    // Without the carrier there is nothing to normalise from: the levels are as measured.
    set.SetRequest(FigureRequest{});
    EXPECT_FALSE(set.ShiftDb());
    EXPECT_TRUE(set.At(0).verdict->pass);
    set.SetMask(std::nullopt);
    EXPECT_FALSE(set.At(0).verdict);
}

TEST(TraceSetTest, VerdictTextsReadAsTheReportWritesThem) {
    EXPECT_EQ(TraceSet::VerdictText({false, -2.31, 12500, 14}),
              QStringLiteral("mask: FAIL (worst \u22122.31 dB at 12.5 kHz, 14 points over)"));
    EXPECT_EQ(TraceSet::VerdictText({false, -0.004, 1e6, 1}),
              QStringLiteral("mask: FAIL (worst \u22120.00 dB at 1 MHz, 1 point over)"));
}

TEST(TraceSetTest, DifferenceIsEachTraceLessTheReferenceByItsModel) {
    TraceSet set;
    // The reference falls 20 dB a decade; the other 10 dB a decade from 10 dB higher.
    set.Add("ref.lpt", "ref.lpt", {{1e3f, -100000}, {1e5f, -140000}}, Qt::blue);
    set.Add("dut.lpt", "dut.lpt", Line(-90, 10), Qt::red);
    set.SetReference(0);
    EXPECT_FALSE(set.Difference());  // a reference alone changes nothing drawn
    EXPECT_EQ(set.At(1).Shown().size(), 31u);
    set.SetDifference(true);
    ASSERT_TRUE(set.Difference());
    EXPECT_EQ(set.LevelUnit(), QStringLiteral("dB"));
    // Only the points within the reference's span: 1 kHz to 100 kHz, 21 of them; at 10^(3+k/10)
    // Hz the difference is (-90 - k) - (-100 - 2k) = 10 + k.
    const std::vector<QPointF>& shown = set.At(1).Shown();
    ASSERT_EQ(shown.size(), 21u);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        EXPECT_NEAR(shown[k].y(), 10.0 + static_cast<double>(k), 1e-3) << k;
    }
    for (const QPointF& p : set.At(0).Shown()) EXPECT_EQ(p.y(), 0.0);
    EXPECT_NEAR(*set.ShownLevelAt(1, 1e4), 20, 1e-3);
    EXPECT_FALSE(set.ShownLevelAt(1, 5e5));  // beyond the reference

    // The reference removed, the difference ends and the other trace is drawn as it is.
    QSignalSpy shownChanged(&set, &TraceSet::shownChanged);
    set.Remove(0);
    EXPECT_EQ(set.Reference(), -1);
    EXPECT_FALSE(set.Difference());
    EXPECT_EQ(shownChanged.count(), 1);
    EXPECT_EQ(set.At(0).Shown().size(), 31u);
}

TEST(TraceSetTest, SmoothingIsTheMeanOfTheLevelsWithinTheAperture) {
    TraceSet set;
    // Three points 0.004 decade apart: 1% of a decade around each holds it and its neighbours.
    set.Add("", "three", {{1000.0f, -100000}, {1009.253f, -110000}, {1018.591f, -120000}},
            Qt::blue);
    set.SetSmoothing(0.01);
    const std::vector<QPointF>& shown = set.At(0).Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NEAR(shown[0].y(), -105, 1e-9);
    EXPECT_NEAR(shown[1].y(), -110, 1e-9);
    EXPECT_NEAR(shown[2].y(), -115, 1e-9);
    // The figures never see it.
    ASSERT_EQ(set.At(0).report.spot.size(), 1u);
    EXPECT_EQ(set.At(0).report.spot[0].dbcHz, -100.0);
    set.SetSmoothing(0);
    EXPECT_EQ(set.At(0).Shown()[0].y(), -100);
}

TEST(TraceSetTest, MarkersReadTheShownLevelsAndFollowTheirTraces) {
    TraceSet set;
    set.Add("a.lpt", "a.lpt", Line(-100, 10), Qt::blue);
    // Two spurs on a falling line: 30 dB up at 10 kHz, 20 dB up at 100 kHz.
    std::vector<TracePoint> spurs = Line(-100, 20);
    spurs[10].yMilliDbHz += 30000;
    spurs[20].yMilliDbHz += 20000;
    set.Add("b.lpt", "b.lpt", spurs, Qt::red);

    // Hidden, b's spurs are not searched: a's highest point in view is its first.
    set.SetVisible(1, false);
    const std::optional<TraceSet::Marker> peak = set.Peak(5e3, 2e5);
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->trace, 0);
    EXPECT_NEAR(peak->offsetHz, 1e3 * std::pow(10.0, 0.7), 1e-2);
    set.SetVisible(1, true);
    const std::optional<TraceSet::Marker> spur = set.Peak(5e3, 2e5);
    ASSERT_TRUE(spur);
    EXPECT_EQ(spur->trace, 1);
    EXPECT_NEAR(spur->offsetHz, 1e4, 1e-2);
    // The next peak lies lower: the spur at 100 kHz, not the slope's highest point.
    const std::optional<TraceSet::Marker> next = set.Peak(5e3, 2e5, -90.0);
    ASSERT_TRUE(next);
    EXPECT_NEAR(next->offsetHz, 1e5, 1e-1);
    EXPECT_FALSE(set.Peak(5e3, 2e5, -120.0));

    ASSERT_TRUE(set.AddMarker(1, spur->offsetHz));
    ASSERT_TRUE(set.AddMarker(1, next->offsetHz));
    EXPECT_EQ(set.MarkerText(0), QStringLiteral("1: 10 kHz, -90.00 dBc/Hz"));
    EXPECT_EQ(set.MarkerText(1), QStringLiteral("2: \u0394 +90 kHz, \u0394 -30.00 dB"));
    for (int i = 2; i < TraceSet::kMaxMarkers; ++i) EXPECT_TRUE(set.AddMarker(0, 1e4));
    EXPECT_FALSE(set.AddMarker(0, 1e4));  // eight at most
    // Removing a trace takes its markers; the others keep theirs, renumbered.
    set.Remove(0);
    ASSERT_EQ(set.Markers().size(), 2u);
    EXPECT_EQ(set.Markers()[0].trace, 0);
    EXPECT_EQ(set.MarkerText(0), QStringLiteral("1: 10 kHz, -90.00 dBc/Hz"));
}

}  // namespace

}  // namespace quorrel
