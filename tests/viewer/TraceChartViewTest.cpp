// The chart on the offscreen platform: what it draws, compared pixel column by pixel column with
// where the trace's data lies for the axes it shows, after the zooms, wheel turns and resizes a
// user makes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/TraceFigures.h"
#include "tests/support/TraceBuilder.h"
#include "viewer/TraceChartView.h"
#include "viewer/TraceSet.h"

namespace quorrel {

namespace {

const QColor kTraceColor(0x1f, 0x77, 0xb4);

// A pixel the trace covers at least about half: much bluer than the white, grey or black
// around it.
bool TraceColoured(QRgb pixel) {
    return qBlue(pixel) - qRed(pixel) >= 70 && qBlue(pixel) - qGreen(pixel) >= 25;
}

// The least and greatest y of a line through points of increasing x, in each pixel column
// from `first` to `last` widened by `reach` on each side.
struct Extents {
    std::vector<double> low, high;
};

Extents ColumnExtents(const std::vector<QPointF>& line, int first, int last, double reach) {
    Extents e{std::vector<double>(last - first + 1, HUGE_VAL),
              std::vector<double>(last - first + 1, -HUGE_VAL)};
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], b = line[i + 1];
        const int from = std::max(first, static_cast<int>(std::floor(a.x() - reach)));
        const int to = std::min(last, static_cast<int>(std::floor(b.x() + reach)));
        for (int c = from; c <= to; ++c) {
            const double x0 = std::max(a.x(), c - reach), x1 = std::min(b.x(), c + 1 + reach);
            if (x0 > x1) continue;
            for (double x : {x0, x1}) {
                const double y =
                    b.x() > a.x() ? a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()) : a.y();
                e.low[c - first] = std::min(e.low[c - first], y);
                e.high[c - first] = std::max(e.high[c - first], y);
            }
        }
    }
    return e;
}

class TraceChartViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart.resize(900, 560);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    }

    void Open(const std::vector<TracePoint>& trace) {
        points = trace;
        chart.AddTrace(QStringLiteral("pll"), points, kTraceColor);
        chart.ResetZoom();
        QApplication::processEvents();
    }

    QWidget* Viewport() { return chart.viewport(); }

    void DragZoom(double fromHz, double fromDb, double toHz, double toDb) {
        const QPoint from = chart.ViewportPoint(fromHz, fromDb),
                     to = chart.ViewportPoint(toHz, toDb);
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(Viewport(), to);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, to);
        QApplication::processEvents();
    }

    // `notches` turns of the wheel at `at`, one event each: up zooms in, down out.
    void Wheel(const QPoint& at, int notches) {
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent wheel(at, Viewport()->mapToGlobal(at), QPoint(),
                              QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(Viewport(), &wheel);
            QApplication::processEvents();
        }
    }

    void Resize(int width, int height) {
        chart.resize(width, height);
        QApplication::processEvents();
    }

    // The plot area in the viewport's pixels.
    QRectF PlotRect() const {
        return chart.viewportTransform().mapRect(
            chart.chart()->mapRectToScene(chart.chart()->plotArea()));
    }

    // Grabs the plot and compares, in each pixel column, the rows the trace's colour covers
    // with the rows that the line through the trace's points crosses there, computed from the
    // points and the axes' ranges alone. Returns the share of columns that agree within a pixel
    // at both ends; any trace-coloured pixel outside the plot (but for the legend) fails.
    double Agreement(const std::string& step) {
        chart.HideCrosshair();
        QApplication::processEvents();
        const QImage image = Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF plot = PlotRect();
        const QRectF legend =
            chart.viewportTransform().mapRect(chart.chart()->legend()->sceneBoundingRect());

        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPointF centre(x + 0.5, y + 0.5);
                if (plot.adjusted(-1, -1, 1, 1).contains(centre) || legend.contains(centre)) {
                    continue;
                }
                if (TraceColoured(image.pixel(x, y))) ++outside;
            }
        }
        EXPECT_EQ(outside, 0) << step << ": trace pixels outside the plot";

        // The line through every point, in viewport pixels.
        const auto [fromHz, toHz] = chart.OffsetRange();
        const auto [fromDb, toDb] = chart.LevelRange();
        const double logFrom = std::log10(fromHz), logTo = std::log10(toHz);
        std::vector<QPointF> values;  // (log10 offset, level)
        if (derived) {
            values = *derived;
        } else {
            for (const TracePoint& p : points) {
                values.emplace_back(std::log10(double{p.xHz}), p.yMilliDbHz / 1000.0);
            }
        }
        std::vector<QPointF> line;
        for (const QPointF& v : values) {
            line.emplace_back(plot.left() + (v.x() - logFrom) / (logTo - logFrom) * plot.width(),
                              plot.top() + (toDb - v.y()) / (toDb - fromDb) * plot.height());
        }
        const int first = static_cast<int>(std::ceil(plot.left()));
        const int last = static_cast<int>(std::floor(plot.right())) - 1;
        // The drawn rows must hold the line's extent within the column, and lie within its
        // extent over the column and its neighbours: the pen is wider than a pixel, and a
        // reduced line runs anywhere within a column where the full one ran.
        const Extents inner = ColumnExtents(line, first, last, 0.0);
        const Extents outer = ColumnExtents(line, first, last, 1.0);

        int agree = 0, columns = 0;
        const double top = std::ceil(plot.top()), bottom = std::floor(plot.bottom()) - 1;
        std::string firstMiss;
        for (int c = first; c <= last; ++c) {
            int drawnTop = -1, drawnBottom = -1;
            for (int y = static_cast<int>(top); y <= bottom; ++y) {
                if (!TraceColoured(image.pixel(c, y))) continue;
                if (drawnTop < 0) drawnTop = y;
                drawnBottom = y;
            }
            // The rows, clipped to the plot; none where the line passes wholly above or below.
            const auto rows = [&](const Extents& e) {
                const double lo = std::max(e.low[c - first], top);
                const double hi = std::min(e.high[c - first], bottom);
                return std::pair(std::floor(lo), lo <= hi ? std::floor(hi) : -HUGE_VAL);
            };
            const auto [innerTop, innerBottom] = rows(inner);
            const auto [outerTop, outerBottom] = rows(outer);
            const bool same =
                drawnTop < 0 ? innerBottom == -HUGE_VAL
                             : (drawnTop >= outerTop - 1 && drawnBottom <= outerBottom + 1 &&
                                (innerBottom == -HUGE_VAL ||
                                 (drawnTop <= innerTop + 1 && drawnBottom >= innerBottom - 1)));
            ++columns;
            if (same) {
                ++agree;
            } else if (firstMiss.empty()) {
                firstMiss = "column " + std::to_string(c) + ": drawn " + std::to_string(drawnTop) +
                            ".." + std::to_string(drawnBottom) + ", data " +
                            std::to_string(innerTop) + ".." + std::to_string(innerBottom) +
                            " within " + std::to_string(outerTop) + ".." +
                            std::to_string(outerBottom);
            }
        }
        const double share = columns > 0 ? static_cast<double>(agree) / columns : 0;
        EXPECT_GE(share, 0.99) << step << ": " << columns - agree << " of " << columns
                               << " columns differ, first " << firstMiss;
        return share;
    }

    TraceChartView chart;
    std::vector<TracePoint> points;
    // What the chart is to draw when it draws more than the points themselves (smoothed, less
    // a reference), (log10 offset, level).
    std::optional<std::vector<QPointF>> derived;
};

