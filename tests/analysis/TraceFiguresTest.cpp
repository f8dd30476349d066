// The figures of a trace against closed forms of the log-log segment model and a published case.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "analysis/TraceFigures.h"

namespace quorrel {

namespace {

// A figure and how far the result may be from it.
struct Expect {
    double value;
    double tolerance;
};

// Relative to the figure: for closed forms, which the model gives to the last few digits.
Expect Exact(double value) {
    // A figure of exactly 0 would get no tolerance at all.
    return {value, std::abs(value) * 1e-12};
}

// An empty Expect leaves that figure unchecked. clipped is the band the figures must report once
// it is cut to the trace's first and last offsets.
struct BandCase {
    const char* name;
    std::vector<TracePoint> points;
    std::optional<FrequencyBand> band;  // none: the whole range
    std::optional<double> carrierHz;
    std::optional<Expect> integral;  // A = integral of S(f) df
    std::optional<Expect> integratedDbc;
    std::optional<Expect> phaseRad;
    std::optional<Expect> jitterS;
    std::optional<Expect> fmIntegral;  // integral of f^2 S(f) df
    std::optional<Expect> residualFmHz;
    FrequencyBand clipped;
};

// ln 10 enters the closed forms at exactly -10 or -30 dB a decade. From -100 at 1 kHz, S = 1e-7/f,
// whose integral to 100 kHz is 1e-7 ln 100. From -60 at 1 kHz, S = 1e3/f^3, so f^2 S = 1e3/f,
// which integrates to 1e3 ln 100.
constexpr double kLn10 = std::numbers::ln10;

// 100 Hz .. 1 MHz: -20 dB a decade to 1 kHz and on to 100 kHz, then -10 dB a decade.
const std::vector<TracePoint> kFourPoints = {
    {100.0f, -40000}, {1000.0f, -60000}, {1.0e5f, -100000}, {1.0e6f, -110000}};

// Two points 1 kHz .. b, the level falling by `milliDb`: a slope within 1e-9 of -10 dB a decade.
// The integral a S(a) t (1 + qt/2 + (qt)^2/6), t = ln(b/a), q = p + 1, is exact to far below a
// double's precision for so small a q.
BandCase NearMinusOne(const char* name, float b, std::int32_t milliDb) {
    const double a = 1000.0;
    // The segment's length in natural-log units.
    const double t = std::log(b / a);
    // p is the exponent in S(f) = S(a) (f/a)^p: the level change in dB divided by 10 log10(b/a). A
    // fall of 20 dB over two decades gives p = -1.
    const double p = (milliDb / 1000.0) / (10.0 * std::log10(b / a));
    const double q = p + 1.0;
    // q must be near zero but not zero, so the case tests the near-cancelling form and not the
    // exact -10 dB a decade one.
    EXPECT_NE(q, 0.0) << name;
    EXPECT_LT(std::abs(q), 1e-9) << name;
    // 1e-10 is S(a) at -100 dBc/Hz. The series is a S(a) (e^(qt) - 1)/q expanded in qt, where the
    // unexpanded form would lose its digits to cancellation.
    const double integral = 1e-10 * a * t * (1.0 + q * t / 2.0 + q * q * t * t / 6.0);
    return {name,
            {{1000.0f, -100000}, {b, -100000 + milliDb}},
            std::nullopt,
            std::nullopt,
            Exact(integral),
            {},
            {},
            {},
            {},
            {},
            {a, b}};
}

std::vector<BandCase> BandCases() {
    // q = p + 1 for a rise of 3090 dB over the octave from 1 kHz to 2 kHz.
    const double steepQ = 3090.0 / (10.0 * std::log10(2.0)) + 1.0;
    // 2^q is about 2e309, beyond a double, though the integral itself, 1e-308 * 1000 * 2e309 / q,
    // is only about 19.5; the expectation is therefore worked in long double.
    const long double steepIntegral =
        1e-308L * 1000.0L * (std::pow(2.0L, static_cast<long double>(steepQ)) - 1.0L) / steepQ;
    // Flat -100 dBc/Hz over 999 kHz gives 1e-10 * 999000 = 9.99e-5, then -40.0043 dBc and sqrt(2 *
    // 9.99e-5) = 0.0141351 rad. At -20 dB a decade from -60 at 1 kHz, S = 1/f^2, so f^2 S = 1
    // integrates to 99000 and sqrt(198000) = 444.972 Hz. Over 500 Hz..200 kHz the three pieces are
    // 1/500 - 1/1000, 9.9e-4, and 1e-5 ln 2 where S = 1e-5/f. A band past both ends is clipped to
    // 100 Hz..1 MHz.
    return {
        {"flat -100 dBc/Hz from 1 kHz to 1 MHz",
         {{1000.0f, -100000}, {1.0e6f, -100000}},
         std::nullopt,
         std::nullopt,
         Exact(9.99e-5),
         Expect{-40.0043, 5e-5},
         Expect{0.0141351, 5e-8},
         {},
         Exact(1e-10 * (1e18 - 1e9) / 3.0),
         {},
         {1e3, 1e6}},
        {"-60 at 1 kHz falling 20 dB a decade to -100 at 100 kHz",
         {{1000.0f, -60000}, {1.0e5f, -100000}},
         std::nullopt,
         std::nullopt,
         Exact(9.9e-4),
         {},
         {},
         {},
         Exact(99000.0),
         Expect{444.972, 5e-4},
         {1e3, 1e5}},
        {"published case, 100 MHz carrier",
         {{100.0f, -125000}, {1000.0f, -150000}, {1.0e4f, -174000}, {2.0e8f, -174000}},
         std::nullopt,
         1.0e8,
         {},
         {},
         Expect{4.0430e-5, 5e-10},
         Expect{64.35e-15, 5e-18},
         {},
         {},
         {100, 2e8}},
        {"a band inside one segment",
         kFourPoints,
         FrequencyBand{2000, 50000},
         std::nullopt,
         Exact(2.5e-7 * 2000 * (1 - 0.04)),
         {},
         {},
         {},
         Exact(48000.0),
         {},
         {2000, 50000}},
        {"a band that cuts a segment at each end",
         kFourPoints,
         FrequencyBand{500, 2e5},
         1e9,
         Exact(1e-3 + 9.9e-4 + 1e-5 * std::log(2.0)),
         {},
         {},
         Expect{
             std::sqrt(2 * (1e-3 + 9.9e-4 + 1e-5 * std::log(2.0))) / (2 * std::numbers::pi * 1e9),
             1e-25},
         Exact(500.0 + 99000.0 + 1e5 * 3.0 / 2.0),
         {},
         {500, 2e5}},
        {"a band past both ends",
         kFourPoints,
         FrequencyBand{1, 1e9},
         std::nullopt,
         Exact(9e-3 + 9.9e-4 + 1e-5 * kLn10),
         {},
         {},
         {},
         Exact(900.0 + 99000.0 + 4.95e6),
         {},
         {100, 1e6}},
        {"-10 dB a decade exactly",
         {{1000.0f, -100000}, {1.0e5f, -120000}},
         std::nullopt,
         std::nullopt,
         Exact(1e-7 * 2 * kLn10),
         {},
         {},
         {},
         Exact(1e-1 * (1e4 - 1) / 2),
         {},
         {1e3, 1e5}},
        NearMinusOne("-10 dB a decade, p + 1 = -5.2e-10", 0x1.8688fap+16f, -19999),
        NearMinusOne("-10 dB a decade, p + 1 = +3.2e-10", 0x1.86e51ap+16f, -20003),
        {"-30 dB a decade exactly (f^2 S flat against ln f)",
         {{1000.0f, -60000}, {1.0e5f, -120000}},
         std::nullopt,
         std::nullopt,
         Exact(1e-3 * (1 - 1e-4) / 2),
         {},
         {},
         {},
         Exact(1e3 * 2 * kLn10),
         {},
         {1e3, 1e5}},
        {"a band 4000 dB below the trace's peak",
         {{1000.0f, 2000000}, {2000.0f, -2000000}, {1.0e4f, -2000000}},
         FrequencyBand{2000, 1e4},
         std::nullopt,
         Exact(1e-200 * 8000),
         {},
         {},
         {},
         Exact(1e-200 * (1e12 - 8e9) / 3),
         {},
         {2000, 1e4}},
        {"a rise of 3090 dB within an octave stays finite",
         {{1000.0f, -3080000}, {2000.0f, 10000}},
         std::nullopt,
         std::nullopt,
         Expect{static_cast<double>(steepIntegral), static_cast<double>(steepIntegral) * 1e-9},
         {},
         {},
         {},
         {},
         {},
         {1e3, 2e3}},
    };
}

// Skips the figure when no expectation is given. The fatal assertion here returns only from Check,
// so a missing figure still lets the case's remaining checks run.
void Check(const char* what, const std::optional<double>& actual, const std::optional<Expect>& e) {
    if (!e) return;
    ASSERT_TRUE(actual.has_value()) << what;
    EXPECT_NEAR(*actual, e->value, e->tolerance) << what;
}

TEST(TraceFiguresTest, BandFiguresMatchTheClosedForms) {
    for (const BandCase& c : BandCases()) {
        SCOPED_TRACE(c.name);
        FigureRequest request;
        if (c.band) request.bands.push_back(*c.band);
        request.carrierHz = c.carrierHz;
        const TraceReport report = TraceFigures::Compute(c.points, request);
        ASSERT_FALSE(report.error.has_value());
        // One band either way: the one asked for, or the whole range when none is given.
        ASSERT_EQ(report.bands.size(), 1u);
        const BandFigures& band = report.bands[0];
        ASSERT_FALSE(band.error.has_value());
        EXPECT_DOUBLE_EQ(band.clipped.fromHz, c.clipped.fromHz);
        EXPECT_DOUBLE_EQ(band.clipped.toHz, c.clipped.toHz);

        ASSERT_TRUE(band.integratedDbc && band.phaseRad && band.phaseDeg && band.residualFmHz);
        // The integral is recovered from the dBc figure as 10^(dBc/10), so the integral checks
        // also test the conversion to dB.
        const double integral = std::pow(10.0, *band.integratedDbc / 10.0);
        Check("integral", integral, c.integral);
        Check("integrated dBc", band.integratedDbc, c.integratedDbc);
        Check("phase rad", band.phaseRad, c.phaseRad);
        // Phase in radians is sqrt(2A) in every case, to a relative 1e-12.
        EXPECT_NEAR(*band.phaseRad, std::sqrt(2 * integral), *band.phaseRad * 1e-12);
        EXPECT_NEAR(*band.phaseDeg, *band.phaseRad * 180 / std::numbers::pi,
                    *band.phaseDeg * 1e-15);
        // Jitter is given exactly when a carrier is.
        EXPECT_EQ(band.jitterS.has_value(), c.carrierHz.has_value());
        Check("jitter", band.jitterS, c.jitterS);
        // Residual FM is sqrt(2 * integral of f^2 S), so squaring and halving it gives that
        // integral back for the closed form.
        Check("f^2 S integral", *band.residualFmHz * *band.residualFmHz / 2, c.fmIntegral);
        Check("residual FM", band.residualFmHz, c.residualFmHz);

        // Band() on its own gives the same figures as Compute().
        const BandFigures alone = TraceFigures::Band(c.points, band.requested, c.carrierHz);
        EXPECT_EQ(alone.integratedDbc, band.integratedDbc);
        EXPECT_EQ(alone.residualFmHz, band.residualFmHz);
    }
}

// A dense and noisy trace, as a measurement gives: its figures against every segment integrated
// in long double, S(a) a ((b/a)^q - 1)/q with q = p + 1 and p + 3.
TEST(TraceFiguresTest, DenseNoisyTraceMatchesItsSegmentsInLongDouble) {
    std::vector<TracePoint> points;
    for (int k = 0; k < 5000; ++k) {
        // 5000 points spaced evenly in log f from 1 kHz to 1 MHz.
        const float x = static_cast<float>(1000.0 * std::pow(1000.0, k / 4999.0));
        const int noise = (k * 7919) % 2001 - 1000;  // within +-1 dB
        // The level falls 8 thousandths of a dB a point, about 40 dB over the trace, so the last
        // point lies near -130 dB and the next one, at -100, makes the step.
        points.push_back({x, -90000 - 8 * k + noise});
    }
    // A step of 30 dB between close points, a far-apart point and a steep step as well.
    points.push_back({1.0001e6f, -100000});
    points.push_back({3.0e6f, -100000});
    // From 3 MHz to 3.1 MHz the level climbs 60 dB within a thirtieth of the offset.
    points.push_back({3.1e6f, -40000});

    long double noise = 0;
    long double fm = 0;
    // Each segment integrates S(a) (f/a)^p exactly. expm1 keeps the digits of (b/a)^q - 1 when q t
    // is small, as it is between close points.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const long double a = points[i].xHz;
        const long double b = points[i + 1].xHz;
        const long double la = points[i].yMilliDbHz / 1000.0L;
        const long double lb = points[i + 1].yMilliDbHz / 1000.0L;
        const long double t = std::log(b / a);
        const long double p = (lb - la) / (10 * std::log10(b / a));
        const long double sa = std::pow(10.0L, la / 10);
        noise += sa * a * std::expm1((p + 1) * t) / (p + 1);
        // The f^2 S integral has the same form, with a^3 and exponent p + 3.
        fm += sa * a * a * a * std::expm1((p + 3) * t) / (p + 3);
    }

