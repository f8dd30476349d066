#include "analysis/CarrierNormalisation.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorrel {

namespace {

// A band's reason with the figures in `large` and `small` (names, comma-separated) added to
// those it names as beyond a double's range: "too large for a double: ...; too small ...".
std::optional<std::string> WithBeyondRange(const std::optional<std::string>& reason,
                                           std::string large, std::string small) {
    constexpr std::string_view kLarge = "too large for a double: ";
    constexpr std::string_view kSmall = "too small for a double: ";
    const std::string named = reason.value_or("");
    std::string_view rest = named;
    std::string namedLarge;
    std::string namedSmall;
    while (!rest.empty()) {
        const std::size_t end = rest.find("; ");
        const std::string_view part = rest.substr(0, end);
        if (part.starts_with(kLarge)) namedLarge = part.substr(kLarge.size());
        if (part.starts_with(kSmall)) namedSmall = part.substr(kSmall.size());
        rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
    }
    const auto join = [](std::string a, const std::string& b) {
        return a.empty() ? b : b.empty() ? a : a + ", " + b;
    };
    large = join(namedLarge, large);
    small = join(namedSmall, small);
    std::string joined;
    if (!large.empty()) joined = std::string(kLarge) + large;
    if (!small.empty()) joined += (joined.empty() ? "" : "; ") + std::string(kSmall) + small;
    if (joined.empty()) return reason;
    return joined;
}

}  // namespace

double CarrierNormalisation::ShiftDb(double carrierHz, double toHz) {
    return 20.0 * std::log10(toHz / carrierHz);
}

void CarrierNormalisation::Apply(TraceReport& report, double carrierHz, double toHz) {
    const double shift = ShiftDb(carrierHz, toHz);
    const double ratio = toHz / carrierHz;  // of the phase: S scales by ratio^2
    for (SpotNoise& spot : report.spot) {
        if (spot.dbcHz) *spot.dbcHz += shift;
    }
    for (BandFigures& band : report.bands) {
        if (band.integratedDbc) *band.integratedDbc += shift;
        // The time jitter at toHz is the one at carrierHz: the phase grows by the ratio, and so
        // does the carrier it is taken at. A report taken without a carrier gains it.
        if (band.phaseRad && !band.jitterS) {
            const double jitter = *band.phaseRad / (2.0 * std::numbers::pi * carrierHz);
            if (jitter >= std::numeric_limits<double>::min()) band.jitterS = jitter;
        }
        if (band.phaseRad) *band.phaseRad *= ratio;
        if (band.phaseDeg) *band.phaseDeg *= ratio;
        if (band.residualFmHz) *band.residualFmHz *= ratio;
        // A figure the scaling takes beyond a double's range is not given, and named, as the
        // figures name theirs.
        std::string large;
        std::string small;
        for (auto [figure, name] :
             {std::pair{&band.phaseRad, "phase (rad)"}, std::pair{&band.phaseDeg, "phase (deg)"},
              std::pair{&band.jitterS, "jitter (s)"},
              std::pair{&band.residualFmHz, "residual FM (Hz)"}}) {
            if (!*figure || (**figure >= std::numeric_limits<double>::min() &&
                             **figure <= std::numeric_limits<double>::max())) {
                continue;
            }
            std::string& names = **figure > 1 ? large : small;
            names += (names.empty() ? "" : ", ") + std::string(name);
            figure->reset();
        }
        if (!large.empty() || !small.empty()) {
            band.error = WithBeyondRange(band.error, std::move(large), std::move(small));
        }
    }
}

}  // namespace quorrel