TEST_F(TraceChartViewTest, DrawsWhereTheDataIsAfterZoomsWheelTurnsAndResizes) {
    // The reviewer's trace, and a shorter one that showed a segment outside the plot.
    for (const int count : {16001, 3201}) {
        SCOPED_TRACE(std::to_string(count) + " points");
        while (chart.TraceCount() > 0) chart.RemoveTrace(0);
        Resize(900, 560);
        Open(TraceBuilder::NoisyPll(count));
        Agreement("opened");

        // A zoom box over the plateau, then the wheel out, notch by notch, and resizes.
        DragZoom(100.0, -90.0, 1.0e5, -115.0);
        EXPECT_NEAR(chart.LevelRange().first, -115.0, 0.5);
        Agreement("zoom box");
        const QPoint centre = PlotRect().center().toPoint();
        for (int notch = 1; notch <= 3; ++notch) {
            Wheel(centre, -1);
            Agreement("wheel out " + std::to_string(notch));
        }
        Resize(700, 430);
        Agreement("narrower");
        Resize(1150, 720);
        Agreement("wider");
        Wheel(PlotRect().center().toPoint(), -6);
        Agreement("wheel out far");
        QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier,
                           PlotRect().center().toPoint());
        Agreement("shown whole");

        // Deep into the close-in noise, where a pixel holds few points and the nearest ones
        // lie far outside the plot; in, panned, and back out.
        DragZoom(40.0, -60.0, 60.0, -90.0);
        EXPECT_NEAR(chart.OffsetRange().first, 40.0, 1.0);
        EXPECT_NEAR(chart.LevelRange().second, -60.0, 1.0);
        Agreement("small zoom box");
        Wheel(PlotRect().center().toPoint(), 5);
        Agreement("wheel in");
        const QPoint from = PlotRect().center().toPoint();
        QTest::mousePress(Viewport(), Qt::MiddleButton, Qt::NoModifier, from);
        QTest::mouseMove(Viewport(), from + QPoint(150, -60));
        QTest::mouseRelease(Viewport(), Qt::MiddleButton, Qt::NoModifier, from + QPoint(150, -60));
        Agreement("panned");
        Wheel(PlotRect().topLeft().toPoint() + QPoint(20, 20), -4);
        Agreement("wheel out at the edge");
        Resize(820, 600);
        Agreement("resized");
    }
}

TEST_F(TraceChartViewTest, DrawsWhatItDerivesSmoothedAndLessAReference) {
    Open(TraceBuilder::NoisyPll(16001));
    // The reference in a colour the comparison does not take for the trace's.
    chart.AddTrace(QStringLiteral("reference"),
                   TraceBuilder::Curve(400, 10.0, 1.0e7, -70.0, -150.0), QColor(0x2c, 0xa0, 0x2c));
    TraceSet& set = *chart.Traces();
    const auto expect = [&](const std::string& step) {
        derived = set.At(0).Shown();
        Agreement(step);
    };
    set.SetSmoothing(0.02);
    chart.ResetZoom();
    expect("smoothed");
    DragZoom(100.0, -90.0, 1.0e5, -115.0);
    expect("smoothed, zoomed");
    set.SetReference(1);
    set.SetDifference(true);
    chart.ResetZoom();
    QApplication::processEvents();
    EXPECT_EQ(chart.chart()->axes(Qt::Vertical).front()->titleText(),
              QStringLiteral("L(f) \u2212 reference (dB)"));
    expect("difference, smoothed");
    set.SetSmoothing(0);
    expect("difference");
    // The crosshair reads the differences, in dB.
    const auto [low, high] = chart.LevelRange();
    chart.MoveCrosshair(chart.ViewportPoint(1.0e4, (low + high) / 2));
    ASSERT_TRUE(chart.CrosshairReadout());
    const double at = chart.CrosshairReadout()->offsetHz;
    EXPECT_EQ(chart.CrosshairReadout()->levels[0], set.ShownLevelAt(0, at));
    EXPECT_NEAR(*set.ShownLevelAt(0, at), *TraceFigures::LevelAt(points, at) - *set.LevelAt(1, at),
                1e-9);
    QSignalSpy readout(&chart, &TraceChartView::readoutChanged);
    chart.MoveCrosshair(chart.ViewportPoint(1.0e4, (low + high) / 2) + QPoint(1, 0));
    ASSERT_EQ(readout.count(), 1);
    EXPECT_TRUE(readout.front().front().toString().contains(QStringLiteral(" dB   ")));
    EXPECT_FALSE(readout.front().front().toString().contains(QStringLiteral("dBc/Hz")));
    Resize(700, 430);
    expect("difference, narrower");
}

