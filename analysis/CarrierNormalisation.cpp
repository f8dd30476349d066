#include "CarrierNormalisation.h"

#include <cmath>
#include <numbers>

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
        if (band.phaseRad) {
            *band.phaseRad *= ratio;
            band.jitterS = *band.phaseRad / (2.0 * std::numbers::pi * toHz);
        }
        if (band.phaseDeg) *band.phaseDeg *= ratio;
        if (band.residualFmHz) *band.residualFmHz *= ratio;
    }
}
