#pragma once

#include <QChartView>
#include <QColor>
#include <QPointer>
#include <optional>
#include <utility>
#include <vector>

#include "core/TracePoint.h"
#include "viewer/ColumnReduction.h"
#include "viewer/PlotExport.h"
#include "viewer/TraceSet.h"

class QCategoryAxis;
class QGraphicsEllipseItem;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsTextItem;
class QLineSeries;
class QRubberBand;
class QScatterSeries;
class QXYSeries;
class QValueAxis;

namespace quorrel {

// The standard phase-noise plot: offset on a log10 axis (a line at every decade, lighter ones
// between, labels in engineering form), level in dBc/Hz on a linear axis, one coloured series
// per trace. Series hold the curve reduced to the plot's pixel columns and clipped to the plot
// (ColumnReduction), anew whenever the ranges or the plot's size change.
// A crosshair follows the mouse and reads each trace's level at its offset; a drag zooms to the
// rectangle, the wheel zooms the offset axis about the cursor, a middle-button or Shift drag
// pans, the arrow keys pan and + and - zoom, and a double-click shows everything.
class TraceChartView : public QChartView {
    Q_OBJECT

public:
    // The view draws the traces of `traces`, or of a set of its own when none is given.
    explicit TraceChartView(QWidget* parent = nullptr, TraceSet* traces = nullptr);
    ~TraceChartView() override;

    TraceSet* Traces() const { return traces_; }
    // Adds a curve drawn in `color` to the set; returns its index. Points whose offset is not a
    // positive finite number cannot be placed on a log axis and are left out of the drawing.
    int AddTrace(const QString& name, const std::vector<TracePoint>& points, const QColor& color);
    void RemoveTrace(int index);
    int TraceCount() const { return static_cast<int>(curves_.size()); }
    QLineSeries* Series(int index) const;
    void SetTraceVisible(int index, bool visible);
    bool TraceVisible(int index) const;

    // The visible ranges: offsets in Hz, levels in dBc/Hz.
    std::pair<double, double> OffsetRange() const;
    std::pair<double, double> LevelRange() const;
    void SetOffsetRange(double fromHz, double toHz);
    void SetLevelRange(double fromDb, double toDb);
    void SetRanges(double fromHz, double toHz, double fromDb, double toDb);
    // Every shown trace in full: the offset axis spans their offsets, the level axis their
    // levels widened to whole steps of its grid.
    void ResetZoom();
    // Zooms the offset axis by `factor` (above 1: in) keeping `aboutHz` where it is.
    void ZoomOffset(double aboutHz, double factor);

    // The band over which the figures are taken, shaded on the plot; none shades nothing.
    void SetBand(std::optional<std::pair<double, double>> bandHz);
    // Bands shaded on the plot, each in its colour with its edges marked: the bands that traces
    // of different spans took their figures over. An empty list shades nothing.
    struct ShadedBand {
        double fromHz = 0, toHz = 0;
        QColor color;
        bool operator==(const ShadedBand&) const = default;
    };
    void SetBands(const std::vector<ShadedBand>& bands);
    const std::vector<ShadedBand>& Bands() const { return bands_; }
    // Where the crosshair's readout box stands, in viewport pixels; empty while it is hidden.
    QRect ReadoutRect() const;
    // A note of figures in the plot's upper right corner, where a phase-noise curve seldom goes
    // (rich text); empty shows none.
    void SetNote(const QString& html);
    QString Note() const { return note_; }

    // The crosshair at a point of the viewport; hidden when the point lies outside the plot.
    void MoveCrosshair(const QPoint& viewportPos);
    void HideCrosshair();
    bool CrosshairShown() const;
    // Writes the plot as shown, without the crosshair, to `path` (PlotExport).
    bool Export(const QString& path, const PlotExport::Options& options, QString* error);
    // Where the crosshair reads: the offset, Hz, and each trace's level there by the figures'
    // model (none outside a trace's range, for a hidden trace, or an unusable one).
    struct Readout {
        double offsetHz = 0;
        std::vector<std::optional<double>> levels;
    };
    std::optional<Readout> CrosshairReadout() const { return readout_; }
    // The viewport point at which the plot shows `offsetHz`, `levelDb`.
    QPoint ViewportPoint(double offsetHz, double levelDb) const;

    // The labels of the offset axis and where they stand (log10 of the offset), in order.
    std::vector<std::pair<QString, double>> OffsetLabels() const;

