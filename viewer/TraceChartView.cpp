/*
 * Draws the traces of a TraceSet as line series against two axes: the offset axis, laid out in
 * log10 Hz, and a level axis. Over the chart it adds a limit mask, shaded bands, a note, numbered
 * markers and a crosshair with a readout, all as graphics items. The view follows the set's
 * signals, the axes' rangeChanged and the chart's plotAreaChanged; each change reduces the shown
 * points to the device pixel columns of the current frame and then places the overlay items from
 * the same ranges. reducedFor_ remembers the last frame reduced for, so repeated updates skip the
 * work. holdSeries_ defers reduction while SetRanges changes both axes. Mouse and keys pan and
 * zoom through SetRanges and SetOffsetRange, which keep the offset range inside its limits.
 */
#include "viewer/TraceChartView.h"

#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QRubberBand>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "analysis/TraceFigures.h"
#include "viewer/ColumnReduction.h"
#include "viewer/FrequencyText.h"
#include "viewer/NameElider.h"
#include "viewer/VectorState.h"

namespace quorrel {

namespace {

// The offset axis keeps to what a trace can hold; with traces shown, to a decade beyond their
// offsets on each side.
constexpr double kLogLimitFrom = -3, kLogLimitTo = 12;
// How far beyond the shown traces' extent, in decades, SetOffsetRange lets the offset range reach.
constexpr double kLogMargin = 1;
// A wheel notch or a key zooms by this much; a key pans by this share of the plot.
constexpr double kZoomStep = 1.25;
constexpr double kPanStep = 0.1;
// Narrower offset ranges are widened about their middle to this span, and ResetZoom widens a
// single-offset extent by half a decade on each side.
constexpr double kSmallestSpan = 1e-4;  // decades

// Items over the chart: the band under the grid, the crosshair over the series and legend.
constexpr qreal kBandZ = 1.5;
// The markers sit one below this, so the note box covers them.
constexpr qreal kNoteZ = 15;
// Also the threshold for CacheStillItems: items at or above it, and their children, stay uncached,
// so the crosshair, the curve markers and the readout (one above) redraw freely as the pointer
// moves.
constexpr qreal kCrosshairZ = 20;

// Room for a trace's name in the crosshair's readout box, pixels; the status bar has it whole.
constexpr int kReadoutNameWidth = 200;

// The major colour is used for the labelled offset lines and the level lines, the minor colour for
// the unlabelled offset lines.
const QColor kMajorGrid(0xb4, 0xb4, 0xb4);
const QColor kMinorGrid(0xe6, 0xe6, 0xe6);
const QColor kAxisLine(0x50, 0x50, 0x50);

// The pen is cosmetic, so its width of 1 stays one device pixel whatever transform the view or an
// export applies.
QPen GridPen(const QColor& color) {
    QPen pen(color);
    pen.setWidthF(1.0);
    pen.setCosmetic(true);
    return pen;
}

// A trace's level in the readout, a dash where the trace has none.
QString LevelText(const std::optional<double>& level, const QString& unit) {
    return level ? FrequencyText::Significant(*level) + QLatin1Char(' ') + unit
                 : QStringLiteral("\u2014");
}

// Removes every category by its label, leaving the axis with none before UpdateOffsetAxes appends
// the new set.
void ClearCategories(QCategoryAxis* axis) {
    for (const QString& label : axis->categoriesLabels()) axis->remove(label);
}

// A 1-2-5 step near `span` / `parts`.
double NiceStep(double span, double parts) {
    // Example: span 37 in 4 parts gives raw 9.25 and decade 1; 1, 2 and 5 fall short, so the step
    // is 10. Span 120 in 10 parts gives raw 12, decade 10, and step 20.
    const double raw = span / parts;
    // The largest power of ten not above raw.
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * decade >= raw) return m * decade;
    }
    return 10.0 * decade;
}

// Where the offset axis puts its labelled lines and its lighter ones, log10 Hz.
struct OffsetTicks {
    // Both lists hold log10 Hz in ascending order, as TicksFor builds them decade by decade and
    // multiple by multiple.
    std::vector<double> major;
    std::vector<double> minor;
};

// Whether labels at these places (log10 Hz) stand clear of each other.
using LabelsFit = std::function<bool(const std::vector<double>&)>;

// Every `stride`-th labelled line keeps its label; the others are drawn lighter.
OffsetTicks Thinned(OffsetTicks ticks, std::size_t stride) {
    // Example: five labels and stride 2 keep indices 0, 2 and 4 and move 1 and 3 to the lighter
    // lines; a stride at or above the count keeps only the first label.
    OffsetTicks thinned;
    thinned.minor = std::move(ticks.minor);
    for (std::size_t i = 0; i < ticks.major.size(); ++i) {
        (i % stride == 0 ? thinned.major : thinned.minor).push_back(ticks.major[i]);
    }
    // The moved labels interleave with the existing minor lines, so the list is sorted again to
    // keep it ascending.
    std::sort(thinned.minor.begin(), thinned.minor.end());
    return thinned;
}

