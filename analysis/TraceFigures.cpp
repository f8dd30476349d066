#include "analysis/TraceFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>

#include "core/ScratchPool.h"

namespace quorrel {

namespace {

constexpr double kLn10Over10 = std::numbers::ln10 / 10.0;

double Level(const TracePoint& point) {
    return point.yMilliDbHz / 1000.0;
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
std::size_t SegmentIndex(std::span<const TracePoint> points, double f) {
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

// sinh(y)/y as a series in y2 = y^2, to y^14: for |y| <= 1/2 the next term is below 5e-17 of
// the sum. Evaluated in pairs (Estrin) to keep the chain of dependent operations short.
double Shc(double y2) {
    constexpr double c1 = 1.0 / 6, c2 = 1.0 / 120, c3 = 1.0 / 5040, c4 = 1.0 / 362880,
                     c5 = 1.0 / 39916800, c6 = 1.0 / 6227020800, c7 = 1.0 / 1.307674368e12;
    const double y4 = y2 * y2;
    const double y8 = y4 * y4;
    return ((1 + c1 * y2) + (c2 + c3 * y2) * y4) + ((c4 + c5 * y2) + (c6 + c7 * y2) * y4) * y8;
}

// The integral of a power law over one segment, in units of the segment's length in ln f: with
// the values ea at its start and eb = ea e^d at its end, ea (e^d - 1)/d. For |d| <= 1 that is
// sqrt(ea eb) sinh(d/2)/(d/2), which keeps every digit near d = 0 where eb - ea would lose them
// (the roots taken one by one: ea eb underflows where each is still far above a double's least).
double PowerIntegral(double ea, double eb, double d) {
    if (std::abs(d) > 1) return (eb - ea) / d;
    return std::sqrt(ea) * std::sqrt(eb) * Shc(0.25 * d * d);
}

// ln((e^d - 1)/d), the logarithm of the factor of a power law's integral (1 at d = 0), for any d:
// near 0 as d/2 + ln(sinh(d/2)/(d/2)) by the series; beyond, with expm1, which holds e^d - 1 to
// the last digit where e^d is near 1 and 1 - e^-d where d is large.
double LnExprel(double d) {
    if (std::abs(d) <= 1) return 0.5 * d + std::log(Shc(0.25 * d * d));
    if (d > 0) return d + std::log(-std::expm1(-d)) - std::log(d);
    return std::log(-std::expm1(d)) - std::log(-d);
}

// ln(b/a) = 2 atanh(s) for s = (b - a)/(b + a), by its series: for s <= 2^-9 the terms beyond
// s^7 are below 1e-17 of the sum.
double LogRatioSeries(double s) {
    const double s2 = s * s;
    return 2 * s * (1 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7))));
}

// ln(b/a) for 0 < a < b. Where b is close to a, as between the points of a dense trace, by the
// series, which is exact to the last digit however close the two are.
double LogRatio(double b, double a) {
    const double s = (b - a) / (b + a);
    if (s > 1.0 / 512) return std::log(b / a);
    return LogRatioSeries(s);
}

// floor(z / 10000): the whole decade of a level z in thousandths of dB.
std::int64_t WholeDecade(std::int64_t z) {
    return z >= 0 ? z / 10000 : -((-z + 9999) / 10000);
}

// 10^(z/10000) for z <= 10000 (z in thousandths of dB, a level's S = 10^(L/10)), from tables:
// 10^-k for whole k, and 10^(r/10000) for 0 <= r < 10000 as 10^(r/100 / 100) 10^(r%100 / 10000).
class PowersOfTen {
public:
    static const PowersOfTen& Tables() {
        static const PowersOfTen tables;
        return tables;
    }

    double MilliDb(std::int64_t z) const {
        const std::int64_t whole = WholeDecade(z);
        const std::int64_t r = z - whole * 10000;
        if (whole > 0) return hundredths_[100];  // z = 10000
        if (whole < -324) return 0;
        return decades_[-whole] * hundredths_[r / 100] * tenThousandths_[r % 100];
    }

private:
    PowersOfTen() {
        for (int k = 0; k < 325; ++k) decades_[k] = std::pow(10.0, -k);
        for (int j = 0; j <= 100; ++j) hundredths_[j] = std::pow(10.0, j / 100.0);
        for (int j = 0; j < 100; ++j) tenThousandths_[j] = std::pow(10.0, j / 10000.0);
    }

    double decades_[325];  // 10^-k; below 10^-324 a double holds nothing
    double hundredths_[101];
    double tenThousandths_[100];
};

// A sum of positive values given by their logarithms, held as the largest and the sum of each
// divided by it, so that neither overflows nor underflows: ln of the sum for any values.
class LogSum {
public:
    void Add(double ln) {
        if (ln > largest_) {
            sum_ = sum_ * std::exp(largest_ - ln) + 1;
            largest_ = ln;
        } else {
            sum_ += std::exp(ln - largest_);
        }
    }

