#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/TracePoint.h"

namespace quorrel {

// The figures engineers take from a phase-noise trace. The level at offset f = xHz (Hz) is
// L(f) = yMilliDbHz / 1000 dBc/Hz; between neighbouring points L is a straight line against
// log10 f, so S(f) = 10^(L/10) is a power law on each segment, and every figure is exact under
// that model (each segment integrated in closed form), to a double's precision for any levels a
// trace can hold and any band however narrow: the integrals are carried as logarithms where
// their linear values would underflow or overflow.

// A band of offsets, Hz; fromHz < toHz.
struct FrequencyBand {
    double fromHz = 0;
    double toHz = 0;
};

// What to compute. Empty `bands`: the trace's whole range. Empty `spotsHz`: the powers of ten
// from 1 Hz to 100 MHz that lie within the range.
struct FigureRequest {
    std::vector<FrequencyBand> bands;
    std::vector<double> spotsHz;
    std::optional<double> carrierHz;  // for the time jitter; none without it
};

// The level at one offset.
struct SpotNoise {
    double offsetHz = 0;
    std::optional<double> dbcHz;  // none where the offset lies outside the trace
};

// The figures over one band, clipped to the trace's range.
struct BandFigures {
    FrequencyBand requested;
    FrequencyBand clipped;  // the edges actually integrated, when integratedDbc is given
    // Why figures are missing: "outside the trace" or the trace's reason, with no figure at all;
    // or, for a band that was integrated, the figures that lie beyond a double's range ("too
    // large for a double: phase (rad), phase (deg)", "too small for a double: ...", or both,
    // separated by "; "), which alone are not given. None when every figure is given.
    std::optional<std::string> error;
    std::optional<double> integratedDbc;  // 10 log10 A, A = integral of S(f) df; always given
                                          // for a band within the trace
    std::optional<double> phaseRad;       // sqrt(2A)
    std::optional<double> phaseDeg;
    std::optional<double> jitterS;       // phaseRad / (2 pi carrier); none without a carrier
    std::optional<double> residualFmHz;  // sqrt(2 integral of f^2 S(f) df)
};

// Every figure of one trace.
struct TraceReport {
    std::size_t points = 0;
    std::optional<double> firstHz;  // the trace's range, when it has points
    std::optional<double> lastHz;
    // Why no figure is given: "fewer than 2 points", "an offset is not a positive finite
    // number", "offsets do not increase"; none for a usable trace.
    std::optional<std::string> error;
    std::vector<SpotNoise> spot;
    std::vector<BandFigures> bands;
};

namespace TraceFigures {
// Why `points` give no figures, or none when they are usable.
std::optional<std::string> Unusable(const std::vector<TracePoint>& points);

// L(f) by the model, dBc/Hz; none outside the trace's range or for an unusable trace.
std::optional<double> LevelAt(const std::vector<TracePoint>& points, double offsetHz);
// The same for points that Unusable has passed already, without checking them again: a
// search of the offsets, for a reading that follows the pointer.
std::optional<double> LevelAtUsable(const std::vector<TracePoint>& points, double offsetHz);

// The figures over one band of a usable trace.
BandFigures Band(const std::vector<TracePoint>& points, FrequencyBand band,
                 std::optional<double> carrierHz);

// Everything that `request` asks for.
TraceReport Compute(const std::vector<TracePoint>& points, const FigureRequest& request);

// The offsets that spot noise is given at by default, within a trace's range: the powers of
// ten from 1 Hz to 100 MHz.
std::vector<double> Decades();
}  // namespace TraceFigures

}  // namespace quorrel