OffsetTicks TicksFor(double logFrom, double logTo, const LabelsFit& fit) {
    // The tolerance keeps a line lying exactly on an edge, such as 10 Hz at logFrom 1, despite
    // rounding in log10.
    const double eps = 1e-9 * std::max(1.0, logTo - logFrom);
    const auto inRange = [&](double v) { return v >= logFrom - eps && v <= logTo + eps; };
    // Multiples of each decade, from coarse to fine: the first set that labels at least three
    // lines is taken, and the lines of the finest set that it leaves out are drawn lighter.
    // Where its labels would crowd, a coarser set that labels two lines or more, or else every
    // second, third... of its labels.
    static const std::array<std::vector<int>, 3> kSets{
        {{1}, {1, 2, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    std::vector<OffsetTicks> candidates;
    // One decade beyond each end, so every multiple inside the range is reached; a range from 1.3
    // to 2.7 scans decades 0 to 3.
    const int firstDecade = static_cast<int>(std::floor(logFrom)) - 1;
    const int lastDecade = static_cast<int>(std::ceil(logTo)) + 1;
    for (const std::vector<int>& set : kSets) {
        OffsetTicks ticks;
        for (int d = firstDecade; d <= lastDecade; ++d) {
            for (int m = 1; m <= 9; ++m) {
                // Every multiple 1 to 9 of a decade gives a line, labelled when it is in the set.
                // Example: for 20 Hz to about 501 Hz, {1} labels only 100 Hz, while {1, 2, 5}
                // labels 20, 50, 100, 200 and 500 Hz and is taken.
                const double v = d + std::log10(static_cast<double>(m));
                if (!inRange(v)) continue;
                const bool labelled = std::find(set.begin(), set.end(), m) != set.end();
                (labelled ? ticks.major : ticks.minor).push_back(v);
            }
        }
        candidates.push_back(std::move(ticks));
        // candidates then holds the taken set last and the coarser sets before it.
        if (candidates.back().major.size() >= 3) break;
    }
    // The taken set is moved out, so candidates holds only the coarser sets, finest last.
    OffsetTicks ticks = std::move(candidates.back());
    candidates.pop_back();
    // Example: 10 kHz to 10.5 kHz holds only the 10 kHz multiple. NiceStep(500, 4) is 200, so the
    // labels are 10.0, 10.2 and 10.4 kHz, with no lighter lines.
    if (ticks.major.size() < 3) {
        // Deeper than a decade holds nine labels: evenly spaced offsets.
        ticks = {};
        const double fromHz = std::pow(10.0, logFrom), toHz = std::pow(10.0, logTo);
        const double step = NiceStep(toHz - fromHz, 4);
        // The relative allowance keeps a line at toHz itself when the division rounds just past
        // it.
        for (double k = std::ceil(fromHz / step); k * step <= toHz * (1 + 1e-12); k += 1) {
            ticks.major.push_back(std::log10(k * step));
        }
    }
    // fit (UpdateOffsetAxes) checks that neighbouring labels have room between them.
    if (fit(ticks.major)) return ticks;
    // The coarser sets are tried from the finest down, and each brings its own lighter lines. One
    // with fewer than two labels is passed over, as it would leave a single label.
    for (auto coarser = candidates.rbegin(); coarser != candidates.rend(); ++coarser) {
        if (coarser->major.size() >= 2 && fit(coarser->major)) return std::move(*coarser);
    }
    // Example: nine crowded labels keep five at stride 2 and three at stride 3, the first that
    // fits being taken.
    for (std::size_t stride = 2; stride < ticks.major.size(); ++stride) {
        OffsetTicks thinned = Thinned(ticks, stride);
        if (fit(thinned.major)) return thinned;
    }
    // The last resort keeps only the first label. The max keeps the stride above zero when there
    // are no labels, as Thinned divides by it.
    const std::size_t all = std::max<std::size_t>(ticks.major.size(), 1);
    return Thinned(std::move(ticks), all);
}

}  // namespace

// The view owns the chart it is made with; one given later with setChart would leave the first
// to nobody.
TraceChartView::TraceChartView(QWidget* parent, TraceSet* traces)
    : QChartView(new QChart, parent), traces_(traces != nullptr ? traces : new TraceSet(this)) {
    // traces_ is the given set, or, when null, a TraceSet the view makes as its own child. Every
    // signal below and the closing loop go through it.
    QChart* chart = this->chart();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 20, 4));
    // Overlay items are placed at once from the new ranges, so an animated series would drift from
    // them.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setShowToolTips(true);
    setRenderHint(QPainter::Antialiasing);
    // QChartView's own band is off: mouseReleaseEvent zooms through SetRanges, which keeps the
    // offset limits and reduces the series once.
    setRubberBand(QChartView::NoRubberBand);
    // Both the view and its viewport track the mouse, so moves without a button still reach
    // mouseMoveEvent and drive the crosshair.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setMinimumSize(320, 240);
    // Keys pan and zoom once the plot is clicked. Drops go to the window, which opens them.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    // Room for the still items' pixmaps (CacheStillItems) of a large plot with many traces.
    QPixmapCache::setCacheLimit(std::max(QPixmapCache::cacheLimit(), 128 * 1024));

    // The axis titles use the view's font, not bold.
    QFont titleFont = font();
    titleFont.setBold(false);

    // A category axis over log10 Hz gives a logarithmic offset scale. Its values are logs and its
    // labels the frequencies as text, placed by UpdateOffsetAxes.
    offsetAxis_ = new QCategoryAxis(this);
    offsetAxis_->setObjectName(QStringLiteral("offsetAxis"));
    // Each label stands on its line rather than between two lines.
    offsetAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    offsetAxis_->setTitleText(QStringLiteral("Offset frequency (Hz)"));
    offsetAxis_->setTitleFont(titleFont);
    offsetAxis_->setGridLinePen(GridPen(kMajorGrid));
    offsetAxis_->setLinePen(GridPen(kAxisLine));
    offsetAxis_->setRange(logFrom_, logTo_);

    // This second axis draws only the lighter grid lines. The rangeChanged handler below keeps its
    // range equal to the labelled axis.
    offsetMinorAxis_ = new QCategoryAxis(this);
    offsetMinorAxis_->setLabelsVisible(false);
    offsetMinorAxis_->setLineVisible(false);
    offsetMinorAxis_->setTitleVisible(false);
    offsetMinorAxis_->setGridLinePen(GridPen(kMinorGrid));
    offsetMinorAxis_->setRange(logFrom_, logTo_);

    levelAxis_ = new QValueAxis(this);
    levelAxis_->setObjectName(QStringLiteral("levelAxis"));
    levelAxis_->setTitleText(QStringLiteral("L(f) (dBc/Hz)"));
    levelAxis_->setTitleFont(titleFont);
    // Lines fall at multiples of the interval UpdateLevelAxis sets, counted from 0 dB, such as
    // -180, -170 and so on for a 10 dB step.
    levelAxis_->setTickType(QValueAxis::TicksDynamic);
    levelAxis_->setTickAnchor(0);
    levelAxis_->setGridLinePen(GridPen(kMajorGrid));
    levelAxis_->setLinePen(GridPen(kAxisLine));
    // The same default levels ResetZoom uses when no trace is shown.
    levelAxis_->setRange(-180, -60);

    // The lighter lines go first, so the labelled ones are drawn over them.
    chart->addAxis(offsetMinorAxis_, Qt::AlignBottom);
    chart->addAxis(offsetAxis_, Qt::AlignBottom);
    chart->addAxis(levelAxis_, Qt::AlignLeft);

    // The mask, dashed, and the points over it; hidden while there is no mask.
    maskSeries_ = new QLineSeries(this);
    overSeries_ = new QScatterSeries(this);
    // A series that never gets points and has a transparent pen: only its name shows in the
    // legend, carrying the notes of UpdateLegendNote.
    legendNote_ = new QLineSeries(this);
    QPen maskPen(QColor(0x30, 0x30, 0x30));
    maskPen.setWidthF(1.4);
    maskPen.setStyle(Qt::DashLine);
    maskSeries_->setPen(maskPen);
    maskSeries_->setName(QStringLiteral("mask"));
    overSeries_->setName(QStringLiteral("over the mask"));
    overSeries_->setColor(QColor(0xc0, 0x00, 0x00));
    overSeries_->setBorderColor(QColor(0xc0, 0x00, 0x00));
    overSeries_->setMarkerSize(5);
    legendNote_->setPen(QPen(Qt::transparent));
    legendNote_->setColor(Qt::transparent);
    for (QXYSeries* series :
         {static_cast<QXYSeries*>(maskSeries_), static_cast<QXYSeries*>(overSeries_),
          static_cast<QXYSeries*>(legendNote_)}) {
        // None of these three is added to the chart here; Attach adds each one only while it has
        // something to show.
        series->setVisible(false);
    }

    // The note and crosshair items are children of the chart, so they are placed in chart
    // coordinates, the same as plotArea.
    noteBox_ = new QGraphicsRectItem(chart);
    noteBox_->setBrush(QColor(255, 255, 255, 235));
    noteBox_->setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0));
    noteBox_->setZValue(kNoteZ);
    noteBox_->hide();
    noteItem_ = new QGraphicsTextItem(noteBox_);
    noteItem_->setDefaultTextColor(Qt::black);

    QPen crossPen(QColor(0x40, 0x40, 0x40));
    crossPen.setStyle(Qt::DashLine);
    crossPen.setCosmetic(true);
    crossX_ = new QGraphicsLineItem(chart);
    crossY_ = new QGraphicsLineItem(chart);
    for (QGraphicsLineItem* line : {crossX_, crossY_}) {
        line->setPen(crossPen);
        line->setZValue(kCrosshairZ);
        line->hide();
    }
    readoutBox_ = new QGraphicsRectItem(chart);
    readoutBox_->setBrush(QColor(255, 255, 255, 232));
    readoutBox_->setPen(QPen(QColor(0x90, 0x90, 0x90), 0));
    // One above the crosshair lines, so the readout covers them.
    readoutBox_->setZValue(kCrosshairZ + 1);
    readoutBox_->hide();
    readoutItem_ = new QGraphicsTextItem(readoutBox_);
    readoutItem_->setDefaultTextColor(Qt::black);

    // A child of the viewport, so its geometry uses the same coordinates as the mouse events.
    rubberBand_ = new QRubberBand(QRubberBand::Rectangle, viewport());
    rubberBand_->hide();

    // logFrom_ and logTo_ are stored first, since everything that follows reads them. The ticks
    // are then chosen, the series reduced for the new range, and the band, markers and crosshair
    // placed with the new mapping.
    connect(offsetAxis_, &QValueAxis::rangeChanged, this, [this](qreal from, qreal to) {
        logFrom_ = from;
        logTo_ = to;
        offsetMinorAxis_->setRange(from, to);
        UpdateOffsetAxes();
        UpdateSeries();
        UpdateBand();
        PlaceMarkers();
        PlaceCrosshair();
    });
    // A new level range changes the tick interval and label format before the series and the
    // overlays follow.
    connect(levelAxis_, &QValueAxis::rangeChanged, this, [this] {
        UpdateLevelAxis();
        UpdateSeries();
        UpdateBand();
        PlaceMarkers();
        PlaceCrosshair();
    });
    // A new plot area, as after a resize or a change to the legend or titles, changes the pixel
    // room for labels on both axes and moves every overlay, the note included.
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        UpdateOffsetAxes();
        UpdateLevelAxis();
        UpdateSeries();
        UpdateBand();
        PlaceMarkers();
        PlaceNote();
        PlaceCrosshair();
    });
    // Before the first layout the plot area is empty, so fit accepts any set and the first ticks
    // are those of TicksFor alone.
    UpdateOffsetAxes();
    UpdateLevelAxis();

    connect(traces_, &TraceSet::traceAdded, this, &TraceChartView::TraceAdded);
    connect(traces_, &TraceSet::traceRemoved, this, &TraceChartView::TraceRemoved);
    connect(traces_, &TraceSet::visibilityChanged, this, &TraceChartView::VisibilityChanged);
    // The shown values change without a change of frame, so reducedFor_ is cleared; otherwise
    // UpdateSeries would return early and keep the old points.
    connect(traces_, &TraceSet::shownChanged, this, [this] {
        levelAxis_->setTitleText(traces_->Difference()
                                     ? QStringLiteral("L(f) \u2212 reference (dB)")
                                     : QStringLiteral("L(f) (dBc/Hz)"));
        UpdateLegendNote();
        reducedFor_.reset();
        UpdateSeries();
        PlaceCrosshair();
    });
    // Cleared so that UpdateSeries runs through to UpdateMask even though the frame is unchanged.
    connect(traces_, &TraceSet::maskChanged, this, [this] {
        reducedFor_.reset();
        UpdateSeries();
    });
    connect(traces_, &TraceSet::markersChanged, this, &TraceChartView::PlaceMarkers);
    connect(traces_, &TraceSet::figuresChanged, this, &TraceChartView::UpdateLegendNote);
    // Traces already in the set get their curves in order, so curves_[i] matches the set's trace
    // i.
    for (int i = 0; i < traces_->Count(); ++i) TraceAdded(i);
}

