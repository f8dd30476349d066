/*
 * Holds the viewer's open traces and what is derived from each for display, and tells watchers
 * through signals when any of it changes. Add runs three steps on a new trace in a fixed order:
 * Recompute takes its figures for the present request and normalisation, Judge sets its verdict
 * against the mask, and Derive builds what the chart draws. Each setter for request,
 * normalisation, mask, reference, difference or smoothing reruns only the steps its change
 * reaches; Rederive reruns Judge and Derive for every trace. Markers name traces by index and read
 * their levels from the drawn points.
 */
#include "viewer/TraceSet.h"

#include <QFileInfo>
#include <QRgb>
#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/CarrierNormalisation.h"
#include "viewer/FrequencyText.h"
#include "viewer/PathBytes.h"
#include "viewer/VectorState.h"

namespace quorrel {

namespace {

// Colours that stay apart on white and in print.
constexpr std::array<QRgb, 10> kPalette{0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd,
                                        0x8c564b, 0xe377c2, 0x17becf, 0x7f7f7f, 0xbcbd22};

}  // namespace

TraceSet::TraceSet(QObject* parent) : QObject(parent) {}

// Builds the trace's fixed data once, then its figures, verdict and drawn points, and appends it;
// the index returned is its position until an earlier trace is removed.
int TraceSet::Add(const QString& path, const QString& name, std::vector<TracePoint> points,
                  const QColor& color) {
    // Cleared before the log10 loop below and the figure work after it, so those run at full
    // speed.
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
        // Levels are held in thousandths of a dB: -102300 becomes -102.3 dB, and an offset of 10
        // kHz becomes x = 4.
        const QPointF q(std::log10(static_cast<double>(p.xHz)), p.yMilliDbHz / 1000.0);
        // An offset equal to the one before also clears increasing; smoothing and ShownLevelAt
        // then give up on the trace.
        if (!trace.plotPoints.empty() && !(q.x() > trace.plotPoints.back().x())) {
            trace.increasing = false;
        }
        trace.plotPoints.push_back(q);
    }
    if (!trace.plotPoints.empty()) {
        // Offsets and levels are bounded separately, so the rectangle's corners need not be points
        // of the trace.
        const auto [left, right] =
            std::minmax_element(trace.plotPoints.begin(), trace.plotPoints.end(),
                                [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        const auto [low, high] =
            std::minmax_element(trace.plotPoints.begin(), trace.plotPoints.end(),
                                [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        trace.extent = QRectF(QPointF(left->x(), low->y()), QPointF(right->x(), high->y()));
    }
    // Derive relies on plotPoints and increasing set above; Judge and Derive both use the present
    // shift.
    Recompute(trace);
    Judge(trace);
    Derive(trace);
    traces_.push_back(std::move(trace));
    const int index = Count() - 1;
    // Emitted only once the trace is in the vector, so a handler can read it with At(index).
    emit traceAdded(index);
    return index;
}

// Removes a trace and keeps markers and the reference pointing at the same traces as before.
void TraceSet::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    traces_.erase(traces_.begin() + index);
    // Markers on the trace go; those on later traces follow their trace.
    const std::size_t markers = markers_.size();
    // Example: removing trace 1 of three deletes its markers and turns a marker on trace 2 into
    // one on trace 1.
    std::erase_if(markers_, [index](const Marker& m) { return m.trace == index; });
    for (Marker& marker : markers_) {
        if (marker.trace > index) --marker.trace;
    }
    // A reference after the removed trace moves down with it; a removed reference becomes none,
    // and only then must the drawn points of the others be rebuilt.
    const bool wasReference = reference_ == index;
    if (reference_ > index) --reference_;
    if (wasReference) reference_ = -1;
    emit traceRemoved(index);
    if (wasReference) Rederive();
    // Comparing against the size taken before erase_if tells whether any marker went with the
    // trace.
    if (wasReference || markers != markers_.size()) emit markersChanged();
}

void TraceSet::SetVisible(int index, bool visible) {
    if (index < 0 || index >= Count()) return;
    Trace& trace = traces_[static_cast<std::size_t>(index)];
    if (trace.visible == visible) return;
    trace.visible = visible;
    emit visibilityChanged(index, visible);
}

// Returns the first palette colour no trace uses; when all ten are taken it cycles by the trace
// count, so with eleven traces open the next is the second colour.
QColor TraceSet::NextColor() const {
    for (QRgb rgb : kPalette) {
        const QColor color(rgb);
        const bool used = std::any_of(traces_.begin(), traces_.end(),
                                      [&](const Trace& trace) { return trace.color == color; });
        if (!used) return color;
    }
    return QColor(kPalette[traces_.size() % kPalette.size()]);
}

// Reads the unshifted, unsmoothed level through the figures' model; an unusable trace gives none
// before the model is asked.
std::optional<double> TraceSet::LevelAt(int index, double offsetHz) const {
    if (index < 0 || index >= Count()) return std::nullopt;
    const Trace& trace = traces_[static_cast<std::size_t>(index)];
    if (trace.unusable) return std::nullopt;
    return TraceFigures::LevelAtUsable(trace.points, offsetHz);
}

// The shift is taken before and after the change because only a change in it alters verdicts and
// drawn points; otherwise Judge and Derive are left as they were.
void TraceSet::SetRequest(const std::optional<FigureRequest>& request) {
    const std::optional<double> shift = ShiftDb();
    request_ = request;
    VectorState::ClearUpper();
    for (Trace& trace : traces_) Recompute(trace);
    emit figuresChanged();
    // A carrier given or taken away starts or ends the normalisation.
    if (ShiftDb() != shift) Rederive();
}

// Uses the request, or an empty one when there is none, with its spot offsets emptied; the carrier
// normalisation is applied only when both a target and a carrier exist.
void TraceSet::Recompute(Trace& trace) const {
    // Spot noise at the decades within the trace needs no request; the bands do.
    FigureRequest request = request_.value_or(FigureRequest{});
    request.spotsHz.clear();
    trace.report = TraceFigures::Compute(trace.points, request);
    // Without a request, bands taken from the empty request are dropped, leaving only the figures
    // that need none.
    if (!request_) trace.report.bands.clear();
    if (normaliseTo_ && request.carrierHz) {
        CarrierNormalisation::Apply(trace.report, *request.carrierHz, *normaliseTo_);
    }
}

// None unless a target carrier and a request with a carrier are both set.
std::optional<double> TraceSet::ShiftDb() const {
    if (!normaliseTo_ || !request_ || !request_->carrierHz) return std::nullopt;
    return CarrierNormalisation::ShiftDb(*request_->carrierHz, *normaliseTo_);
}

void TraceSet::SetNormaliseTo(std::optional<double> toHz) {
    if (toHz == normaliseTo_) return;
    const std::optional<double> shift = ShiftDb();
    normaliseTo_ = toHz;
    VectorState::ClearUpper();
    for (Trace& trace : traces_) Recompute(trace);
    emit figuresChanged();
    // A new target while the request has no carrier leaves the shift at none, so nothing drawn
    // changes.
    if (ShiftDb() != shift) Rederive();
}

QString TraceSet::SuggestedName(const QString& suffix) const {
    if (Empty()) return QString();
    // Uses the first trace's file name without its last suffix: a path ending in run1.lpt with
    // suffix .png gives run1.png.
    return QFileInfo(At(0).path).completeBaseName() + suffix;
}

// On failure the present mask stays; error may be null when the caller wants no reason.
bool TraceSet::LoadMask(const QString& path, QString* error) {
    std::string reason;
    std::optional<LimitMask> mask = LimitMask::Load(PathBytes::Bytes(path), reason);
    if (!mask) {
        if (error != nullptr) *error = QString::fromStdString(reason);
        return false;
    }
    SetMask(std::move(mask), path);
    return true;
}

// Only Judge reruns here: reports and drawn points do not depend on the mask.
void TraceSet::SetMask(std::optional<LimitMask> mask, const QString& path) {
    mask_ = std::move(mask);
    // A path given with no mask is dropped.
    maskPath_ = mask_ ? path : QString();
    VectorState::ClearUpper();
    for (Trace& trace : traces_) Judge(trace);
    emit maskChanged();
}

// Clears the old verdict first so that a removed mask leaves nothing behind, then judges the
// points shifted like the drawn ones.
void TraceSet::Judge(Trace& trace) const {
    trace.verdict.reset();
    trace.overMask.clear();
    if (!mask_) return;
    const double shift = ShiftDb().value_or(0.0);
    trace.verdict = mask_->Judge(trace.points, shift);
    for (const TracePoint& p : trace.points) {
        const std::optional<double> limit = mask_->LimitAt(p.xHz);
        const double level = p.yMilliDbHz / 1000.0 + shift;
        // A point counts only where the mask has a limit at its offset; with a limit of -100, a
        // level of -98.5 is over and kept as (log10 offset, -98.5).
        if (limit && level > *limit && p.xHz > 0) {
            trace.overMask.emplace_back(std::log10(static_cast<double>(p.xHz)), level);
        }
    }
}

// A failing verdict with no worst margin or offset prints them as 0; one point over reads "1 point
// over", more read "points".
QString TraceSet::VerdictText(const MaskVerdict& verdict) {
    if (verdict.pass) return QStringLiteral("mask: pass");
    QString margin = QString::number(verdict.worstMarginDb.value_or(0.0), 'f', 2);
    // The leading hyphen becomes a true minus sign (U+2212).
    if (margin.startsWith(QLatin1Char('-'))) margin.replace(0, 1, QChar(0x2212));
    return QStringLiteral("mask: FAIL (worst %1 dB at %2, %3 point%4 over)")
        .arg(margin, FrequencyText::WithPrefix(verdict.worstOffsetHz.value_or(0.0), "Hz"))
        .arg(verdict.pointsOver)
        .arg(verdict.pointsOver == 1 ? "" : "s");
}

void TraceSet::SetReference(int index) {
    // Any index outside the traces, including below -1, becomes -1, so a stale index clears the
    // reference.
    if (index < -1 || index >= Count()) index = -1;
    if (index == reference_) return;
    reference_ = index;
    Rederive();
}

void TraceSet::SetDifference(bool on) {
    if (on == difference_) return;
    difference_ = on;
    Rederive();
}

void TraceSet::SetSmoothing(double aperture) {
    // Negative and NaN apertures are ignored, since NaN fails the >= test.
    if (!(aperture >= 0) || aperture == smoothing_) return;
    smoothing_ = aperture;
    Rederive();
}

// The reports are left alone: they do not depend on reference or smoothing, and SetRequest and
// SetNormaliseTo recompute them before calling here. markersChanged is emitted because marker
// levels are read from the drawn points.
void TraceSet::Rederive() {
    VectorState::ClearUpper();
    for (Trace& trace : traces_) {
        Judge(trace);
        Derive(trace);
    }
    emit shownChanged();
    emit maskChanged();
    emit markersChanged();
}

// Builds derivedPoints from the raw points, applying the shift, then the reference, then
// smoothing, so the mean is taken of the differences.
void TraceSet::Derive(Trace& trace) const {
    const double shift = ShiftDb().value_or(0.0);
    // The reference is used only in the difference view and only when its points can give levels.
    const Trace* reference = Difference() && reference_ < Count()
                                 ? &traces_[static_cast<std::size_t>(reference_)]
                                 : nullptr;
    if (reference != nullptr && reference->unusable) reference = nullptr;
    std::vector<QPointF>& shown = trace.derivedPoints;
    shown.clear();
    trace.derivedExtent.reset();
    // With no shift, reference or smoothing, the chart draws plotPoints directly and the derived
    // buffer is released.
    trace.derived = shift != 0 || reference != nullptr || smoothing_ > 0;
    if (!trace.derived) {
        shown.shrink_to_fit();
        return;
    }
    shown.reserve(trace.plotPoints.size());
    for (const TracePoint& p : trace.points) {
        if (!(std::isfinite(p.xHz) && p.xHz > 0)) continue;
        double level = p.yMilliDbHz / 1000.0 + shift;
        if (reference != nullptr) {
            // The reference's level at this offset, shifted alike.
            const std::optional<double> there =
                TraceFigures::LevelAtUsable(reference->points, p.xHz);
            // Offsets the reference does not cover are left out instead of drawn against a missing
            // level.
            if (!there) continue;
            // Both levels carry the same shift, so it cancels: with 6 dB, a point at -100 against
            // a reference at -105 gives (-94) - (-99) = +5 dB.
            level -= *there + shift;
        }
        shown.emplace_back(std::log10(static_cast<double>(p.xHz)), level);
    }
    // Smoothing needs offsets in rising order; an unordered trace is drawn shifted and differenced
    // but unsmoothed.
    if (smoothing_ > 0 && trace.increasing && !shown.empty()) {
        // The mean of the levels within half the aperture on either side of each point.
        const double half = smoothing_ / 2;
        std::vector<QPointF> smooth(shown.size());
        // Two indices bound a window that only moves right, so each point enters and leaves the
        // running sum once.
        std::size_t from = 0, to = 0;
        double sum = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const double x = shown[i].x();
            while (to < shown.size() && shown[to].x() <= x + half) {
                sum += shown[to++].y();
            }
            while (shown[from].x() < x - half) sum -= shown[from++].y();
            // The window always holds point i itself, so the count is at least one. Example:
            // aperture 0.02 gives half 0.01, and the point at x = 3 averages every point from 2.99
            // to 3.01.
            smooth[i] = QPointF(x, sum / static_cast<double>(to - from));
        }
        shown = std::move(smooth);
    }
    trace.derivedExtent.reset();
    if (!shown.empty()) {
        const auto [left, right] =
            std::minmax_element(shown.begin(), shown.end(),
                                [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        const auto [low, high] =
            std::minmax_element(shown.begin(), shown.end(),
                                [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        trace.derivedExtent = QRectF(QPointF(left->x(), low->y()), QPointF(right->x(), high->y()));
    }
}

// Without the difference view or smoothing the level comes from the figures' model plus the shift;
// otherwise it is read off the drawn points.
std::optional<double> TraceSet::ShownLevelAt(int index, double offsetHz) const {
    if (index < 0 || index >= Count() || !(offsetHz > 0)) return std::nullopt;
    const Trace& trace = traces_[static_cast<std::size_t>(index)];
    if (!Difference() && smoothing_ == 0) {
        const std::optional<double> level = LevelAt(index, offsetHz);
        if (!level) return std::nullopt;
        return *level + ShiftDb().value_or(0.0);
    }
    // Between the points drawn, the straight line the chart draws.
    const std::vector<QPointF>& shown = trace.Shown();
    // Interpolation needs offsets in rising order; an unordered trace or one with nothing drawn
    // gives none.
    if (trace.unusable || !trace.increasing || shown.empty()) return std::nullopt;
    const double x = std::log10(offsetHz);
    // Offsets beyond the first or last drawn point give none rather than an extrapolation.
    if (x < shown.front().x() || x > shown.back().x()) return std::nullopt;
    const auto above = std::lower_bound(shown.begin(), shown.end(), x,
                                        [](const QPointF& p, double v) { return p.x() < v; });
    // lower_bound cannot reach the end because x is at most the last x. Example: between (3, -100)
    // and (4, -120), x = 3.5 gives -110.
    if (above->x() == x || above == shown.begin()) return above->y();
    const QPointF& a = *(above - 1);
    return a.y() + (above->y() - a.y()) * (x - a.x()) / (above->x() - a.x());
}

// Returns false when eight markers already exist or the trace index is bad.
bool TraceSet::AddMarker(int trace, double offsetHz) {
    if (static_cast<int>(markers_.size()) >= kMaxMarkers || trace < 0 || trace >= Count()) {
        return false;
    }
    markers_.push_back({trace, offsetHz});
    emit markersChanged();
    return true;
}

void TraceSet::MoveMarker(int marker, int trace, double offsetHz) {
    if (marker < 0 || marker >= static_cast<int>(markers_.size()) || trace < 0 ||
        trace >= Count()) {
        return;
    }
    markers_[static_cast<std::size_t>(marker)] = {trace, offsetHz};
    emit markersChanged();
}

void TraceSet::RemoveMarker(int marker) {
    if (marker < 0 || marker >= static_cast<int>(markers_.size())) return;
    markers_.erase(markers_.begin() + marker);
    emit markersChanged();
}

void TraceSet::ClearMarkers() {
    if (markers_.empty()) return;
    markers_.clear();
    emit markersChanged();
}

// Follows normalisation, difference view and smoothing, since it reads what is drawn.
std::optional<double> TraceSet::MarkerLevel(int marker) const {
    if (marker < 0 || marker >= static_cast<int>(markers_.size())) return std::nullopt;
    const Marker& m = markers_[static_cast<std::size_t>(marker)];
    return ShownLevelAt(m.trace, m.offsetHz);
}

QString TraceSet::LevelUnit() const {
    return Difference() ? QStringLiteral("dB") : QStringLiteral("dBc/Hz");
}

// Marker 0 shows its offset and level; each later one shows both as differences from marker 0, or
// a dash when either level is missing. Example: marker 0 at 1 kHz and -100, marker 1 at 10 kHz and
// -112.5, give +9000 Hz and -12.5 dB.
QString TraceSet::MarkerText(int marker) const {
    if (marker < 0 || marker >= static_cast<int>(markers_.size())) return QString();
    const Marker& m = markers_[static_cast<std::size_t>(marker)];
    const std::optional<double> level = MarkerLevel(marker);
    const QString number = QString::number(marker + 1) + QStringLiteral(": ");
    // Adds a plus sign to zero and positive values; negative ones are left to the formatted text.
    const auto signedText = [](double v, const QString& text) {
        return (v >= 0 ? QStringLiteral("+") : QString()) + text;
    };
    if (marker > 0) {
        const std::optional<double> first = MarkerLevel(0);
        // The offset difference is linear in Hz, not in decades.
        const double dHz = m.offsetHz - markers_.front().offsetHz;
        QString text = number + QStringLiteral("\u0394 ") +
                       signedText(dHz, FrequencyText::WithPrefix(dHz, QStringLiteral("Hz")));
        text += QStringLiteral(", \u0394 ");
        text += level && first
                    ? signedText(*level - *first, FrequencyText::Significant(*level - *first)) +
                          QStringLiteral(" dB")
                    : QStringLiteral("\u2014");
        return text;
    }
    return number + FrequencyText::WithPrefix(m.offsetHz, QStringLiteral("Hz")) +
           QStringLiteral(", ") +
           (level ? FrequencyText::Significant(*level) + QLatin1Char(' ') + LevelUnit()
                  : QStringLiteral("\u2014"));
}

// Scans the drawn points of visible traces, skipping the reference in the difference view, and
// keeps the highest in range; ties keep the earlier point. With below, only local maxima lower
// than it count, which lets a caller step down to the next lower peak.
std::optional<TraceSet::Marker> TraceSet::Peak(double fromHz, double toHz,
                                               std::optional<double> below) const {
    // Both ends go through log10, so the range must be positive and rising.
    if (!(fromHz > 0 && toHz > fromHz)) return std::nullopt;
    const double from = std::log10(fromHz), to = std::log10(toHz);
    std::optional<Marker> best;
    double bestLevel = -HUGE_VAL;
    for (int t = 0; t < Count(); ++t) {
        const Trace& trace = traces_[static_cast<std::size_t>(t)];
        if (!trace.visible || (Difference() && t == reference_)) continue;
        const std::vector<QPointF>& shown = trace.Shown();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QPointF& p = shown[i];
            if (p.x() < from || p.x() > to || !(p.y() > bestLevel)) continue;
            if (below) {
                // A peak: above the point before it and not below the one after.
                const bool peak = (i == 0 || p.y() > shown[i - 1].y()) &&
                                  (i + 1 == shown.size() || p.y() >= shown[i + 1].y());
                if (!peak || !(p.y() < *below)) continue;
            }
            bestLevel = p.y();
            // The offset is turned back from log10 into Hz.
            best = Marker{t, std::pow(10.0, p.x())};
        }
    }
    return best;
}

}  // namespace quorrel