    double Ln() const { return largest_ + std::log(sum_); }

private:
    double largest_ = -std::numeric_limits<double>::infinity();
    double sum_ = 0;
};

// The figures of a band taken from their logarithms: each one that a double holds in full
// precision (between its least normal value and its largest), and the names of the others.
class FigureRange {
public:
    std::optional<double> Of(double ln, const char* name) {
        const double value = std::exp(ln);
        if (value >= std::numeric_limits<double>::min() &&
            value <= std::numeric_limits<double>::max()) {
            return value;
        }
        std::string& names = value > 1 ? tooLarge_ : tooSmall_;
        names.append(names.empty() ? "" : ", ").append(name);
        return std::nullopt;
    }

    // `base` times `factor`, as the figure is defined, where both are within range; else from
    // its logarithm `ln`.
    std::optional<double> Scaled(std::optional<double> base, double factor, double ln,
                                 const char* name) {
        if (base && std::isnormal(*base * factor)) return *base * factor;
        return Of(ln, name);
    }

    // "too large for a double: phase (rad), ..."; "too small ..."; both; none when every
    // figure is given.
    std::optional<std::string> Reason() const {
        std::string reason;
        if (!tooLarge_.empty()) reason = "too large for a double: " + tooLarge_;
        if (!tooSmall_.empty()) {
            reason.append(reason.empty() ? "" : "; ")
                .append("too small for a double: " + tooSmall_);
        }
        if (reason.empty()) return std::nullopt;
        return reason;
    }

private:
    std::string tooLarge_;
    std::string tooSmall_;
};

// The model of a usable trace, worked out once for all of its bands. With S(f) = 10^(L/10),
// S is a power law on each segment, and so are S f and S f^3: over a segment of length t in ln f
// whose S f grows by the factor e^d, the integral of S is t (S f at the end - S f at the start)/d,
// and the integral of f^2 S the same with S f^3 and d + 2t. S is held divided by 10^decade, the
// trace's largest whole decade of it, so that no level a trace can hold overflows; the integral
// of each whole segment is worked out once.
class Model {
public:
    // `storage` holds the model's values while it lives; it is only ever grown, so that one
    // storage kept for many traces spares a fresh allocation for each.
    Model(std::span<const TracePoint> points, std::vector<double>& storage) : points_(points) {
        const std::size_t n = points.size();
        if (storage.size() < 2 * n) storage.resize(2 * n);
        segE_ = storage.data();
        segG_ = segE_ + n;

        std::int32_t peak = points[0].yMilliDbHz;
        for (const TracePoint& point : points) peak = std::max(peak, point.yMilliDbHz);
        decade_ = WholeDecade(peak);
        // A block of segments at a time, so that its points' values stay in the nearest cache.
        for (std::size_t first = 0; first + 1 < n; first += kBlock) {
            Segments(first, std::min(kBlock, n - 1 - first));
        }
    }

    BandFigures Band(FrequencyBand band, std::optional<double> carrierHz) const {
        BandFigures figures;
        figures.requested = band;
        const double lo = std::max(band.fromHz, static_cast<double>(points_.front().xHz));
        const double hi = std::min(band.toHz, static_cast<double>(points_.back().xHz));
        if (!(lo < hi)) {
            figures.error = "outside the trace";
            return figures;
        }
        figures.clipped = {lo, hi};

        // Every figure from the logarithms of the two integrals, which a double always holds;
        // a figure itself is given where it lies within a double's range at full precision.
        const Logs logs = Integrate(lo, hi);
        figures.integratedDbc = logs.noise * (10.0 / std::numbers::ln10);
        const double lnPhase = 0.5 * (std::numbers::ln2 + logs.noise);
        FigureRange range;
        figures.phaseRad = range.Of(lnPhase, "phase (rad)");
        figures.phaseDeg =
            range.Scaled(figures.phaseRad, 180.0 / std::numbers::pi,
                         lnPhase + std::log(180.0 / std::numbers::pi), "phase (deg)");
        if (carrierHz) {
            const double perRad = 1.0 / (2.0 * std::numbers::pi * *carrierHz);
            figures.jitterS = range.Scaled(
                figures.phaseRad, perRad,
                lnPhase - std::log(2.0 * std::numbers::pi) - std::log(*carrierHz), "jitter (s)");
        }
        figures.residualFmHz = range.Of(0.5 * (std::numbers::ln2 + logs.fm), "residual FM (Hz)");
        figures.error = range.Reason();
        return figures;
    }

private:
    // One offset of the model: a point of the trace, or a band's edge.
    struct Node {
        double f;
        double lnS;  // ln S(f)
        double e;    // S f / 10^decade
        double g;    // S f^3 / 10^decade
    };