TraceChartView::~TraceChartView() = default;

int TraceChartView::AddTrace(const QString& name, const std::vector<TracePoint>& points,
                             const QColor& color) {
    // The curve itself is made by TraceAdded once the set signals traceAdded; the index returned
    // is whatever Add returns.
    return traces_->Add(QString(), name, points, color);
}

void TraceChartView::RemoveTrace(int index) {
    traces_->Remove(index);
}

const std::vector<QPointF>& TraceChartView::Drawn(std::size_t index) const {
    return Data(index).Shown();
}

bool TraceChartView::DrawnIncreasing(std::size_t index) const {
    return Data(index).increasing;
}

const std::optional<QRectF>& TraceChartView::DrawnExtent(std::size_t index) const {
    return Data(index).ShownExtent();
}

std::optional<double> TraceChartView::ReadLevel(std::size_t index, double offsetHz) const {
    return traces_->ShownLevelAt(static_cast<int>(index), offsetHz);
}

// Builds the series and the crosshair dot for the set's trace `index`. The curve is inserted at
// that index so curves_ stays aligned with the set.
void TraceChartView::TraceAdded(int index) {
    const TraceSet::Trace& trace = traces_->At(index);
    Curve curve;
    // Made without a parent: addSeries gives it to the chart, and TraceRemoved takes it back with
    // removeSeries and deletes it.
    curve.series = new QLineSeries;
    curve.series->setName(trace.name);
    QPen pen(trace.color);
    pen.setWidthF(1.6);
    // Bevel joins: round ones cost a curve at every vertex of a long trace.
    pen.setJoinStyle(Qt::BevelJoin);
    pen.setCapStyle(Qt::FlatCap);
    curve.series->setPen(pen);
    chart()->addSeries(curve.series);
    // Attached to the lighter axis too, so its grid lines span the same range as the series.
    curve.series->attachAxis(offsetAxis_);
    curve.series->attachAxis(offsetMinorAxis_);
    curve.series->attachAxis(levelAxis_);

    // A 7 px dot centred on its origin, so setPos in PlaceCrosshair puts its centre on the curve.
    curve.marker = new QGraphicsEllipseItem(-3.5, -3.5, 7, 7, chart());
    curve.marker->setBrush(trace.color);
    curve.marker->setPen(QPen(Qt::white, 1.2));
    curve.marker->setZValue(kCrosshairZ);
    curve.marker->hide();

    curves_.insert(curves_.begin() + index, curve);
    // A trace added hidden also loses its legend entry at once.
    if (!trace.visible) VisibilityChanged(index, false);
    // The series fill with the next update of the plot: at once when the caller sets the ranges
    // (as opening traces does), else when events are next handled. Several traces added
    // together are then reduced and laid out once.
    reducedFor_.reset();
    // With reducedFor_ cleared, the first queued call reduces every series; later ones for traces
    // added together find the same frame and return at once.
    QMetaObject::invokeMethod(
        this, [this] { UpdateSeries(); }, Qt::QueuedConnection);
}

void TraceChartView::TraceRemoved(int index) {
    // Ignores indices that name no curve.
    if (index < 0 || index >= TraceCount()) return;
    Curve& curve = curves_[static_cast<std::size_t>(index)];
    chart()->removeSeries(curve.series);
    // removeSeries hands the series back to the caller, so it is deleted here along with its dot.
    delete curve.series;
    delete curve.marker;
    curves_.erase(curves_.begin() + index);
    // Redone so the readout no longer lists the removed trace.
    PlaceCrosshair();
}

QLineSeries* TraceChartView::Series(int index) const {
    if (index < 0 || index >= TraceCount()) return nullptr;
    return curves_[static_cast<std::size_t>(index)].series;
}

void TraceChartView::SetTraceVisible(int index, bool visible) {
    traces_->SetVisible(index, visible);
}

// Shows or hides a trace's series, legend entry, points over the mask and crosshair reading
// together.
void TraceChartView::VisibilityChanged(int index, bool visible) {
    if (index < 0 || index >= TraceCount()) return;
    QLineSeries* series = curves_[static_cast<std::size_t>(index)].series;
    series->setVisible(visible);
    // A hidden trace leaves the legend too, so an exported plot shows what it draws.
    for (QLegendMarker* marker : chart()->legend()->markers(series)) marker->setVisible(visible);
    // Full updates skip hidden series, so one shown again may hold points from an older frame;
    // only that curve is reduced here.
    if (visible) UpdateSeries(&curves_[static_cast<std::size_t>(index)]);
    UpdateMask();  // its points over the mask come and go with it
    RecacheStillItems();
    PlaceCrosshair();
}

bool TraceChartView::TraceVisible(int index) const {
    return index >= 0 && index < TraceCount() &&
           curves_[static_cast<std::size_t>(index)].series->isVisible();
}

