#include "analysis/TraceAnalysis.h"

#include "analysis/CarrierNormalisation.h"

namespace quorrel {

TraceAnalysis TraceAnalysis::Of(const std::vector<TracePoint>& points,
                                const AnalysisRequest& request) {
    TraceAnalysis analysis;
    const FigureRequest& figures = request.figures;
    const bool normalised = request.normalizeToHz && figures.carrierHz;
    const double shift =
        normalised ? CarrierNormalisation::ShiftDb(*figures.carrierHz, *request.normalizeToHz) : 0;

    std::vector<Spur> spurs;
    // Find gives no spur for a trace that gives no figures, and so nothing to mend.
    const bool mend = request.omitSpurs;
    if (request.findSpurs || mend) spurs = SpurFinder::Find(points, request.spurThresholdDb, shift);
    if (mend && !spurs.empty()) {
        // The mended trace under the model: the points between each run's neighbours dropped.
        analysis.report = TraceFigures::Compute(SpurFinder::WithoutRuns(points, spurs), figures);
        analysis.report.points = points.size();
    } else {
        analysis.report = TraceFigures::Compute(points, figures);
    }
    if (normalised) {
        CarrierNormalisation::Apply(analysis.report, *figures.carrierHz, *request.normalizeToHz);
    }
    if (analysis.report.error) return analysis;

    if (request.findSpurs) analysis.spurs = spurs;
    if (request.mask) {
        analysis.mask =
            mend && !spurs.empty()
                ? request.mask->Judge(points, SpurFinder::MendedLevels(points, spurs, shift))
                : request.mask->Judge(points, shift);
    }
    return analysis;
}

}  // namespace quorrel
