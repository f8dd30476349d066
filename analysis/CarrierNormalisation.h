#pragma once

#include "analysis/TraceFigures.h"

namespace quorrel {

// Phase noise judged at another carrier than the one it was measured at: a loop measured at
// 100 MHz, judged at 2.4 GHz. Multiplying the carrier by N multiplies the phase by N, so every
// level rises by 20 log10(N) dB, and the time jitter is taken at the new carrier.
namespace CarrierNormalisation {
// The shift of every level, dB: 20 log10(toHz / carrierHz).
double ShiftDb(double carrierHz, double toHz);

// `report`, computed from the trace as measured at `carrierHz`, as its figures are when every
// level is first shifted by ShiftDb: spot levels and integrated noise rise by the shift,
// phase and residual FM scale by toHz / carrierHz, and the time jitter is taken at toHz
// (which leaves it as it was at carrierHz). A figure so scaled beyond a double's range is
// not given, and the band's error names it as the figures name theirs.
// Exact: no level is rounded to the trace's thousandths of a dB on the way.
void Apply(TraceReport& report, double carrierHz, double toHz);
}  // namespace CarrierNormalisation

}  // namespace quorrel