    // The set's mask as drawn (log10 offset, limit), the points over it, and the legend's note
    // of how the traces are shown (normalised, smoothed); for tests.
    QLineSeries* MaskSeries() const { return maskSeries_; }
    QScatterSeries* OverMaskSeries() const { return overSeries_; }
    QString LegendNote() const;
    // The markers drawn, each where it stands in viewport pixels.
    std::vector<QPoint> MarkerPoints() const;
    // A click at a viewport point near a shown trace puts a marker there (a new one, or the
    // last moved once there are eight); true when it did.
    bool PlaceMarkerAt(const QPoint& viewportPos);

signals:
    // The crosshair's readout as one line of text, empty when it is hidden.
    void readoutChanged(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the view keeps of a trace of the set: how it draws it.
    struct Curve {
        QLineSeries* series = nullptr;
        QGraphicsEllipseItem* marker = nullptr;
    };

    void TraceAdded(int index);
    void TraceRemoved(int index);
    void VisibilityChanged(int index, bool visible);
    const TraceSet::Trace& Data(std::size_t index) const {
        return traces_->At(static_cast<int>(index));
    }
    // The points curve `index` draws: (log10 offset, level), in offset order when `increasing`.
    const std::vector<QPointF>& Drawn(std::size_t index) const;
    bool DrawnIncreasing(std::size_t index) const;
    const std::optional<QRectF>& DrawnExtent(std::size_t index) const;
    // The level the crosshair reads on curve `index` at `offsetHz`, as drawn.
    std::optional<double> ReadLevel(std::size_t index, double offsetHz) const;

    // The offsets (log10 Hz, x) and levels (y) of the traces shown; none when none is.
    std::optional<QRectF> ShownExtent() const;
    // Moves the view by a distance in pixels: the plot follows a pointer dragged so far.
    void PanBy(double dx, double dy);
    void UpdateOffsetAxes();
    void UpdateLevelAxis();
    // Reduces the curves for the present offset range and plot width; `only` limits it to one.
    void UpdateSeries(Curve* only = nullptr);
    // Lets the scene keep its still items (axes, grid, series, legend) as pixmaps, so that a
    // crosshair move repaints only what moves.
    void CacheStillItems();
    // The same after series changed their points outside UpdateSeries.
    void RecacheStillItems();
    void UpdateBand();
    void UpdateMask();
    // Puts `series` on the chart, or takes it off.
    void Attach(QXYSeries* series, bool on);
    void PlaceMarkers();
    void UpdateLegendNote();
    void PlaceNote();
    void PlaceCrosshair();
    QString ReadoutText() const;
    // Where the readout box of `size` stands for the crosshair at `at` (chart coordinates).
    QPointF ReadoutCorner(const QPointF& at, const QSizeF& size) const;
    QPointF ScenePoint(double logHz, double levelDb) const;
    // The (log10 offset, level) at `chartPos`, a point in the chart's coordinates.
    QPointF PlotValue(const QPointF& chartPos) const;

    TraceSet* traces_;
    std::vector<Curve> curves_;  // one for each trace of the set, in its order
    // The plot's ranges and place in device pixels, now.
    ColumnReduction::Frame CurrentFrame() const;
    // What the series were last reduced for; none after a change that needs them reduced anew.
    std::optional<ColumnReduction::Frame> reducedFor_;
    bool holdSeries_ = false;         // while both ranges change together
    QCategoryAxis* offsetAxis_;       // labels and a line at each label
    QCategoryAxis* offsetMinorAxis_;  // the lighter lines between
    // The labelled and the lighter lines the offset axes show, log10 Hz.
    std::pair<std::vector<double>, std::vector<double>> shownTicks_;
    QValueAxis* levelAxis_;
    double logFrom_ = 1, logTo_ = 7;  // the offset axis's range, log10 Hz
    std::vector<ShadedBand> bands_;
    std::vector<QGraphicsRectItem*> bandItems_;
    QLineSeries* maskSeries_;
    QScatterSeries* overSeries_;
    QLineSeries* legendNote_;  // no line: its entry in the legend is the note
    std::vector<QGraphicsItem*> markerItems_;
    QString note_;
    QGraphicsRectItem* noteBox_;
    QGraphicsTextItem* noteItem_;
    QGraphicsLineItem* crossX_;
    QGraphicsLineItem* crossY_;
    QGraphicsRectItem* readoutBox_;
    QGraphicsTextItem* readoutItem_;
    std::optional<Readout> readout_;
    std::optional<QPointF> crosshairValue_;  // (log10 offset, level) under the crosshair
    QRubberBand* rubberBand_;
    QPoint dragOrigin_;
    bool dragging_ = false;
    Qt::MouseButton panButton_ = Qt::NoButton;  // the button of a pan under way
    QPointF panLast_;
};

}  // namespace quorrel
