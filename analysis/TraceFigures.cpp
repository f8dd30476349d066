#include "TraceFigures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kLn10Over10 = std::numbers::ln10 / 10.0;

double Level(const TracePoint& point) {
    return point.yMilliDbHz / 1000.0;
}

// ln of the integral of (f/a)^(q-1) over [a, b], divided by a: ln((e^(q t) - 1) / q) with
// t = ln(b/a) > 0. Worked in logarithms so that a steep segment neither overflows nor loses its
// digits near q = 0, where the integral tends to t.
double LogPowerIntegral(double q, double t) {
    const double x = q * t;
    if (x == 0) return std::log(t);
    if (x > 0) return x + std::log(-std::expm1(-x)) - std::log(q);
    return std::log(-std::expm1(x)) - std::log(-q);
}

// The model on one segment of a usable trace: L(f) = levelA + slopeDb * log10(f/a).
struct Segment {
    double a;
    double levelA;
    double p;  // S(f) = S(a) (f/a)^p
};

Segment SegmentAt(const std::vector<TracePoint>& points, std::size_t i) {
    const double a = points[i].xHz;
    const double b = points[i + 1].xHz;
    const double levelA = Level(points[i]);
    const double p = (Level(points[i + 1]) - levelA) / (10.0 * std::log10(b / a));
    return {a, levelA, p};
}

// L at f within segment `s`, dBc/Hz.
double LevelOn(const Segment& s, double f) {
    return s.levelA + 10.0 * s.p * std::log10(f / s.a);
}

// The index i of the segment [x_i, x_(i+1)] that holds f, for f within the trace's range.
std::size_t SegmentIndex(const std::vector<TracePoint>& points, double f) {
    const auto above = std::upper_bound(points.begin(), points.end(), f,
                                        [](double v, const TracePoint& p) { return v < p.xHz; });
    const std::size_t i = static_cast<std::size_t>(above - points.begin());
    return std::min(i == 0 ? 0 : i - 1, points.size() - 2);
}

std::optional<double> LevelOfUsable(const std::vector<TracePoint>& points, double f) {
    if (!(f >= points.front().xHz && f <= points.back().xHz)) return std::nullopt;
    const std::size_t i = SegmentIndex(points, f);
    if (f == points[i].xHz) return Level(points[i]);
    if (f == points[i + 1].xHz) return Level(points[i + 1]);
    return LevelOn(SegmentAt(points, i), f);
}

BandFigures BandOfUsable(const std::vector<TracePoint>& points, FrequencyBand band,
                         std::optional<double> carrierHz) {
    BandFigures figures;
    figures.requested = band;
    const double lo = std::max(band.fromHz, static_cast<double>(points.front().xHz));
    const double hi = std::min(band.toHz, static_cast<double>(points.back().xHz));
    if (!(lo < hi)) {
        figures.error = "outside the trace";
        return figures;
    }
    figures.clipped = {lo, hi};

    // A = sum over segments of S(a) a F(p + 1), and the f^2 S(f) integral S(a) a^3 F(p + 3),
    // where a..b is the part of the segment inside the band.
    double noise = 0;
    double fm = 0;
    for (std::size_t i = SegmentIndex(points, lo); i + 1 < points.size(); ++i) {
        if (points[i].xHz >= hi) break;
        const Segment s = SegmentAt(points, i);
        const double a = std::max(lo, s.a);
        const double b = std::min(hi, static_cast<double>(points[i + 1].xHz));
        if (!(a < b)) continue;
        const double t = std::log(b / a);
        const double lnA = std::log(a);
        const double lnSa = kLn10Over10 * (a == s.a ? s.levelA : LevelOn(s, a));
        noise += std::exp(lnSa + lnA + LogPowerIntegral(s.p + 1.0, t));
        fm += std::exp(lnSa + 3.0 * lnA + LogPowerIntegral(s.p + 3.0, t));
    }

    figures.integratedDbc = 10.0 * std::log10(noise);
    figures.phaseRad = std::sqrt(2.0 * noise);
    figures.phaseDeg = *figures.phaseRad * (180.0 / std::numbers::pi);
    if (carrierHz) figures.jitterS = *figures.phaseRad / (2.0 * std::numbers::pi * *carrierHz);
    figures.residualFmHz = std::sqrt(2.0 * fm);
    return figures;
}

}  // namespace

std::optional<std::string> TraceFigures::Unusable(const std::vector<TracePoint>& points) {
    if (points.size() < 2) return "fewer than 2 points";
    for (const TracePoint& point : points) {
        if (!(std::isfinite(point.xHz) && point.xHz > 0)) {
            return "an offset is not a positive finite number";
        }
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (!(points[i].xHz > points[i - 1].xHz)) return "offsets do not increase";
    }
    return std::nullopt;
}

std::optional<double> TraceFigures::LevelAt(const std::vector<TracePoint>& points,
                                            double offsetHz) {
    if (Unusable(points)) return std::nullopt;
    return LevelOfUsable(points, offsetHz);
}

BandFigures TraceFigures::Band(const std::vector<TracePoint>& points, FrequencyBand band,
                               std::optional<double> carrierHz) {
    if (auto reason = Unusable(points)) {
        BandFigures figures;
        figures.requested = band;
        figures.error = std::move(reason);
        return figures;
    }
    return BandOfUsable(points, band, carrierHz);
}

std::vector<double> TraceFigures::Decades() {
    return {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
}

TraceReport TraceFigures::Compute(const std::vector<TracePoint>& points,
                                  const FigureRequest& request) {
    TraceReport report;
    report.points = points.size();
    if (!points.empty()) {
        report.firstHz = points.front().xHz;
        report.lastHz = points.back().xHz;
    }
    report.error = Unusable(points);

    std::vector<double> spots = request.spotsHz;
    if (spots.empty() && !report.error) {
        for (double decade : Decades()) {
            if (decade >= *report.firstHz && decade <= *report.lastHz) spots.push_back(decade);
        }
    }
    for (double offset : spots) {
        report.spot.push_back(
            {offset, report.error ? std::nullopt : LevelOfUsable(points, offset)});
    }

    if (report.error) {
        // The bands asked for are listed with the trace's reason; the whole range has none.
        for (const FrequencyBand& band : request.bands) {
            BandFigures figures;
            figures.requested = band;
            figures.error = report.error;
            report.bands.push_back(std::move(figures));
        }
        return report;
    }
    if (request.bands.empty()) {
        report.bands.push_back(
            BandOfUsable(points, {*report.firstHz, *report.lastHz}, request.carrierHz));
    }
    for (const FrequencyBand& band : request.bands) {
        report.bands.push_back(BandOfUsable(points, band, request.carrierHz));
    }
    return report;
}