std::pair<double, double> TraceChartView::OffsetRange() const {
    // The axis keeps log10 Hz; callers get Hz.
    return {std::pow(10.0, logFrom_), std::pow(10.0, logTo_)};
}

std::pair<double, double> TraceChartView::LevelRange() const {
    return {levelAxis_->min(), levelAxis_->max()};
}

void TraceChartView::SetOffsetRange(double fromHz, double toHz) {
    // Rejects a range that is not positive, is reversed, is infinite or is NaN, since every
    // comparison with NaN is false.
    if (!(fromHz > 0 && toHz > fromHz && std::isfinite(toHz))) return;
    double from = std::log10(fromHz), to = std::log10(toHz);
    // Example: 1000 to 1000.1 Hz is 3 to 3.0000434 in logs, a span below 1e-4, so it becomes 1e-4
    // centred on 3.0000217.
    if (to - from < kSmallestSpan) {
        const double middle = (from + to) / 2;
        from = middle - kSmallestSpan / 2;
        to = middle + kSmallestSpan / 2;
    }
    // Too wide a range is cut to the limits; one past them is moved back, keeping its span.
    double lowest = kLogLimitFrom, highest = kLogLimitTo;
    // Example: traces shown from 100 Hz to 1 MHz (2 to 6) allow 1 to 7. A request for 0 to 2 is
    // moved to 1 to 3 (10 Hz to 1 kHz), keeping its two decades.
    if (const std::optional<QRectF> shown = ShownExtent()) {
        lowest = std::max(lowest, shown->left() - kLogMargin);
        highest = std::min(highest, shown->right() + kLogMargin);
    }
    if (to - from >= highest - lowest) {
        from = lowest;
        to = highest;
    } else if (from < lowest) {
        to += lowest - from;
        from = lowest;
    } else if (to > highest) {
        from -= to - highest;
        to = highest;
    }
    // Everything else follows from the offset axis's rangeChanged handler.
    offsetAxis_->setRange(from, to);
}

void TraceChartView::SetLevelRange(double fromDb, double toDb) {
    // NaN and infinite bounds are rejected, as are reversed and empty ranges.
    if (!(toDb > fromDb) || !std::isfinite(fromDb) || !std::isfinite(toDb)) return;
    levelAxis_->setRange(fromDb, toDb);
}

void TraceChartView::SetRanges(double fromHz, double toHz, double fromDb, double toDb) {
    // The series are reduced once, for both ranges.
    holdSeries_ = true;
    SetLevelRange(fromDb, toDb);
    SetOffsetRange(fromHz, toHz);
    holdSeries_ = false;
    UpdateSeries();
}

std::optional<QRectF> TraceChartView::ShownExtent() const {
    std::optional<QRectF> extent;
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        const std::optional<QRectF>& drawn = DrawnExtent(i);
        // Hidden traces and traces with no drawn points are left out, so the extent covers only
        // what is drawn.
        if (!curves_[i].series->isVisible() || !drawn) continue;
        const QRectF& e = *drawn;
        // Not QRectF::united, which passes over a rectangle of a single point.
        extent = extent ? QRectF(QPointF(std::min(extent->left(), e.left()),
                                         std::min(extent->top(), e.top())),
                                 QPointF(std::max(extent->right(), e.right()),
                                         std::max(extent->bottom(), e.bottom())))
                        : e;
    }
    return extent;
}

void TraceChartView::ResetZoom() {
    // Nothing shown: 10 Hz to 10 MHz.
    const QRectF shown = ShownExtent().value_or(QRectF(QPointF(1, -180), QPointF(7, -60)));
    // In these rectangles top() is the lowest level and bottom() the highest, as the y values are
    // levels.
    double xMin = shown.left(), xMax = shown.right(), yMin = shown.top(), yMax = shown.bottom();
    if (xMax - xMin < kSmallestSpan) {
        xMin -= 0.5;
        xMax += 0.5;
    }
    // Levels widen to whole steps of their grid, 10 dB at most.
    const double step = yMax > yMin ? std::min(10.0, NiceStep(yMax - yMin, 8)) : 10.0;
    double from = std::floor(yMin / step) * step;
    double to = std::ceil(yMax / step) * step;
    // A single level, -120 with step 10, floors and ceils to the same value and so becomes -130 to
    // -110.
    if (to <= from) {
        from -= step;
        to += step;
    }
    SetRanges(std::pow(10.0, xMin), std::pow(10.0, xMax), from, to);
}

void TraceChartView::ZoomOffset(double aboutHz, double factor) {
    // A factor above 1 zooms in, and the offset `about` stays at its place on the plot. Example:
    // range 1 to 7, about 3, factor 2 gives 2 to 5.
    if (!(aboutHz > 0) || !(factor > 0)) return;
    const double about = std::log10(aboutHz);
    const double from = about - (about - logFrom_) / factor;
    const double to = about + (logTo_ - about) / factor;
    SetOffsetRange(std::pow(10.0, from), std::pow(10.0, to));
}

void TraceChartView::SetBand(std::optional<std::pair<double, double>> bandHz) {
    std::vector<ShadedBand> bands;
    // A band with an invalid colour gets the default blue fill with no edge in SetBands.
    if (bandHz) bands.push_back({bandHz->first, bandHz->second, QColor()});
    SetBands(bands);
}

void TraceChartView::SetBands(const std::vector<ShadedBand>& bands) {
    // The same bands keep their items; others replace every item, one per band in order, so
    // bandItems_[i] shades bands_[i].
    if (bands == bands_) return;
    bands_ = bands;
    for (QGraphicsRectItem* item : bandItems_) delete item;
    bandItems_.clear();
    for (const ShadedBand& band : bands_) {
        auto* item = new QGraphicsRectItem(chart());
        if (band.color.isValid()) {
            QColor fill = band.color;
            // A coloured band is filled faintly and edged with a stronger dashed line of its
            // colour.
            fill.setAlpha(0x22);
            item->setBrush(fill);
            QColor edge = band.color;
            edge.setAlpha(0xa0);
            QPen pen(edge, 1.0, Qt::DashLine);
            pen.setCosmetic(true);
            item->setPen(pen);
        } else {
            item->setBrush(QColor(0x30, 0x70, 0xd0, 0x1c));
            item->setPen(Qt::NoPen);
        }
        item->setZValue(kBandZ);
        // Hidden until UpdateBand finds the band within the shown range.
        item->hide();
        bandItems_.push_back(item);
    }
    UpdateBand();
}

void TraceChartView::SetNote(const QString& html) {
    // The same HTML again does nothing; an empty one hides the box in PlaceNote.
    if (html == note_) return;
    note_ = html;
    noteItem_->setHtml(html);
    PlaceNote();
}

void TraceChartView::PlaceNote() {
    if (note_.isEmpty()) {
        noteBox_->hide();
        return;
    }
    const QRectF plot = chart()->plotArea();
    const QSizeF size = noteItem_->boundingRect().size();
    noteBox_->setRect(QRectF(QPointF(0, 0), size));
    // In a plot narrower than the note, its start stays in sight.
    noteBox_->setPos(std::max(plot.left() + 8, plot.right() - 8 - size.width()), plot.top() + 8);
    noteBox_->show();
}

