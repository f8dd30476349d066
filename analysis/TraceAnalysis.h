#pragma once

#include <optional>
#include <vector>

#include "analysis/LimitMask.h"
#include "analysis/SpurFinder.h"
#include "analysis/TraceFigures.h"

namespace quorrel {

// What quorrel-figures is asked of each trace beyond its figures.
struct AnalysisRequest {
    FigureRequest figures;
    bool findSpurs = false;  // list the spurs
    bool omitSpurs = false;  // take every figure, the mask's verdict too, from the trace mended
    double spurThresholdDb = SpurFinder::kDefaultThresholdDb;
    const LimitMask* mask = nullptr;      // judge the trace against it
    std::optional<double> normalizeToHz;  // with figures.carrierHz: the carrier judged at
};

// Everything quorrel-figures tells of one trace: its figures, its spurs and its mask's verdict,
// at the carrier it is normalised to.
//
// Every level is first shifted by 20 log10(normalizeToHz / carrier). The spurs are those of the
// whole trace, whatever the bands. With omitSpurs each spur's run is replaced by the log-log line
// between its neighbours, exactly, and the figures and the verdict are taken from the trace so
// mended; the trace keeps its points and range.
struct TraceAnalysis {
    TraceReport report;
    std::optional<std::vector<Spur>> spurs;  // when asked for, of a trace that gives figures
    std::optional<MaskVerdict> mask;         // when asked for, of a trace that gives figures

    static TraceAnalysis Of(const std::vector<TracePoint>& points, const AnalysisRequest& request);
};

}  // namespace quorrel