    // The band 1 Hz..1 GHz covers the whole trace, so every segment counts.
    const BandFigures band = TraceFigures::Band(points, {1, 1e9}, std::nullopt);
    ASSERT_TRUE(band.integratedDbc && band.residualFmHz);
    const double expectedDbc = static_cast<double>(10 * std::log10(noise));
    // Both figures are held to a relative 1e-12.
    EXPECT_NEAR(*band.integratedDbc, expectedDbc, 1e-12 * std::abs(expectedDbc));
    const double expectedFm = static_cast<double>(std::sqrt(2 * fm));
    EXPECT_NEAR(*band.residualFmHz, expectedFm, 1e-12 * expectedFm);
}

// Bands at the extremes: levels thousands of decades below the trace's peak, bands however
// narrow, the widest levels a trace can hold. The exact value of each is worked out here by hand
// in long double, as L0 + 10 log10 of the band's integral in units of 10^(L0/10); the figures a
// double cannot hold are named in the band's reason and given as none, never as inf or 0.
struct ExtremeCase {
    const char* name;
    std::vector<TracePoint> points;
    FrequencyBand band;
    std::optional<double> carrierHz;
    // The exact integrated dBc, worked in long double.
    long double dbc;
    // The whole band.error text expected, or none.
    std::optional<std::string> reason;
};

std::vector<ExtremeCase> ExtremeCases() {
    // The lowest and highest levels a trace point holds, in thousandths of a dB: about
    // -2147483.648 and +2147483.647 dB.
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
    // 0 dB at 10 Hz falling 3000 dB a decade to 100 Hz (S = 1e-300 (f/100)^-300), flat to 1 kHz.
    const std::vector<TracePoint> cliff = {{10.0f, 0}, {100.0f, -3000000}, {1000.0f, -3000000}};
    // Over [u, 100] on the fall, in units of 1e-300: 100 ((100/u)^299 - 1)/299.
    const auto fall = [](long double u) {
        // (100/u)^299 - 1 is formed as expm1 of 299 ln(100/u), with ln(100/u) taken as log1p((100
        // - u)/u), so u near 100 keeps its digits.
        return 100 * std::expm1(299 * std::log1p((100 - u) / u)) / 299;
    };
    // 0.001 Hz of fall before the corner at 100 Hz and 0.001 Hz of flat after it. On the flat, S
    // is 1e-300 and adds narrowTo - 100 in those units.
    const double narrowFrom = 99.999;
    const double narrowTo = 100.001;
    // Within the fall, from 50 Hz over a band of a billionth of it: L(50) = -3000 log10 5.
    const long double at50 = -3000 * std::log10(5.0L);
    // A billionth of 50 Hz. The band's log length uses log1p, since tinyTo / 50 lies so near 1.
    const double tinyTo = 50 * (1 + 1e-9);
    const long double tinyT = std::log1p((tinyTo - 50.0L) / 50);
    // Rising from the lowest level to the highest and falling back: each side is S(2) 2/|p + 1|
    // to far below a double's precision, p + 1 = +-(step / (10 log10 (b/a))) + 1.
    const long double step = (static_cast<long double>(kHigh) - kLow) / 1000;
    // rise is p + 1 for the climb over 1..2 Hz; sink is -(p + 1) for the fall over 2..3 Hz.
    const long double rise = step / (10 * std::log10(2.0L)) + 1;
    const long double sink = step / (10 * std::log10(1.5L)) - 1;
    // 1000 * 1e-12 gives a band 1e-9 Hz wide, so the expected figure is -100 + 10 log10(1e-9) =
    // -190 dBc.
    const double hairTo = 1000 * (1 + 1e-12);
    // 1000 dB up between neighbouring floats; a band within, from half the way to three quarters.
    const float next = std::nextafter(1000.0f, 2000.0f);
    const double gapFrom = 1000 + (next - 1000.0) / 2;
    const double gapTo = 1000 + (next - 1000.0) * 3 / 4;
    const long double gapWhole = std::log1p((next - 1000.0L) / 1000);
    // p ln(next/1000) = 100 ln 10, so S rises from 1 to 1e100, which is the 1000 dB.
    const long double gapP = 100 * std::log(10.0L) / gapWhole;  // S = (f/1000)^p
    const long double gapT = std::log1p((gapTo - gapFrom) / static_cast<long double>(gapFrom));
    // The level at gapFrom, linear in ln f across the gap; half-way gives 500 dB to a double's
    // rounding.
    const long double gapAt = 1000 * std::log1p((gapFrom - 1000.0L) / 1000) / gapWhole;  // dB
    // The integrated dBc is always given, and only the figures named in the reason are withheld.
    // At 6127 dB the phase, sqrt(2 * 10^612.7), is about 3.17e306 rad, within a double, but times
    // 180/pi it is about 1.81e308, past the largest double. On the flat -100 trace with a 1e306 Hz
    // carrier, the jitter is 0.0141351 / (2 pi 1e306), about 2.25e-309.
    return {
        {"the fall and the flat, 99 to 101 Hz",
         cliff,
         {99, 101},
         {},
         -3000 + 10 * std::log10(1 + fall(99)),
         {}},
        {"the fall alone, 99 to 100 Hz",
         cliff,
         {99, 100},
         {},
         -3000 + 10 * std::log10(fall(99)),
         {}},
        {"0.002 Hz around the corner",
         cliff,
         {narrowFrom, narrowTo},
         1e8,
         -3000 + 10 * std::log10((narrowTo - 100.0L) + fall(narrowFrom)),
         {}},
        {"a billionth of an octave within the fall",
         cliff,
         {50, tinyTo},
         {},
         at50 + 10 * std::log10(50 * std::expm1(-299 * tinyT) / -299),
         {}},
        {"1e-12 of the band on a flat trace",
         {{1000.0f, -100000}, {1.0e6f, -100000}},
         {1000, hairTo},
         {},
         -100 + 10 * std::log10(hairTo - 1000.0L),
         {}},
        {"a quarter of the way between neighbouring floats, 1000 dB apart",
         {{1000.0f, 0}, {next, 1000000}},
         {gapFrom, gapTo},
         {},
         gapAt + 10 * std::log10(gapFrom * std::expm1((gapP + 1) * gapT) / (gapP + 1)),
         {}},
        {"flat at the lowest level",
         {{1.0f, kLow}, {10.0f, kLow}},
         {1, 10},
         1e8,
         kLow / 1000.0L + 10 * std::log10(9.0L),
         "too small for a double: phase (rad), phase (deg), jitter (s), residual FM (Hz)"},
        {"flat at the highest level",
         {{1.0f, kHigh}, {2.0f, kHigh}},
         {1, 2},
         1e8,
         kHigh / 1000.0L,
         "too large for a double: phase (rad), phase (deg), jitter (s), residual FM (Hz)"},
        {"from the lowest level to the highest and back",
         {{1.0f, kLow}, {2.0f, kHigh}, {3.0f, kLow}},
         {1, 3},
         {},
         kHigh / 1000.0L + 10 * std::log10(2 * (1 / rise + 1 / sink)),
         "too large for a double: phase (rad), phase (deg), residual FM (Hz)"},
        {"the phase in rad within range, in degrees beyond it",
         {{1.0f, 6127000}, {2.0f, 6127000}},
         {1, 2},
         {},
         6127,
         "too large for a double: phase (deg)"},
        {"the time jitter alone below the least double",
         {{1000.0f, -100000}, {1.0e6f, -100000}},
         {1000, 1e6},
         1e306,
         -100 + 10 * std::log10(999000.0L),
         "too small for a double: jitter (s)"},
    };
}

TEST(TraceFiguresTest, ExtremeBandsAreExactAndNameWhatADoubleCannotHold) {
    for (const ExtremeCase& c : ExtremeCases()) {
        SCOPED_TRACE(c.name);
        const BandFigures band = TraceFigures::Band(c.points, c.band, c.carrierHz);
        ASSERT_TRUE(band.integratedDbc.has_value());
        // An absolute tolerance of 1e-6 dB, as the figures here run to millions of dB.
        EXPECT_NEAR(*band.integratedDbc, static_cast<double>(c.dbc), 1e-6);
        EXPECT_EQ(band.error, c.reason);
        // Every band here lies within its trace, so clipping leaves its lower end unchanged.
        EXPECT_DOUBLE_EQ(band.clipped.fromHz, c.band.fromHz);

        // Each figure from the exact value; none where the reason names it.
        const long double lnPhase = 0.5L * (std::log(2.0L) + c.dbc * std::log(10.0L) / 10);
        const struct {
            const char* name;
            std::optional<double> actual;
            std::optional<long double> ln;
        } figures[] = {
            {"phase (rad)", band.phaseRad, lnPhase},
            {"phase (deg)", band.phaseDeg,
             lnPhase + std::log(180 / std::numbers::pi_v<long double>)},
            {"jitter (s)", band.jitterS,
             c.carrierHz ? std::optional(lnPhase - std::log(2 * std::numbers::pi_v<long double> *
                                                            *c.carrierHz))
                         : std::nullopt},
        };
        for (const auto& figure : figures) {
            SCOPED_TRACE(figure.name);
            // A figure must be absent when it has no expectation, as jitter has none without a
            // carrier, or when the reason names it.
            if (!figure.ln || (c.reason && c.reason->find(figure.name) != std::string::npos)) {
                EXPECT_FALSE(figure.actual.has_value());
                continue;
            }
            ASSERT_TRUE(figure.actual.has_value());
            const long double expected = std::exp(*figure.ln);
            // Compared as a ratio to 1 within 1e-9, since the figures span hundreds of decades.
            EXPECT_NEAR(*figure.actual / expected, 1.0L, 1e-9);
        }
        // Residual FM is checked only for presence: it must be absent exactly when the reason
        // names it.
        const bool fmBeyond = c.reason && c.reason->find("residual FM") != std::string::npos;
        EXPECT_EQ(band.residualFmHz.has_value(), !fmBeyond);
    }
}

// A band is outside when it shares no width with 100 Hz..1 MHz. That covers a band wholly below,
// one starting at the last offset, one wholly above, an empty one (5 kHz..5 kHz) and a reversed
// one.
TEST(TraceFiguresTest, BandsThatClipToNothingAreOutsideTheTrace) {
    const FrequencyBand bands[] = {{1, 50}, {1e6, 2e6}, {2e6, 3e6}, {5e3, 5e3}, {6e3, 5e3}};
    for (const FrequencyBand band : bands) {
        SCOPED_TRACE(testing::Message() << band.fromHz << ".." << band.toHz);
        const BandFigures figures = TraceFigures::Band(kFourPoints, band, 1e8);
        EXPECT_EQ(figures.error, "outside the trace");
        // The band asked for is kept as given.
        EXPECT_DOUBLE_EQ(figures.requested.fromHz, band.fromHz);
        // Not one figure is given for such a band.
        EXPECT_FALSE(figures.integratedDbc || figures.phaseRad || figures.phaseDeg ||
                     figures.jitterS || figures.residualFmHz);
    }
}

// A trace is unusable with fewer than 2 points, with an offset that is zero, negative, NaN or
// infinite, or with offsets that repeat or fall back. {10, NaN} is named for its offset rather
// than for the order.
TEST(TraceFiguresTest, UnusableTracesGiveTheirReasonAndNoFigure) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<TracePoint> points;
        const char* reason;
    } cases[] = {
        {{}, "fewer than 2 points"},
        {{{1000.0f, -90000}}, "fewer than 2 points"},
        {{{0.0f, -90000}, {1000.0f, -90000}}, "an offset is not a positive finite number"},
        {{{-10.0f, -90000}, {1000.0f, -90000}}, "an offset is not a positive finite number"},
        {{{10.0f, -90000}, {nan, -90000}}, "an offset is not a positive finite number"},
        {{{10.0f, -90000}, {inf, -90000}}, "an offset is not a positive finite number"},
        {{{10.0f, -90000}, {10.0f, -91000}}, "offsets do not increase"},
        {{{10.0f, -90000}, {100.0f, -91000}, {50.0f, -92000}}, "offsets do not increase"},
    };
    FigureRequest request;
    request.bands = {{1, 1e6}};
    request.spotsHz = {10};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(TraceFigures::Unusable(c.points), c.reason);
        // No level is read from an unusable trace, even at one of its own offsets.
        EXPECT_FALSE(TraceFigures::LevelAt(c.points, 10).has_value());
        EXPECT_EQ(TraceFigures::Band(c.points, {1, 1e6}, 1e8).error, c.reason);

        const TraceReport report = TraceFigures::Compute(c.points, request);
        EXPECT_EQ(report.error, c.reason);
        // The report still counts the points, and it gives a first offset whenever there is at
        // least one point.
        EXPECT_EQ(report.points, c.points.size());
        EXPECT_EQ(report.firstHz.has_value(), !c.points.empty());
        // One spot and one band per request, each without a figure.
        ASSERT_EQ(report.spot.size(), 1u);
        EXPECT_FALSE(report.spot[0].dbcHz.has_value());
        ASSERT_EQ(report.bands.size(), 1u);
        EXPECT_EQ(report.bands[0].error, c.reason);
        EXPECT_FALSE(report.bands[0].integratedDbc.has_value());

        // Without a band asked for there is no range to integrate.
        EXPECT_TRUE(TraceFigures::Compute(c.points, {}).bands.empty());
    }
}