void TraceChartView::UpdateOffsetAxes() {
    // v is log10 Hz; the label names 10^v.
    const auto label = [](double v) { return FrequencyText::Label(std::pow(10.0, v), 4); };
    // Labels two average characters apart at least beside the wider of each two, as the axis
    // needs to show them whole.
    const QFontMetricsF metrics(offsetAxis_->labelsFont());
    const double width = chart()->plotArea().width();
    // Pixels per decade, which turns label gaps in logs into pixels.
    const double perDecade = width / (logTo_ - logFrom_);
    const LabelsFit fit = [&](const std::vector<double>& at) {
        // Before the first layout there is no width, so every set fits.
        if (!(width > 0)) return true;
        const double gap = 2 * metrics.averageCharWidth();
        for (std::size_t i = 1; i < at.size(); ++i) {
            const double wider = std::max(metrics.horizontalAdvance(label(at[i - 1])),
                                          metrics.horizontalAdvance(label(at[i])));
            // Example: at 150 px a decade, 100 Hz and 200 Hz stand 0.301 × 150 ≈ 45 px apart,
            // which must hold the wider label plus two average characters.
            if ((at[i] - at[i - 1]) * perDecade < wider + gap) return false;
        }
        return true;
    };
    const OffsetTicks ticks = TicksFor(logFrom_, logTo_, fit);
    // A resize mostly keeps the lines; the axes are laid out again only when they change.
    if (ticks.major == shownTicks_.first && ticks.minor == shownTicks_.second &&
        offsetAxis_->startValue() == logFrom_) {
        return;
    }
    shownTicks_ = {ticks.major, ticks.minor};
    ClearCategories(offsetAxis_);
    ClearCategories(offsetMinorAxis_);
    // Each category runs from the previous end to v, so its label, placed on value, stands at v;
    // OffsetLabels reads these end values back.
    offsetAxis_->setStartValue(logFrom_);
    for (double v : ticks.major) offsetAxis_->append(label(v), v);
    offsetMinorAxis_->setStartValue(logFrom_);
    int n = 0;
    // Category labels must differ, so the hidden lines are just numbered.
    for (double v : ticks.minor) offsetMinorAxis_->append(QString::number(n++), v);
    // An axis left with no categories would keep drawing the lines it had.
    offsetMinorAxis_->setGridLineVisible(!ticks.minor.empty());
}

void TraceChartView::UpdateLevelAxis() {
    // About ten lines, fewer where the plot is too short for their labels to stand apart.
    const double room =
        chart()->plotArea().height() / (2 * QFontMetricsF(levelAxis_->labelsFont()).height());
    const double parts = room > 0 ? std::clamp(std::floor(room), 2.0, 10.0) : 10.0;
    const double step = NiceStep(levelAxis_->max() - levelAxis_->min(), parts);
    levelAxis_->setTickInterval(step);
    // Example: step 0.5 gives %.1f and step 0.05 gives %.2f. The 1e-9 keeps a step of exactly 0.1
    // at one decimal rather than two.
    levelAxis_->setLabelFormat(
        step >= 1 ? QStringLiteral("%.0f")
                  : QStringLiteral("%.") +
                        QString::number(static_cast<int>(std::ceil(-std::log10(step) - 1e-9))) +
                        QStringLiteral("f"));
}

ColumnReduction::Frame TraceChartView::CurrentFrame() const {
    // The series are drawn in device pixels: their columns are the device's, where the plot
    // starts on the scene, which the view shows from its corner (during a resize the view's
    // transform lags behind the chart's new layout, the scene does not).
    const QRectF plot = chart()->mapRectToScene(chart()->plotArea());
    // Example: at a device ratio of 2 a 600 px wide plot has 1200 columns, so a trace is reduced
    // to the device's own pixels.
    const double ratio = viewport()->devicePixelRatioF();
    ColumnReduction::Frame frame;
    frame.xMin = logFrom_;
    frame.xMax = logTo_;
    frame.yMin = levelAxis_->min();
    frame.yMax = levelAxis_->max();
    frame.left = plot.left() * ratio;
    frame.width = plot.width() * ratio;
    frame.height = plot.height() * ratio;
    return frame;
}

// With `only` null, reduces every shown series for the current frame and redoes the mask, skipping
// all of it when the frame is the one last reduced for. With a curve, it reduces just that curve
// and leaves reducedFor_ as it was.
void TraceChartView::UpdateSeries(Curve* only) {
    if (holdSeries_) return;
    const ColumnReduction::Frame frame = CurrentFrame();
    if (only == nullptr) {
        // Every field must match exactly; any change of range or pixel geometry reduces again.
        const auto same = [&](const ColumnReduction::Frame& f) {
            return f.xMin == frame.xMin && f.xMax == frame.xMax && f.yMin == frame.yMin &&
                   f.yMax == frame.yMax && f.left == frame.left && f.width == frame.width &&
                   f.height == frame.height;
        };
        if (reducedFor_ && same(*reducedFor_)) return;
        VectorState::ClearUpper();
        reducedFor_ = frame;
    }
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        Curve& curve = curves_[i];
        if (only != nullptr && &curve != only) continue;
        // Hidden series keep their old points until VisibilityChanged reduces them on being shown.
        if (only == nullptr && !curve.series->isVisible()) continue;
        const std::vector<QPointF>& points = Drawn(i);
        // Points in increasing offset are reduced column by column; others are only clipped to the
        // frame.
        if (DrawnIncreasing(i)) {
            curve.series->replace(ColumnReduction::Reduce(points, frame));
        } else {
            curve.series->replace(
                ColumnReduction::Clip(QList<QPointF>(points.begin(), points.end()), frame));
        }
    }
    // The mask uses the same frame, so it is redone with every full reduction.
    if (only == nullptr) UpdateMask();
    RecacheStillItems();
}

void TraceChartView::RecacheStillItems() {
    // A cached series would keep drawing its former points.
    if (scene() != nullptr) {
        for (QGraphicsItem* item : scene()->items()) {
            if (item->cacheMode() != QGraphicsItem::NoCache)
                item->setCacheMode(QGraphicsItem::NoCache);
        }
    }
    CacheStillItems();
}

void TraceChartView::CacheStillItems() {
    if (scene() == nullptr) return;
    for (QGraphicsItem* item : scene()->items()) {
        // Items at crosshair height or above, and children of such items like the readout text,
        // move with the pointer and are left uncached.
        if (item->cacheMode() != QGraphicsItem::NoCache || item->zValue() >= kCrosshairZ) continue;
        if (item->parentItem() != nullptr && item->parentItem()->zValue() >= kCrosshairZ) continue;
        // Text items change their document without telling the cache: labels, titles and the
        // legend are drawn as they are.
        if (dynamic_cast<QGraphicsTextItem*>(item) != nullptr) continue;
        // Each remaining item is drawn from a pixmap until RecacheStillItems runs again, so moving
        // the crosshair does not redraw the series.
        item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    }
}

QPointF TraceChartView::ScenePoint(double logHz, double levelDb) const {
    const QRectF plot = chart()->plotArea();
    // A linear map into the plot area, with the level flipped upward. Example: range 1 to 7 over a
    // plot from x 50 and 600 wide puts log 4 at x 350.
    const double x = plot.left() + (logHz - logFrom_) / (logTo_ - logFrom_) * plot.width();
    const double y = plot.bottom() - (levelDb - levelAxis_->min()) /
                                         (levelAxis_->max() - levelAxis_->min()) * plot.height();
    return chart()->mapToScene(QPointF(x, y));
}

QPointF TraceChartView::PlotValue(const QPointF& chartPos) const {
    const QRectF plot = chart()->plotArea();
    // The inverse of ScenePoint in chart coordinates: the plot's left edge is logFrom_ and its top
    // is the highest level.
    return QPointF(logFrom_ + (chartPos.x() - plot.left()) / plot.width() * (logTo_ - logFrom_),
                   levelAxis_->max() - (chartPos.y() - plot.top()) / plot.height() *
                                           (levelAxis_->max() - levelAxis_->min()));
}

