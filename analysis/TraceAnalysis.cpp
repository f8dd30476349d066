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
    // Spurs to omit are found first, for the figures of the mended trace. Spurs only to list are
    // found once the figures have shown the trace usable: a trace that gives none has no spurs.
    const bool mend = request.omitSpurs;
    if (mend) spurs = SpurFinder::Find(points, request.spurThresholdDb, shift);
    if (!spurs.empty()) {
        // The mended trace under the model: the points between each run's neighbours dropped.
        analysis.report = TraceFigures::Compute(SpurFinder::WithoutRuns(points, spurs), figures);
        analysis.report.points = points.size();
    } else {
        analysis.report = TraceFigures::Compute(points, figures);
        if (request.findSpurs && !mend && !analysis.report.error) {
            spurs = SpurFinder::FindInUsable(points, request.spurThresholdDb, shift);
        }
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
