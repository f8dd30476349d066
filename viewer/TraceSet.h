#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "analysis/LimitMask.h"
#include "analysis/TraceFigures.h"
#include "core/TracePoint.h"

namespace quorrel {

// The traces the viewer shows, each held once: its points, its path, its colour, whether it is
// shown, and its figures for the band and carrier asked. What does not change while a trace is
// open (its span, its extent on the plot, whether figures can be taken from it) is found once,
// when it is added. The chart and the panel watch the set through its signals; traces are
// named by their index, in the order they were added.
// Beside the traces, how they are judged and shown: a limit mask and each trace's verdict, a
// carrier they are normalised to, markers, a reference that the others are shown against, and
// smoothing for the eye. What the chart draws of a trace (`shown`) is its points with the
// normalisation's shift, less the reference in the difference view, smoothed; figures never
// see the smoothing.
class TraceSet : public QObject {
    Q_OBJECT

public:
    struct Trace {
        QString path;  // as opened (PathBytes); empty for a trace given by points alone
        QString name;  // shown in the legend and the readout
        std::vector<TracePoint> points;
        QColor color;
        bool visible = true;
        // Found when the trace is added.
        std::optional<std::string> unusable;  // why it gives no figures; none when it does
        std::vector<QPointF> plotPoints;      // (log10 offset, level dB), drawable points only
        bool increasing = true;               // plotPoints increase in offset
        std::optional<QRectF> extent;         // of plotPoints; none when there are none
        // For the request, the normalisation and the mask last set.
        TraceReport report;
        std::optional<MaskVerdict> verdict;  // none without a mask
        std::vector<QPointF> overMask;       // (log10 offset, level) of the points over it
        // What the chart draws, (log10 offset, level dB or difference dB): the plot points
        // themselves unless `derived`.
        bool derived = false;
        std::vector<QPointF> derivedPoints;
        std::optional<QRectF> derivedExtent;
        const std::vector<QPointF>& Shown() const { return derived ? derivedPoints : plotPoints; }
        const std::optional<QRectF>& ShownExtent() const {
            return derived ? derivedExtent : extent;
        }
    };

    // A marker on a trace at an offset; its level is read from what is drawn.
    struct Marker {
        int trace = 0;
        double offsetHz = 0;
    };
    static constexpr int kMaxMarkers = 8;
    // Smoothing apertures offered, as shares of a decade; 0 is none.
    static constexpr double kApertures[] = {0.0, 0.01, 0.02, 0.05};

    explicit TraceSet(QObject* parent = nullptr);

    int Count() const { return static_cast<int>(traces_.size()); }
    bool Empty() const { return traces_.empty(); }
    // The name an export suggests: the first trace's, with `suffix` ("run1.png"); empty with
    // no trace.
    QString SuggestedName(const QString& suffix) const;
    const Trace& At(int index) const { return traces_.at(static_cast<std::size_t>(index)); }
    const std::vector<Trace>& Traces() const { return traces_; }

    // Adds a trace, its figures computed for the present request; returns its index.
    int Add(const QString& path, const QString& name, std::vector<TracePoint> points,
            const QColor& color);
    void Remove(int index);
    void SetVisible(int index, bool visible);
    // A colour of the palette that no trace has yet.
    QColor NextColor() const;

    // The level of a trace at `offsetHz` by the figures' model; none outside its range, for an
    // unusable trace, or a bad index.
    std::optional<double> LevelAt(int index, double offsetHz) const;

    // What the figures are taken for; none while the fields hold no valid request (the reports
    // then hold only what needs none). `spotsHz` of the request are replaced by the decades
    // within each trace.
    void SetRequest(const std::optional<FigureRequest>& request);
    const std::optional<FigureRequest>& Request() const { return request_; }

    // The carrier the levels are normalised to, Hz; none for none. It takes effect while the
    // request has a carrier.
    void SetNormaliseTo(std::optional<double> toHz);
    std::optional<double> NormaliseTo() const { return normaliseTo_; }
    // The shift of every level, dB, when a normalisation is in effect.
    std::optional<double> ShiftDb() const;

    // The limit mask and the file it came from; none takes it away.
    void SetMask(std::optional<LimitMask> mask, const QString& path = QString());
    // The mask of the file at `path`; false, with the reason, when it is none.
    bool LoadMask(const QString& path, QString* error);
    const std::optional<LimitMask>& Mask() const { return mask_; }
    const QString& MaskPath() const { return maskPath_; }
    // "mask: pass" or "mask: FAIL (worst -2.31 dB at 12.5 kHz, 14 points over)".
    static QString VerdictText(const MaskVerdict& verdict);

    // The reference trace (-1: none) and whether the others are shown less it.
    void SetReference(int index);
    int Reference() const { return reference_; }
    void SetDifference(bool on);
    bool Difference() const { return difference_ && reference_ >= 0; }

    // The smoothing aperture, a share of a decade (0: off).
    void SetSmoothing(double aperture);
    double Smoothing() const { return smoothing_; }

    // The level the chart shows for a trace at `offsetHz` (normalised, less the reference,
    // smoothed, as drawn); none where it shows none.
    std::optional<double> ShownLevelAt(int index, double offsetHz) const;

    // Markers, in order; marker 1 is the reference of the deltas. Adding a ninth does nothing
    // and returns false.
    bool AddMarker(int trace, double offsetHz);
    void MoveMarker(int marker, int trace, double offsetHz);
    void RemoveMarker(int marker);
    void ClearMarkers();
    const std::vector<Marker>& Markers() const { return markers_; }
    // The level of a marker as shown; none off its trace.
    std::optional<double> MarkerLevel(int marker) const;
    // The marker's line in the panel and on the plot: "1: 10 kHz, -102.3 dBc/Hz" or, for a
    // delta, "2: \u0394 +9 kHz, \u0394 -12.5 dB".
    QString MarkerText(int marker) const;
    // The highest point shown of the visible traces with offsets between `fromHz` and `toHz`;
    // with `below`, the highest peak (a point above its neighbours) that lies lower than it.
    std::optional<Marker> Peak(double fromHz, double toHz,
                               std::optional<double> below = std::nullopt) const;

    // The unit of the levels shown: "dBc/Hz", or "dB" in the difference view.
    QString LevelUnit() const;
signals:
    void traceAdded(int index);
    void traceRemoved(int index);
    void visibilityChanged(int index, bool visible);
    // The reports of every trace were computed anew.
    void figuresChanged();
    // What the chart draws of the traces changed (normalisation, reference, smoothing).
    void shownChanged();
    void maskChanged();
    void markersChanged();

private:
    void Recompute(Trace& trace) const;
    void Judge(Trace& trace) const;
    void Derive(Trace& trace) const;
    // Everything that depends on the normalisation or the reference, for every trace.
    void Rederive();

    std::vector<Trace> traces_;
    std::optional<double> normaliseTo_;
    std::optional<LimitMask> mask_;
    QString maskPath_;
    int reference_ = -1;
    bool difference_ = false;
    double smoothing_ = 0;
    std::vector<Marker> markers_;
    std::optional<FigureRequest> request_ = FigureRequest{};  // the whole of each trace
};

}  // namespace quorrel