QPoint TraceChartView::ViewportPoint(double offsetHz, double levelDb) const {
    return mapFromScene(ScenePoint(std::log10(offsetHz), levelDb));
}

void TraceChartView::UpdateMask() {
    // The mask and the points over it are a judgement of levels: not drawn against differences.
    const std::optional<LimitMask>& mask = traces_->Mask();
    // The mask is left out whenever differences are shown, even when one is set.
    const bool shown = mask.has_value() && !traces_->Difference();
    const ColumnReduction::Frame frame = CurrentFrame();
    QList<QPointF> corners, over;
    if (shown) {
        for (const MaskPoint& p : mask->Points())
            corners.append({std::log10(p.offsetHz), p.limitDbcHz});
        for (int i = 0; i < traces_->Count(); ++i) {
            const TraceSet::Trace& trace = traces_->At(i);
            if (!trace.visible) continue;
            // One mark a pixel column is enough to see, and keeps a long trace quick to draw.
            double lastColumn = -1;
            for (const QPointF& p : trace.overMask) {
                if (p.x() < frame.xMin || p.x() > frame.xMax || p.y() < frame.yMin ||
                    p.y() > frame.yMax) {
                    continue;
                }
                const double column =
                    std::floor((p.x() - frame.xMin) / (frame.xMax - frame.xMin) * frame.width);
                if (column == lastColumn) continue;
                lastColumn = column;
                over.append(p);
            }
        }
    }
    // The mask's corners are few, so they are clipped rather than reduced.
    maskSeries_->replace(shown ? ColumnReduction::Clip(corners, frame) : QList<QPointF>());
    overSeries_->replace(over);
    for (QXYSeries* series :
         {static_cast<QXYSeries*>(maskSeries_), static_cast<QXYSeries*>(overSeries_)}) {
        // The mask is attached whenever it is shown; the over-mask series only while it has
        // points.
        Attach(series, shown && (series == maskSeries_ || !over.isEmpty()));
    }
}

void TraceChartView::Attach(QXYSeries* series, bool on) {
    // Nothing happens when the series is already where it should be, so repeated calls cost
    // little.
    if (on == chart()->series().contains(series)) return;
    if (on) {
        chart()->addSeries(series);
        series->attachAxis(offsetAxis_);
        series->attachAxis(levelAxis_);
        series->setVisible(true);
    } else {
        chart()->removeSeries(series);
        series->setParent(this);  // the chart let go of it: the view keeps it for the next time
        series->setVisible(false);
    }
}

// The notes shown in the legend, or an empty string while there are none.
QString TraceChartView::LegendNote() const {
    return legendNote_->isVisible() ? legendNote_->name() : QString();
}

void TraceChartView::UpdateLegendNote() {
    QStringList notes;
    // The normalisation note needs both a NormaliseTo value and a truthy ShiftDb().
    if (const std::optional<double> to = traces_->NormaliseTo(); to && traces_->ShiftDb()) {
        notes.push_back(QStringLiteral("normalised to ") +
                        FrequencyText::WithPrefix(*to, QStringLiteral("Hz")));
    }
    if (traces_->Difference()) {
        notes.push_back(QStringLiteral("less ") + traces_->At(traces_->Reference()).name);
    }
    if (traces_->Smoothing() > 0) {
        // Smoothing() is a share of a decade: 0.125 reads "smoothed over 12.5% of a decade", with
        // three significant digits at most.
        notes.push_back(QStringLiteral("smoothed over %1% of a decade")
                            .arg(traces_->Smoothing() * 100, 0, 'g', 3));
    }
    const QString text = notes.join(QStringLiteral("; "));
    legendNote_->setName(text);
    Attach(legendNote_, !text.isEmpty());
    // The legend's swatch for this series is made invisible, leaving only its text.
    for (QLegendMarker* marker : chart()->legend()->markers(legendNote_)) {
        marker->setBrush(Qt::transparent);
        marker->setPen(Qt::NoPen);
    }
}

void TraceChartView::PlaceMarkers() {
    // Every marker item is deleted and rebuilt; the number goes with its triangle, being its
    // child.
    for (QGraphicsItem* item : markerItems_) delete item;
    markerItems_.clear();
    const std::vector<TraceSet::Marker>& markers = traces_->Markers();
    for (std::size_t m = 0; m < markers.size(); ++m) {
        const std::optional<double> level = traces_->MarkerLevel(static_cast<int>(m));
        const double x = std::log10(markers[m].offsetHz);
        // Markers without a level or outside both ranges get no item, so MarkerPoints can hold
        // fewer points than Markers() has.
        if (!level || x < logFrom_ || x > logTo_ || *level < levelAxis_->min() ||
            *level > levelAxis_->max()) {
            continue;
        }
        const QPointF at = chart()->mapFromScene(ScenePoint(x, *level));
        // A small triangle pointing down at the point, its number over it.
        auto* mark = new QGraphicsPolygonItem(
            QPolygonF({QPointF(-5, -10), QPointF(5, -10), QPointF(0, 0)}), chart());
        mark->setPos(at);
        mark->setBrush(Data(static_cast<std::size_t>(markers[m].trace)).color);
        mark->setPen(QPen(Qt::black, 0));
        // Below the note box and below the crosshair.
        mark->setZValue(kNoteZ - 1);
        // Numbered from 1 in the order of Markers().
        auto* number = new QGraphicsSimpleTextItem(QString::number(m + 1), mark);
        QFont font = number->font();
        font.setBold(true);
        number->setFont(font);
        const QRectF box = number->boundingRect();
        // Centred over the triangle, two pixels above its top edge at -10.
        number->setPos(-box.width() / 2, -12 - box.height());
        markerItems_.push_back(mark);
    }
}

std::vector<QPoint> TraceChartView::MarkerPoints() const {
    std::vector<QPoint> points;
    // Each point is a triangle's tip, in viewport coordinates.
    for (QGraphicsItem* item : markerItems_) points.push_back(mapFromScene(item->scenePos()));
    return points;
}

bool TraceChartView::PlaceMarkerAt(const QPoint& viewportPos) {
    const QPointF at = chart()->mapFromScene(mapToScene(viewportPos));
    // A click outside the plot area places nothing and returns false.
    if (!chart()->plotArea().contains(at)) return false;
    const double offsetHz = std::pow(10.0, PlotValue(at).x());
    // The shown trace whose curve passes nearest, within a few pixels.
    constexpr double kReach = 12;
    int nearest = -1;
    double distance = kReach;
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        if (!curves_[i].series->isVisible()) continue;
        const std::optional<double> level = ReadLevel(i, offsetHz);
        if (!level) continue;
        const double d =
            std::abs(chart()->mapFromScene(ScenePoint(std::log10(offsetHz), *level)).y() - at.y());
        if (d <= distance) {
            distance = d;
            nearest = static_cast<int>(i);
        }
    }
    if (nearest < 0) return false;
    if (!traces_->AddMarker(nearest, offsetHz)) {
        // When AddMarker returns false, the marker in the last slot, kMaxMarkers - 1, moves to
        // this trace and offset instead.
        traces_->MoveMarker(TraceSet::kMaxMarkers - 1, nearest, offsetHz);
    }
    return true;
}