// On kFourPoints, 1e4 Hz is half-way in log between -60 at 1 kHz and -100 at 100 kHz, so -80.
// sqrt(1e11) is 10^5.5, half-way from -100 to -110, so -105. Below 100 Hz, a billionth above 1
// MHz, and at NaN there is no level.
TEST(TraceFiguresTest, SpotNoiseFollowsTheModelWithinTheRange) {
    const struct {
        double offsetHz;
        std::optional<double> level;
    } cases[] = {
        {100, -40},
        {1000, -60},
        {1e4, -80},
        {std::sqrt(1e11), -105},
        {1e6, -110},
        {99.99, {}},
        {1e6 * (1 + 1e-9), {}},
        {std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetHz);
        const std::optional<double> level = TraceFigures::LevelAt(kFourPoints, c.offsetHz);
        ASSERT_EQ(level.has_value(), c.level.has_value());
        if (level) {
            EXPECT_NEAR(*level, *c.level, 1e-12);
        }
    }
}

TEST(TraceFiguresTest, SpotOffsetsDefaultToTheDecadesWithinTheRange) {
    const std::vector<TracePoint> points = {{150.0f, -70000}, {1000.0f, -80000}, {2e5f, -120000}};
    // With no offsets asked for, the spots are the decades within 150 Hz..200 kHz: 100 Hz lies
    // below the first point and 1 MHz above the last.
    const TraceReport report = TraceFigures::Compute(points, {});
    ASSERT_EQ(report.spot.size(), 3u);
    const double decades[] = {1e3, 1e4, 1e5};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report.spot[i].offsetHz, decades[i]);
        EXPECT_EQ(report.spot[i].dbcHz, TraceFigures::LevelAt(points, decades[i]));
    }
    // At 1 kHz, a point of the trace, the level is that point's own, -80.
    EXPECT_EQ(report.spot[0].dbcHz, -80.0);

    // Offsets asked for replace the decades, in the order given; outside the range they have
    // no level.
    FigureRequest request;
    request.spotsHz = {2e5, 10, 150};
    const TraceReport asked = TraceFigures::Compute(points, request);
    ASSERT_EQ(asked.spot.size(), 3u);
    EXPECT_EQ(asked.spot[0].dbcHz, -120.0);
    EXPECT_FALSE(asked.spot[1].dbcHz.has_value());
    EXPECT_EQ(asked.spot[2].dbcHz, -70.0);
    // firstHz and lastHz are the offsets of the first and last points.
    EXPECT_EQ(asked.firstHz, 150.0);
    EXPECT_EQ(asked.lastHz, 2e5);
}

TEST(TraceFiguresTest, EachBandAskedForIsReportedInOrder) {
    FigureRequest request;
    // The second band lies wholly above 1 MHz, and the third is clipped to the trace's last
    // offset.
    request.bands = {{1e3, 1e5}, {1e7, 1e8}, {1, 1e9}};
    const TraceReport report = TraceFigures::Compute(kFourPoints, request);
    ASSERT_EQ(report.bands.size(), 3u);
    EXPECT_FALSE(report.bands[0].error.has_value());
    // Compute's figure for a band must equal Band()'s exactly.
    EXPECT_EQ(report.bands[0].integratedDbc,
              TraceFigures::Band(kFourPoints, {1e3, 1e5}, {}).integratedDbc);
    EXPECT_EQ(report.bands[1].error, "outside the trace");
    EXPECT_DOUBLE_EQ(report.bands[2].clipped.toHz, 1e6);
}

}  // namespace

}  // namespace quorrel