TEST_F(TraceChartViewTest, ZoomStaysWithinADecadeOfTheDataAndPansByDragAndKeys) {
    Open(TraceBuilder::Curve(400, 10.0, 1.0e7));
    const auto logRange = [&] {
        const auto [from, to] = chart.OffsetRange();
        return std::pair(std::log10(from), std::log10(to));
    };

    // Out as far as it goes: a decade beyond the data on each side, whatever the wheel does.
    Wheel(PlotRect().center().toPoint(), -40);
    EXPECT_NEAR(logRange().first, 0.0, 1e-9);
    EXPECT_NEAR(logRange().second, 8.0, 1e-9);
    chart.ResetZoom();

    // A middle-button or Shift drag moves the plot with the pointer, on both axes.
    for (const auto& [button, modifiers] :
         {std::pair(Qt::MiddleButton, Qt::KeyboardModifiers(Qt::NoModifier)),
          std::pair(Qt::LeftButton, Qt::KeyboardModifiers(Qt::ShiftModifier))}) {
        DragZoom(1.0e3, -100.0, 1.0e5, -140.0);
        const auto zoomedLevels = chart.LevelRange();
        const QPoint from = chart.ViewportPoint(1.0e4, -120.0), to = from + QPoint(-120, 40);
        QTest::mousePress(Viewport(), button, modifiers, from);
        QTest::mouseMove(Viewport(), from + QPoint(-60, 20));
        QTest::mouseMove(Viewport(), to);
        QTest::mouseRelease(Viewport(), button, modifiers, to);
        const QPoint now = chart.ViewportPoint(1.0e4, -120.0);
        EXPECT_NEAR(now.x(), to.x(), 1) << button;
        EXPECT_NEAR(now.y(), to.y(), 1) << button;
        EXPECT_NEAR(chart.LevelRange().second - chart.LevelRange().first,
                    zoomedLevels.second - zoomedLevels.first, 1e-9);
        chart.ResetZoom();
    }

    // Keys: the arrows pan by a tenth of the plot, + and - zoom the offsets about the middle.
    DragZoom(1.0e3, -100.0, 1.0e5, -140.0);
    struct KeyCase {
        Qt::Key key;
        double from, to;    // the offsets' ends then, as shares of the span before (log10)
        double levelShift;  // the levels' shift, as a share of their span
    };
    const double in = (1 - 1 / 1.25) / 2;
    for (const KeyCase& c :
         {KeyCase{Qt::Key_Right, 0.1, 1.1, 0}, KeyCase{Qt::Key_Left, -0.1, 0.9, 0},
          KeyCase{Qt::Key_Up, 0, 1, 0.1}, KeyCase{Qt::Key_Down, 0, 1, -0.1},
          KeyCase{Qt::Key_Plus, in, 1 - in, 0}, KeyCase{Qt::Key_Minus, -0.125, 1.125, 0}}) {
        const auto [from, to] = logRange();
        const auto [low, high] = chart.LevelRange();
        QTest::keyClick(&chart, c.key);
        EXPECT_NEAR(logRange().first, from + c.from * (to - from), 1e-9) << c.key;
        EXPECT_NEAR(logRange().second, from + c.to * (to - from), 1e-9) << c.key;
        EXPECT_NEAR(chart.LevelRange().first, low + c.levelShift * (high - low), 1e-9) << c.key;
        EXPECT_NEAR(chart.LevelRange().second, high + c.levelShift * (high - low), 1e-9) << c.key;
    }

    // Panned against the limit, the range stops there and keeps its span.
    const auto [from, to] = logRange();
    for (int i = 0; i < 60; ++i) QTest::keyClick(&chart, Qt::Key_Left);
    EXPECT_NEAR(logRange().first, 0.0, 1e-9);
    EXPECT_NEAR(logRange().second, to - from, 1e-9);
    Agreement("panned to the limit");
}

TEST_F(TraceChartViewTest, NarrowPlotsShowFewerOffsetLabelsNeverCutOnes) {
    Open(TraceBuilder::Curve(400, 10.0, 1.0e7));
    for (const QSize size : {QSize(900, 560), QSize(600, 400), QSize(420, 300), QSize(320, 240)}) {
        for (const auto& [fromHz, toHz] : {std::pair(10.0, 1.0e7), std::pair(1.0e3, 1.0e5),
                                           std::pair(1.0e3, 5.0e3), std::pair(1.0e3, 1.1e3)}) {
            Resize(size.width(), size.height());
            chart.SetOffsetRange(fromHz, toHz);
            QApplication::processEvents();
            int labels = 0;
            for (QGraphicsItem* item : chart.scene()->items()) {
                const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                if (text == nullptr || !text->isVisible()) continue;
                EXPECT_FALSE(text->toPlainText().contains(QChar(0x2026)) ||
                             text->toPlainText().contains(QStringLiteral("...")))
                    << size.width() << " px, " << fromHz
                    << " Hz: " << text->toPlainText().toStdString();
            }
            for (const auto& label : chart.OffsetLabels()) labels += !label.first.isEmpty();
            EXPECT_GE(labels, 2) << size.width() << " px, " << fromHz << " Hz";
        }
    }
}

}  // namespace

}  // namespace quorrel
