#include "TraceSet.h"

#include <QRgb>
#include <algorithm>
#include <array>
#include <cmath>

#include "VectorState.h"

namespace {

// Colours that stay apart on white and in print.
constexpr std::array<QRgb, 10> kPalette{0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd,
                                        0x8c564b, 0xe377c2, 0x17becf, 0x7f7f7f, 0xbcbd22};

}  // namespace

TraceSet::TraceSet(QObject* parent) : QObject(parent) {}

int TraceSet::Add(const QString& path, const QString& name, std::vector<TracePoint> points,
                  const QColor& color) {
    VectorState::ClearUpper();
    Trace trace;
    trace.path = path;
    trace.name = name;
    trace.points = std::move(points);
    trace.color = color;
    trace.unusable = TraceFigures::Unusable(trace.points);
    // Points whose offset is not a positive finite number cannot be placed on a log axis.
    trace.plotPoints.reserve(trace.points.size());
    for (const TracePoint& p : trace.points) {
        if (!(std::isfinite(p.xHz) && p.xHz > 0)) continue;
        const QPointF q(std::log10(static_cast<double>(p.xHz)), p.yMilliDbHz / 1000.0);
        if (!trace.plotPoints.empty() && !(q.x() > trace.plotPoints.back().x())) {
            trace.increasing = false;
        }
        trace.plotPoints.push_back(q);
    }
    if (!trace.plotPoints.empty()) {
        const auto [left, right] =
            std::minmax_element(trace.plotPoints.begin(), trace.plotPoints.end(),
                                [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        const auto [low, high] =
            std::minmax_element(trace.plotPoints.begin(), trace.plotPoints.end(),
                                [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        trace.extent = QRectF(QPointF(left->x(), low->y()), QPointF(right->x(), high->y()));
    }
    Recompute(trace);
    traces_.push_back(std::move(trace));
    const int index = Count() - 1;
    emit traceAdded(index);
    return index;
}

void TraceSet::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    traces_.erase(traces_.begin() + index);
    emit traceRemoved(index);
}

void TraceSet::SetVisible(int index, bool visible) {
    if (index < 0 || index >= Count()) return;
    Trace& trace = traces_[static_cast<std::size_t>(index)];
    if (trace.visible == visible) return;
    trace.visible = visible;
    emit visibilityChanged(index, visible);
}

QColor TraceSet::NextColor() const {
    for (QRgb rgb : kPalette) {
        const QColor color(rgb);
        const bool used = std::any_of(traces_.begin(), traces_.end(),
                                      [&](const Trace& trace) { return trace.color == color; });
        if (!used) return color;
    }
    return QColor(kPalette[traces_.size() % kPalette.size()]);
}

std::optional<double> TraceSet::LevelAt(int index, double offsetHz) const {
    if (index < 0 || index >= Count()) return std::nullopt;
    const Trace& trace = traces_[static_cast<std::size_t>(index)];
    if (trace.unusable) return std::nullopt;
    return TraceFigures::LevelAtUsable(trace.points, offsetHz);
}

void TraceSet::SetRequest(const std::optional<FigureRequest>& request) {
    request_ = request;
    VectorState::ClearUpper();
    for (Trace& trace : traces_) Recompute(trace);
    emit figuresChanged();
}

void TraceSet::Recompute(Trace& trace) const {
    // Spot noise at the decades within the trace needs no request; the bands do.
    FigureRequest request = request_.value_or(FigureRequest{});
    request.spotsHz.clear();
    trace.report = TraceFigures::Compute(trace.points, request);
    if (!request_) trace.report.bands.clear();
}
