#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "TraceFigures.h"
#include "TracePoint.h"

// The traces the viewer shows, each held once: its points, its path, its colour, whether it is
// shown, and its figures for the band and carrier asked. What does not change while a trace is
// open (its span, its extent on the plot, whether figures can be taken from it) is found once,
// when it is added. The chart and the panel watch the set through its signals; traces are
// named by their index, in the order they were added.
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
        // For the request last set.
        TraceReport report;
    };

    explicit TraceSet(QObject* parent = nullptr);

    int Count() const { return static_cast<int>(traces_.size()); }
    bool Empty() const { return traces_.empty(); }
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

signals:
    void traceAdded(int index);
    void traceRemoved(int index);
    void visibilityChanged(int index, bool visible);
    // The reports of every trace were computed anew.
    void figuresChanged();

private:
    void Recompute(Trace& trace) const;

    std::vector<Trace> traces_;
    std::optional<FigureRequest> request_ = FigureRequest{};  // the whole of each trace
};