    // The integrals of S and of f^2 S over a piece, divided by 10^decade.
    struct Piece {
        double e = 0;
        double g = 0;
    };

    // ln of the integrals of S and of f^2 S over a band.
    struct Logs {
        double noise;
        double fm;
    };

    static Piece Integral(const Node& a, const Node& b) {
        const double t = LogRatio(b.f, a.f);
        const double d = (b.lnS - a.lnS) + t;
        return {t * PowerIntegral(a.e, b.e, d), t * PowerIntegral(a.g, b.g, d + 2 * t)};
    }

    Node NodeAt(std::size_t i) const {
        const double x = points_[i].xHz;
        const double e = PowersOfTen::Tables().MilliDb(points_[i].yMilliDbHz - 10000 * decade_) * x;
        return {x, kLn10Over10 * Level(points_[i]), e, e * (x * x)};
    }

    // The node at f within segment i: x_i <= f <= x_i+1.
    Node At(double f, std::size_t i) const {
        if (f == points_[i].xHz) return NodeAt(i);
        if (f == points_[i + 1].xHz) return NodeAt(i + 1);
        const Node a = NodeAt(i);
        const Node b = NodeAt(i + 1);
        const double lnS = a.lnS + (b.lnS - a.lnS) * (LogRatio(f, a.f) / LogRatio(b.f, a.f));
        const double e = std::exp(lnS - static_cast<double>(decade_) * std::numbers::ln10) * f;
        return {f, lnS, e, e * f * f};
    }

    static constexpr std::size_t kBlock = 512;

    // The integrals over the segments first .. first + count - 1 (count <= kBlock).
    void Segments(std::size_t first, std::size_t count) {
        double x[kBlock + 1];
        double level[kBlock + 1];  // ln S
        double root[kBlock + 1];   // sqrt(S f / 10^decade_)
        const PowersOfTen& powers = PowersOfTen::Tables();
        for (std::size_t j = 0; j <= count; ++j) {
            const TracePoint& point = points_[first + j];
            x[j] = point.xHz;
            level[j] = kLn10Over10 * Level(point);
            root[j] = std::sqrt(powers.MilliDb(point.yMilliDbHz - 10000 * decade_) * x[j]);
        }
        // Each segment by the series, without a branch (so that the loop runs two segments at a
        // time). With r = sqrt(S f), sqrt(S f S' f') = r r' and sqrt(S f^3 S' f'^3) = r r' f f'.
        double* __restrict segE = segE_ + first;
        double* __restrict segG = segG_ + first;
        for (std::size_t j = 0; j < count; ++j) {
            const double a = x[j];
            const double b = x[j + 1];
            const double t = LogRatioSeries((b - a) / (b + a));
            const double d = (level[j + 1] - level[j]) + t;
            const double dF = d + 2 * t;
            const double r = t * root[j] * root[j + 1];
            segE[j] = r * Shc(0.25 * d * d);
            segG[j] = r * (a * b) * Shc(0.25 * dF * dF);
        }
        // Again, one by one, the segments beyond the series' reach: s above 2^-9 (513 a < 511 b),
        // or a step in ln S so large that |d| or |d + 2t| could pass 1.
        for (std::size_t j = 0; j < count; ++j) {
            if (513 * x[j] < 511 * x[j + 1] || std::abs(level[j + 1] - level[j]) > 0.98) {
                const Piece piece = Integral(NodeAt(first + j), NodeAt(first + j + 1));
                segE[j] = piece.e;
                segG[j] = piece.g;
            }
        }
    }

    // The integrals over the whole segments [begin, end), in four running sums that do not wait
    // for each other.
    Piece Sum(std::size_t begin, std::size_t end) const {
        double e[4] = {0, 0, 0, 0};
        double g[4] = {0, 0, 0, 0};
        std::size_t i = begin;
        for (; i + 4 <= end; i += 4) {
            for (int k = 0; k < 4; ++k) {
                e[k] += segE_[i + k];
                g[k] += segG_[i + k];
            }
        }
        for (; i < end; ++i) {
            e[0] += segE_[i];
            g[0] += segG_[i];
        }
        return {(e[0] + e[1]) + (e[2] + e[3]), (g[0] + g[1]) + (g[2] + g[3])};
    }