void TraceChartView::UpdateBand() {
    const QRectF plot = chart()->plotArea();
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const ShadedBand& band = bands_[i];
        QGraphicsRectItem* item = bandItems_[i];
        // A band from zero or below starts at the plot's left edge, so 0 Hz to 1 kHz shades
        // everything up to 1 kHz.
        const double from =
            band.fromHz > 0 ? std::max(std::log10(band.fromHz), logFrom_) : logFrom_;
        const double to = std::min(std::log10(band.toHz), logTo_);
        // A reversed band, one wholly outside the offset range, or one with NaN edges is hidden.
        if (!(band.toHz > band.fromHz) || !(from < to)) {
            item->hide();
            continue;
        }
        // Only x counts here; the band spans the plot's full height.
        const QPointF left = chart()->mapFromScene(ScenePoint(from, levelAxis_->max()));
        const QPointF right = chart()->mapFromScene(ScenePoint(to, levelAxis_->max()));
        item->setRect(QRectF(left.x(), plot.top(), right.x() - left.x(), plot.height()));
        item->show();
    }
}

void TraceChartView::MoveCrosshair(const QPoint& viewportPos) {
    const QPointF at = chart()->mapFromScene(mapToScene(viewportPos));
    const QRectF plot = chart()->plotArea();
    // Outside the plot area, or with no curves, the crosshair is hidden instead of moved.
    if (curves_.empty() || !plot.contains(at)) {
        HideCrosshair();
        return;
    }
    // The position is kept as plot values, so PlaceCrosshair can put it back after a pan, zoom or
    // resize.
    crosshairValue_ = PlotValue(at);
    PlaceCrosshair();
}

bool TraceChartView::Export(const QString& path, const PlotExport::Options& options,
                            QString* error) {
    // Hidden first so the crosshair and readout are not drawn into the exported plot.
    HideCrosshair();
    return PlotExport::Write(*chart(), path, options, error);
}

void TraceChartView::HideCrosshair() {
    const bool wasShown = crosshairValue_.has_value();
    crosshairValue_.reset();
    readout_.reset();
    crossX_->hide();
    crossY_->hide();
    readoutBox_->hide();
    for (Curve& curve : curves_) curve.marker->hide();
    // readoutChanged is emitted only when the crosshair was shown, so repeated hides, as the
    // pointer moves outside the plot, emit once.
    if (wasShown) emit readoutChanged(QString());
}

bool TraceChartView::CrosshairShown() const {
    return crosshairValue_.has_value();
}

void TraceChartView::PlaceCrosshair() {
    if (!crosshairValue_) return;
    const double logHz = crosshairValue_->x(), level = crosshairValue_->y();
    // A pan or zoom that leaves the kept position outside either range hides the crosshair.
    if (curves_.empty() || logHz < logFrom_ || logHz > logTo_ || level < levelAxis_->min() ||
        level > levelAxis_->max()) {
        HideCrosshair();
        return;
    }
    const QRectF plot = chart()->plotArea();
    const QPointF at = chart()->mapFromScene(ScenePoint(logHz, level));
    crossX_->setLine(plot.left(), at.y(), plot.right(), at.y());
    crossY_->setLine(at.x(), plot.top(), at.x(), plot.bottom());
    crossX_->show();
    crossY_->show();

    VectorState::ClearUpper();
    Readout readout;
    // One level per curve, empty for hidden ones, so readout.levels[i] stays aligned with curves_.
    readout.offsetHz = std::pow(10.0, logHz);
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        Curve& curve = curves_[i];
        std::optional<double> dbc;
        if (curve.series->isVisible()) dbc = ReadLevel(i, readout.offsetHz);
        readout.levels.push_back(dbc);
        // A trace's dot shows only where its level is inside the level range.
        if (dbc && *dbc >= levelAxis_->min() && *dbc <= levelAxis_->max()) {
            curve.marker->setPos(chart()->mapFromScene(ScenePoint(logHz, *dbc)));
            curve.marker->show();
        } else {
            curve.marker->hide();
        }
    }
    readout_ = std::move(readout);

    // The offset in bold, then a line per shown trace with a square of its colour, its name elided
    // to kReadoutNameWidth and escaped so characters like < and & show as text, and its level.
    QString html = QStringLiteral("<b>") +
                   FrequencyText::WithPrefix(readout_->offsetHz, QStringLiteral("Hz")) +
                   QStringLiteral("</b>");
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        if (!curves_[i].series->isVisible()) continue;
        html +=
            QStringLiteral("<br><span style=\"color:%1\">&#9632;</span> %2: %3")
                .arg(Data(i).color.name(),
                     NameElider::Elided(Data(i).name, font(), kReadoutNameWidth).toHtmlEscaped(),
                     LevelText(readout_->levels[i], traces_->LevelUnit()));
    }
    readoutItem_->setHtml(html);
    const QRectF text = readoutItem_->boundingRect();
    readoutBox_->setRect(QRectF(QPointF(0, 0), text.size()));
    readoutBox_->setPos(ReadoutCorner(at, text.size()));
    readoutBox_->show();
    emit readoutChanged(ReadoutText());
}

// Tries four corners around the pointer: below-right, above-right, above-left and below-left. Each
// candidate box is pushed back into the plot and scored: 1e6 if it covers the pointer, 1000 per
// pixel of width it shares with the note, and 1 per curve point inside it or segment crossing its
// edges.
QPointF TraceChartView::ReadoutCorner(const QPointF& at, const QSizeF& size) const {
    // Beside the pointer, on the side where the shown curves cover the least of the box, and
    // not over the note; the first side wins a tie, so the box stays put as the pointer moves.
    const QRectF plot = chart()->plotArea();
    const QRectF note =
        noteBox_->isVisible() ? noteBox_->mapRectToParent(noteBox_->rect()) : QRectF();
    constexpr double kGap = 16;
    const QPointF corners[] = {at + QPointF(kGap, kGap), at + QPointF(kGap, -kGap - size.height()),
                               at + QPointF(-kGap - size.width(), -kGap - size.height()),
                               at + QPointF(-kGap - size.width(), kGap)};
    QPointF best = corners[0];
    // The first corner's cost is always lower, so it is the starting choice.
    double bestCost = HUGE_VAL;
    for (QPointF corner : corners) {
        corner.setX(std::clamp(corner.x(), plot.left(),
                               std::max(plot.left(), plot.right() - size.width())));
        corner.setY(std::clamp(corner.y(), plot.top(),
                               std::max(plot.top(), plot.bottom() - size.height())));
        const QRectF box(corner, size);
        // A box pushed back over the pointer hides what is under it.
        double cost = box.adjusted(-4, -4, 4, 4).contains(at) ? 1e6 : 0;
        if (!note.isNull()) cost += 1e3 * box.intersected(note).width();
        // The box in the plot's values, where the curves' points are.
        const QRectF values =
            QRectF(PlotValue(box.topLeft()), PlotValue(box.bottomRight())).normalized();
        const QLineF edges[] = {{values.topLeft(), values.topRight()},
                                {values.topRight(), values.bottomRight()},
                                {values.bottomRight(), values.bottomLeft()},
                                {values.bottomLeft(), values.topLeft()}};
        for (std::size_t i = 0; i < curves_.size(); ++i) {
            // Counting stops once this corner can no longer beat the best one.
            if (cost >= bestCost) break;
            // Only curves with increasing offsets are counted, as the binary searches below need
            // points ordered by x.
            if (!curves_[i].series->isVisible() || !DrawnIncreasing(i)) continue;
            const auto& points = Drawn(i);
            auto first = std::lower_bound(points.begin(), points.end(), values.left(),
                                          [](const QPointF& p, double x) { return p.x() < x; });
            auto last = std::upper_bound(first, points.end(), values.right(),
                                         [](double x, const QPointF& p) { return x < p.x(); });
            // One point beyond each end is added, so segments entering or leaving the box are
            // checked.
            if (first != points.begin()) --first;
            if (last != points.end()) ++last;
            // The points the box holds, and the segments that cross it between them.
            for (auto p = first; p != last; ++p) {
                if (values.contains(*p)) {
                    cost += 1;
                    continue;
                }
                if (p == first) continue;
                const QPointF& q = *(p - 1);
                // values.top() is the lowest level here, so both ends on one side means the
                // segment passes outside the box.
                if ((q.y() < values.top() && p->y() < values.top()) ||
                    (q.y() > values.bottom() && p->y() > values.bottom())) {
                    continue;  // wholly below or above the box
                }
                const QLineF segment(q, *p);
                for (const QLineF& edge : edges) {
                    // A segment counts once however many edges it crosses.
                    if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection) {
                        cost += 1;
                        break;
                    }
                }
            }
        }
        // A strictly lower cost is needed, so an earlier corner keeps a tie.
        if (cost < bestCost) {
            bestCost = cost;
            best = corner;
        }
    }
    return best;
}