    // ln of the integrals over [lo, hi], within the trace's range.
    Logs Integrate(double lo, double hi) const {
        // The segments that hold lo (x_first <= lo < x_first+1) and hi (x_last < hi <= x_last+1).
        const std::size_t first = SegmentIndex(points_, lo);
        const auto above = std::lower_bound(
            points_.begin(), points_.end(), hi,
            [](const TracePoint& p, double v) { return static_cast<double>(p.xHz) < v; });
        const std::size_t last = static_cast<std::size_t>(above - points_.begin()) - 1;
        const Node start = At(lo, first);
        const Node end = At(hi, last);

        Piece sum = Integral(start, first == last ? end : NodeAt(first + 1));
        if (first < last) {
            const Piece whole = Sum(first + 1, last);
            sum.e += whole.e;
            sum.g += whole.g;
            const Piece tail = Integral(NodeAt(last), end);
            sum.e += tail.e;
            sum.g += tail.g;
        }

        // Held divided by 10^decade, a value below a double's least is lost. Where the sums are
        // this far above it, what was lost is below 1e-80 of them; a band whose levels lie
        // hundreds of decades below the trace's peak is summed again in logarithms.
        if (!(sum.e >= 1e-100 && sum.g >= 1e-100)) return IntegrateLogs(first, last, lo, hi);
        const double scale = static_cast<double>(decade_) * std::numbers::ln10;
        return {scale + std::log(sum.e), scale + std::log(sum.g)};
    }

    // The same in logarithms throughout, piece by piece: any level a trace can hold, over any
    // band however narrow, to a double's precision of ln A.
    Logs IntegrateLogs(std::size_t first, std::size_t last, double lo, double hi) const {
        LogSum noise;
        LogSum fm;
        for (std::size_t i = first; i <= last; ++i) {
            const double a = points_[i].xHz;
            const double b = points_[i + 1].xHz;
            const double u = i == first ? lo : a;
            const double v = i == last ? hi : b;
            // S = S(a) (f/a)^p on the segment, the step in ln S from exact thousandths of dB.
            const double whole = LogRatio(b, a);
            const double step =
                static_cast<double>(static_cast<std::int64_t>(points_[i + 1].yMilliDbHz) -
                                    points_[i].yMilliDbHz) *
                (kLn10Over10 / 1000.0);
            const double p = step / whole;
            const double lnS = kLn10Over10 * Level(points_[i]) + (u == a ? 0 : p * LogRatio(u, a));
            const double t = u == a && v == b ? whole : LogRatio(v, u);
            // Over [u, v]: S(u) u t (e^d - 1)/d with d = (p + 1) t, and with f^2 S, p + 3.
            const double lnU = std::log(u);
            const double base = lnS + lnU + std::log(t);
            noise.Add(base + LnExprel((p + 1) * t));
            fm.Add(base + 2 * lnU + LnExprel((p + 3) * t));
        }
        return {noise.Ln(), fm.Ln()};
    }

    std::span<const TracePoint> points_;
    std::int64_t decade_;  // S is held divided by 10^decade_
    double* segE_;         // the integrals over each whole segment
    double* segG_;
};

// The storage of the models, used again from one call to the next.
ScratchPool<std::vector<double>>& Storage() {
    static ScratchPool<std::vector<double>> pool;
    return pool;
}

}  // namespace

std::optional<std::string> TraceFigures::Unusable(const std::vector<TracePoint>& points) {
    if (points.size() < 2) return "fewer than 2 points";
    // One pass without a branch a point (a NaN fails every comparison); the first point's own
    // test stands in for the comparison with a point before it.
    constexpr float kMost = std::numeric_limits<float>::max();
    bool positiveFinite = points[0].xHz > 0 && points[0].xHz <= kMost;
    bool increasing = true;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float x = points[i].xHz;
        positiveFinite &= (x > 0) & (x <= kMost);
        increasing &= x > points[i - 1].xHz;
    }
    if (!positiveFinite) return "an offset is not a positive finite number";
    if (!increasing) return "offsets do not increase";
    return std::nullopt;
}

std::optional<double> TraceFigures::LevelAt(const std::vector<TracePoint>& points,
                                            double offsetHz) {
    if (Unusable(points)) return std::nullopt;
    return LevelOfUsable(points, offsetHz);
}

std::optional<double> TraceFigures::LevelAtUsable(const std::vector<TracePoint>& points,
                                                  double offsetHz) {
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
    const auto storage = Storage().Take();
    return Model(points, *storage).Band(band, carrierHz);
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
    const auto storage = Storage().Take();
    const Model model(points, *storage);
    if (request.bands.empty()) {
        report.bands.push_back(model.Band({*report.firstHz, *report.lastHz}, request.carrierHz));
    }
    for (const FrequencyBand& band : request.bands) {
        report.bands.push_back(model.Band(band, request.carrierHz));
    }
    return report;
}

}  // namespace quorrel