QRect TraceChartView::ReadoutRect() const {
    if (!readoutBox_->isVisible()) return QRect();
    // The readout box in viewport coordinates; empty while it is hidden.
    return mapFromScene(readoutBox_->mapRectToScene(readoutBox_->rect())).boundingRect();
}

// The status bar's text: the same readings as the box, without markup and with names whole.
QString TraceChartView::ReadoutText() const {
    if (!readout_) return QString();
    QString text = FrequencyText::WithPrefix(readout_->offsetHz, QStringLiteral("Hz"));
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        if (!curves_[i].series->isVisible()) continue;
        text += QStringLiteral("   %1: %2")
                    .arg(Data(i).name, LevelText(readout_->levels[i], traces_->LevelUnit()));
    }
    return text;
}

std::vector<std::pair<QString, double>> TraceChartView::OffsetLabels() const {
    std::vector<std::pair<QString, double>> labels;
    for (const QString& label : offsetAxis_->categoriesLabels()) {
        // Each label with its position in log10 Hz, read back from the category's end value.
        labels.emplace_back(label, offsetAxis_->endValue(label));
    }
    return labels;
}

void TraceChartView::PanBy(double dx, double dy) {
    const QRectF plot = chart()->plotArea();
    if (!(plot.width() > 0 && plot.height() > 0)) return;
    // Dragging right (positive dx) moves the range to lower offsets, and dragging down raises the
    // levels. Example: 60 px of a 600 px plot over six decades shifts by -0.6 decades.
    const double dLog = -dx / plot.width() * (logTo_ - logFrom_);
    const double dDb = dy / plot.height() * (levelAxis_->max() - levelAxis_->min());
    // Through SetRanges, so the offset limits still hold and the series are reduced once.
    SetRanges(std::pow(10.0, logFrom_ + dLog), std::pow(10.0, logTo_ + dLog),
              levelAxis_->min() + dDb, levelAxis_->max() + dDb);
}

void TraceChartView::mousePressEvent(QMouseEvent* event) {
    // The middle button, or shift with the left button, pans; a plain left press begins a zoom
    // band.
    const bool pan = event->button() == Qt::MiddleButton ||
                     (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier);
    if (pan) {
        panButton_ = event->button();
        panLast_ = event->position();
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        dragOrigin_ = event->position().toPoint();
        dragging_ = true;
        rubberBand_->setGeometry(QRect(dragOrigin_, QSize()));
        rubberBand_->show();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TraceChartView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (panButton_ != Qt::NoButton) {
        const QPointF moved = event->position() - panLast_;
        panLast_ = event->position();
        // Pans by the movement since the last event, so the plot follows the pointer.
        PanBy(moved.x(), moved.y());
    }
    if (dragging_) rubberBand_->setGeometry(QRect(dragOrigin_, pos).normalized());
    // The crosshair follows the pointer during pans and drags too.
    MoveCrosshair(pos);
    event->accept();
}

void TraceChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (panButton_ != Qt::NoButton && event->button() == panButton_) {
        panButton_ = Qt::NoButton;
        viewport()->unsetCursor();
        event->accept();
        return;
    }
    // Releases that end neither a pan nor a band go to QChartView.
    if (event->button() != Qt::LeftButton || !dragging_) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    rubberBand_->hide();
    event->accept();
    const QRectF plot = chart()->plotArea();
    const QRectF dragged = QRectF(chart()->mapFromScene(mapToScene(dragOrigin_)),
                                  chart()->mapFromScene(mapToScene(event->position().toPoint())))
                               .normalized()
                               .intersected(plot);
    // Under 5 px either way after clipping there is no zoom. Only a release within 5 px of the
    // press places a marker, so a thin drag does neither.
    if (dragged.width() < 5 || dragged.height() < 5) {  // a click, not a drag
        if (QLineF(dragOrigin_, event->position()).length() < 5) {
            PlaceMarkerAt(event->position().toPoint());
        }
        return;
    }
    // The bottom-left corner holds the lower offset and level, the top-right the higher ones.
    const QPointF low = PlotValue(dragged.bottomLeft()), high = PlotValue(dragged.topRight());
    SetRanges(std::pow(10.0, low.x()), std::pow(10.0, high.x()), low.y(), high.y());
}

void TraceChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Ends the band begun by the double click's first press, then zooms to the shown traces.
    dragging_ = false;
    rubberBand_->hide();
    ResetZoom();
    event->accept();
}

void TraceChartView::wheelEvent(QWheelEvent* event) {
    // One notch is 120 units. Example: two notches up zoom in by 1.25² = 1.5625; a negative delta
    // zooms out. With no vertical part the event is ignored and passed on.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    const QRectF plot = chart()->plotArea();
    const double logHz =
        PlotValue(QPointF(std::clamp(at.x(), plot.left(), plot.right()), at.y())).x();
    ZoomOffset(std::pow(10.0, logHz), std::pow(kZoomStep, steps));
    // The crosshair is placed again, as the offset under the pointer has changed.
    MoveCrosshair(event->position().toPoint());
    event->accept();
}

void TraceChartView::keyPressEvent(QKeyEvent* event) {
    const QRectF plot = chart()->plotArea();
    // Keys zoom about the centre of the range in logs, the geometric middle in Hz.
    const double centreHz = std::pow(10.0, (logFrom_ + logTo_) / 2);
    switch (event->key()) {
        case Qt::Key_Left:
            // Left pans as a drag to the right does, showing lower offsets; Up shows higher
            // levels.
            PanBy(kPanStep * plot.width(), 0);
            break;
        case Qt::Key_Right:
            PanBy(-kPanStep * plot.width(), 0);
            break;
        case Qt::Key_Up:
            PanBy(0, kPanStep * plot.height());
            break;
        case Qt::Key_Down:
            PanBy(0, -kPanStep * plot.height());
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomOffset(centreHz, kZoomStep);
            break;
        case Qt::Key_Minus:
            ZoomOffset(centreHz, 1 / kZoomStep);
            break;
        default:
            // Any other key goes to QChartView, and is not accepted here.
            QChartView::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TraceChartView::resizeEvent(QResizeEvent* event) {
    // A new size lays each series out for it (its outline is stroked again), and the points
    // reduced for the new width then lay it out a second time. Emptied first, the series skip
    // the first layout and are laid out once, with their new points.
    for (Curve& curve : curves_) {
        // Hidden series are left alone; VisibilityChanged reduces them when they are shown.
        if (curve.series->isVisible()) curve.series->clear();
    }
    // Cleared so UpdateSeries refills the emptied series even when the frame comes out the same as
    // before.
    reducedFor_.reset();
    QChartView::resizeEvent(event);
    UpdateSeries();  // when the plot area kept its size
}

void TraceChartView::leaveEvent(QEvent* event) {
    // With the pointer gone, the crosshair is hidden, and the status bar is told once if it was
    // shown.
    HideCrosshair();
    QChartView::leaveEvent(event);
}

}  // namespace quorrel
