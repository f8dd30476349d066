// The viewer window on the offscreen platform: traces in, the chart's series and axes, the side
// panel's figures, the crosshair, zoom, hiding and removing, and what it exports.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHelpEvent>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMimeData>
#include <QProcess>
#include <QScatterSeries>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "analysis/CarrierNormalisation.h"
#include "analysis/FiguresWriter.h"
#include "analysis/LimitMask.h"
#include "analysis/TraceFigures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"
#include "viewer/FiguresPanel.h"
#include "viewer/FrequencyText.h"
#include "viewer/PathBytes.h"
#include "viewer/ReportActions.h"
#include "viewer/TraceChartView.h"
#include "viewer/TraceSet.h"
#include "viewer/ViewerEntry.h"
#include "viewer/ViewerWindow.h"

namespace quorrel {

namespace {

// Two traces and a text file that carries the trace extension.
class ViewerWindowTest : public ::testing::Test {
protected:
    // By the other tests, the wide trace has 40 points from 10 Hz to 10 MHz and starts at −80
    // dBc/Hz. The narrow trace has 25 points from 1 kHz to 100 kHz.
    void SetUp() override {
        wide = TraceBuilder::Curve(40, 10.0, 1.0e7, -80.0, -160.0);
        narrow = TraceBuilder::Curve(25, 1.0e3, 1.0e5, -110.0, -140.0);
        TraceBuilder().Block({.points = wide}).Write(dir / "wide.lpt");
        TraceBuilder().Block({.points = narrow}).Write(dir / "Narrow.LPT");
        // The text file has the trace extension, so only the reader can reject it.
        WriteBytes(dir / "notes.lpt", {'n', 'o', 't', 'e', 's', '\n'});
        // Failures go only to the status bar and to LastFailures, so no message box waits for an
        // answer.
        window.SetMessagesShown(false);
        window.resize(1000, 640);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Returns the file's full path in the temporary folder as a QString.
    QString Path(const char* name) const { return QString::fromStdString(dir / name); }

    // processEvents lets queued layout and drawing happen before the chart is read.
    void OpenBoth() {
        ASSERT_TRUE(window.OpenFiles({Path("wide.lpt"), Path("Narrow.LPT")}));
        QApplication::processEvents();
    }

    TempDir dir;
    std::vector<TracePoint> wide, narrow;
    ViewerWindow window;
};

// Maps trace points to the chart's coordinates: x is the log10 of the offset, and y is the level
// in dB from the whole milli-dB. For example, {1000 Hz, −120000} becomes (3, −120).
std::vector<QPointF> Plotted(const std::vector<TracePoint>& points) {
    std::vector<QPointF> plotted;
    for (const TracePoint& p : points) {
        plotted.emplace_back(std::log10(static_cast<double>(p.xHz)), p.yMilliDbHz / 1000.0);
    }
    return plotted;
}

TEST_F(ViewerWindowTest, OpensOneSeriesPerTraceWithItsPointsAndReportsTheOneThatFails) {
    // The unreadable file sits between the two good ones: both good traces still open in their
    // order, and the call returns false.
    EXPECT_FALSE(window.OpenFiles({Path("wide.lpt"), Path("notes.lpt"), Path("Narrow.LPT")}));

    ASSERT_EQ(window.TraceCount(), 2);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorrel Viewer - wide.lpt, Narrow.LPT"));
    const std::vector<TracePoint>* expected[] = {&wide, &narrow};
    for (int i = 0; i < 2; ++i) {
        // With only 40 and 25 points, each series must hold the trace's points exactly, unreduced.
        const QList<QPointF> series = window.Chart()->Series(i)->points();
        EXPECT_EQ(std::vector<QPointF>(series.begin(), series.end()), Plotted(*expected[i]));
    }
    EXPECT_EQ(window.Chart()->Series(1)->name(), QStringLiteral("Narrow.LPT"));

    // The axes span both traces: offsets exactly, levels widened to the grid.
    const auto [fromHz, toHz] = window.Chart()->OffsetRange();
    // The tolerance is relative, a billionth of the value.
    EXPECT_NEAR(fromHz, wide.front().xHz, 1e-9 * fromHz);
    EXPECT_NEAR(toHz, wide.back().xHz, 1e-9 * toHz);
    const auto [fromDb, toDb] = window.Chart()->LevelRange();
    for (const auto* points : expected) {
        for (const TracePoint& p : *points) {
            EXPECT_GE(p.yMilliDbHz / 1000.0, fromDb);
            EXPECT_LE(p.yMilliDbHz / 1000.0, toDb);
        }
    }
    // The levels span 80 dB, from −80 to −160. Widening them to the grid must add less than 40 dB
    // more.
    EXPECT_LT(toDb - fromDb, 120.0);

    // The failure, with the reader's reason, in the status bar and the message's lines.
    ASSERT_EQ(window.LastFailures().size(), 1);
    EXPECT_TRUE(window.LastFailures()[0].startsWith(Path("notes.lpt") + QStringLiteral(": ")));
    // The reason after ": " must not be empty.
    EXPECT_GT(window.LastFailures()[0].size(), Path("notes.lpt").size() + 2);
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(window.LastFailures()[0]));
}

TEST_F(ViewerWindowTest, TraceWithoutFiguresIsDrawnAsItIsAndSaysWhy) {
    // Offsets that turn back: every point is drawn, in the file's order; no figure is given.
    const std::vector<TracePoint> back = {{100.0f, -90000}, {1000.0f, -120000}, {500.0f, -110000}};
    // The third offset, 500 Hz, lies below the second, 1 kHz, so the offsets do not increase.
    TraceBuilder().Block({.points = back}).Write(dir / "back.lpt");
    ASSERT_TRUE(window.OpenFiles({Path("back.lpt")}));
    const QList<QPointF> series = window.Chart()->Series(0)->points();
    EXPECT_EQ(std::vector<QPointF>(series.begin(), series.end()), Plotted(back));
    EXPECT_EQ(window.Panel()->FigureText(0, "error"),
              QStringLiteral("No figures: offsets do not increase"));
    EXPECT_TRUE(window.Panel()->Report(0).error);
    // ViewportPoint turns an (offset in Hz, level in dB) pair into a viewport pixel. A trace
    // without figures gives the readout no level.
    window.Chart()->MoveCrosshair(window.Chart()->ViewportPoint(300.0, -100.0));
    ASSERT_TRUE(window.Chart()->CrosshairReadout());
    EXPECT_FALSE(window.Chart()->CrosshairReadout()->levels[0]);
}

TEST_F(ViewerWindowTest, FiguresBeyondADoubleShowTheirReasonInThePanelAndTheNote) {
    const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    // Both points sit at the largest int32 in milli-dB, about 2.1 million dB. The linear power is
    // beyond a double, so only the integrated level in dBc can be shown.
    TraceBuilder().Block({.points = {{1.0f, highest}, {2.0f, highest}}}).Write(dir / "high.lpt");
    ASSERT_TRUE(window.OpenFiles({Path("high.lpt")}));
    FiguresPanel& panel = *window.Panel();
    // The band from 1 Hz to 2 Hz covers both points.
    panel.SetBandText(QStringLiteral("1"), QStringLiteral("2"));
    // Four significant digits, as every figure the viewer shows.
    EXPECT_EQ(panel.FigureText(0, "integrated"), QStringLiteral("2147000 dBc"));
    // Without a carrier, jitter shows a dash and a hint instead of an error.
    EXPECT_EQ(panel.FigureText(0, "jitter"), QStringLiteral("\u2014 (give a carrier)"));
    const QString reason =
        QStringLiteral("too large for a double: phase (rad), phase (deg), residual FM (Hz)");
    EXPECT_EQ(panel.FigureText(0, "phase"), reason);
    EXPECT_EQ(panel.FigureText(0, "fm"), reason);
    EXPECT_TRUE(window.Chart()->Note().contains(reason)) << window.Chart()->Note().toStdString();

    // With a 1 GHz carrier, jitter is computed and also overflows, so it joins the list in its
    // place among the other figures.
    panel.SetCarrierText(QStringLiteral("1G"));
    EXPECT_EQ(panel.FigureText(0, "jitter"),
              QStringLiteral("too large for a double: phase (rad), phase (deg), jitter (s), "
                             "residual FM (Hz)"));
}

TEST_F(ViewerWindowTest, OffsetAxisIsLabelledAtDecadesInEngineeringForm) {
    OpenBoth();
    QStringList labels;
    for (const auto& [label, at] : window.Chart()->OffsetLabels()) {
        labels.push_back(label);
        // Each label sits at a whole power of ten: 10 to the rounded position equals 10 to the
        // position.
        EXPECT_DOUBLE_EQ(std::pow(10.0, std::round(at)), std::pow(10.0, at));
    }
    EXPECT_EQ(labels, QStringList({"10", "100", "1k", "10k", "100k", "1M", "10M"}));
}

TEST_F(ViewerWindowTest, LongTraceIsReducedToEachColumnsFirstLastLowestAndHighestPoint) {
    // 32000 points are many more than the plot's pixel columns, so the series must be reduced.
    std::vector<TracePoint> points = TraceBuilder::Curve(32000, 10.0, 1.0e7, -80.0, -160.0);
    // A single-point spur and a single-point notch must survive as their columns' highest and
    // lowest points.
    points[12345].yMilliDbHz = -20000;   // a spur one point wide
    points[23456].yMilliDbHz = -190000;  // a notch
    TraceBuilder().Block({.points = points}).Write(dir / "long.lpt");
    ASSERT_TRUE(window.OpenFiles({Path("long.lpt")}));
    QApplication::processEvents();

    const QList<QPointF> series = window.Chart()->Series(0)->points();
    const int columns = static_cast<int>(std::ceil(window.Chart()->chart()->plotArea().width()));
    // At most four points per pixel column.
    EXPECT_LE(series.size(), 4 * (columns + 1));
    const std::vector<QPointF> all = Plotted(points);
    for (std::size_t i : {std::size_t{0}, std::size_t{12345}, std::size_t{23456}, all.size() - 1}) {
        EXPECT_TRUE(series.contains(all[i])) << "point " << i;
    }
    // Every drawn point is one of the trace's own points: none is averaged or invented.
    for (const QPointF& p : series) EXPECT_NE(std::find(all.begin(), all.end(), p), all.end());

    // Zoomed in between the spur's neighbours, the series is the trace there: the spur, and
    // the lines to its neighbours cut a little beyond the plot's edges.
    const double at = points[12345].xHz;
    // A range of ±0.001 % around the spur holds no other trace point. The series is then the spur
    // plus the two lines to its neighbours, cut just beyond the edges.
    window.Chart()->SetOffsetRange(at * 0.99999, at * 1.00001);
    const QList<QPointF> zoomed = window.Chart()->Series(0)->points();
    ASSERT_EQ(zoomed.size(), 3);
    EXPECT_EQ(zoomed[1], all[12345]);
    // The cross product of (b − a) and (p − a) is near zero when p lies on the line through a and
    // b. The tolerance scales with the x distance between a and b.
    const auto onLine = [](const QPointF& a, const QPointF& b, const QPointF& p) {
        return std::abs((b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x())) <
               1e-9 * std::abs(b.x() - a.x());
    };
    EXPECT_LT(zoomed[0].x(), std::log10(at * 0.99999));
    EXPECT_GT(zoomed[0].x(), all[12344].x());
    EXPECT_TRUE(onLine(all[12344], all[12345], zoomed[0]));
    EXPECT_GT(zoomed[2].x(), std::log10(at * 1.00001));
    EXPECT_LT(zoomed[2].x(), all[12346].x());
    EXPECT_TRUE(onLine(all[12345], all[12346], zoomed[2]));
}

TEST_F(ViewerWindowTest, ViewDrawsAfterResizesWhatAFreshDrawingShows) {
    // The view keeps still items as pixmaps; after the plot is laid out again they must show
    // what drawing them afresh shows, labels and legend included.
    OpenBoth();
    window.resize(1100, 700);
    QApplication::processEvents();
    window.resize(1000, 640);
    QApplication::processEvents();
    QWidget* viewport = window.Chart()->viewport();
    // The first grab uses the cached pixmaps. The second grab is made after every item's cache is
    // turned off.
    const QImage cached = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QGraphicsItem* item : window.Chart()->scene()->items()) {
        item->setCacheMode(QGraphicsItem::NoCache);
    }
    const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(cached.size(), fresh.size());
    int differing = 0;
    for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
            const QRgb a = cached.pixel(x, y), b = fresh.pixel(x, y);
            // Only pixels whose grey levels differ by more than 64 count, so antialiasing
            // differences are ignored. The allowance is one pixel in 2000.
            if (std::abs(qGray(a) - qGray(b)) > 64) ++differing;
        }
    }
    EXPECT_LT(differing, fresh.width() * fresh.height() / 2000);

    // Each line holds its trace's points after a resize, one hidden meanwhile too once shown.
    const std::vector<TracePoint>* expected[] = {&wide, &narrow};
    const auto expectPoints = [&] {
        for (int i = 0; i < 2; ++i) {
            const QList<QPointF> series = window.Chart()->Series(i)->points();
            EXPECT_EQ(std::vector<QPointF>(series.begin(), series.end()), Plotted(*expected[i]));
        }
    };
    expectPoints();
    // The narrow line is hidden while the window is resized. Once shown again, it must hold all
    // its points rather than stale ones.
    window.Chart()->SetTraceVisible(1, false);
    window.resize(1040, 660);
    QApplication::processEvents();
    window.Chart()->SetTraceVisible(1, true);
    expectPoints();
}

TEST_F(ViewerWindowTest, SidePanelShowsTheFiguresOfTheAnalysisForItsBandAndCarrier) {
    OpenBoth();
    FiguresPanel& panel = *window.Panel();
    // The band and the carrier are typed key by key, as a user types them.
    QTest::keyClicks(panel.FromField(), "2k");
    QTest::keyClicks(panel.ToField(), "1.5M");
    QTest::keyClicks(panel.CarrierField(), "100M");

    FigureRequest request;
    request.bands = {{2e3, 1.5e6}};
    request.carrierHz = 1e8;
    // These spots are the decades from 10 Hz to 10 MHz. The check on the spot count below holds
    // them to the panel's own list.
    request.spotsHz = {10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
    const TraceReport expected = TraceFigures::Compute(wide, request);
    const TraceReport& shown = panel.Report(0);
    ASSERT_EQ(shown.bands.size(), 1u);
    const BandFigures& band = shown.bands[0];
    // The typed band lies within the wide trace, so it is not clipped.
    EXPECT_EQ(band.clipped.fromHz, 2e3);
    EXPECT_EQ(band.clipped.toHz, 1.5e6);
    EXPECT_EQ(band.integratedDbc, expected.bands[0].integratedDbc);
    EXPECT_EQ(band.phaseRad, expected.bands[0].phaseRad);
    EXPECT_EQ(band.phaseDeg, expected.bands[0].phaseDeg);
    EXPECT_EQ(band.jitterS, expected.bands[0].jitterS);
    EXPECT_EQ(band.residualFmHz, expected.bands[0].residualFmHz);
    ASSERT_EQ(shown.spot.size(), expected.spot.size());
    for (std::size_t i = 0; i < shown.spot.size(); ++i) {
        EXPECT_EQ(shown.spot[i].dbcHz, expected.spot[i].dbcHz);
    }
    // The panel prints figures with FrequencyText::Significant, followed by the unit.
    EXPECT_EQ(panel.FigureText(0, "integrated"),
              FrequencyText::Significant(*expected.bands[0].integratedDbc) + " dBc");
    EXPECT_EQ(panel.FigureText(0, "spot:1000"),
              FrequencyText::Significant(*expected.spot[2].dbcHz) + " dBc/Hz");
    // The phase is shown in radians, with degrees in parentheses.
    EXPECT_EQ(panel.FigureText(0, "phase"),
              FrequencyText::Figure(*expected.bands[0].phaseRad, "rad") + " (" +
                  FrequencyText::Significant(*expected.bands[0].phaseDeg) + "\u00b0)");
    EXPECT_TRUE(panel.FigureText(0, "jitter").endsWith(QStringLiteral("s")));

    // The plot carries the same figures in its note.
    EXPECT_TRUE(window.Chart()->Note().contains(panel.FigureText(0, "integrated")));
    // The note also carries the second trace's figures, not just the first's.
    EXPECT_TRUE(window.Chart()->Note().contains(panel.FigureText(1, "jitter")));

    // The narrow trace's band is clipped to it: 2 kHz to its last offset.
    EXPECT_EQ(panel.Report(1).bands[0].clipped.toHz, narrow.back().xHz);

    // A field that holds no frequency gives no figures until it is put right.
    panel.ToField()->setText(QStringLiteral("1.5m"));
    // A lowercase "m" is not accepted as a frequency suffix here, so there is no request and every
    // figure shows a dash.
    EXPECT_FALSE(panel.Request());
    EXPECT_EQ(panel.FigureText(0, "integrated"), QStringLiteral("\u2014"));
    EXPECT_FALSE(panel.FieldError().isEmpty());
    // "1k" parses, but it lies below From (2k), so the request is still refused.
    panel.ToField()->setText(QStringLiteral("1k"));  // below From
    EXPECT_FALSE(panel.Request());
    // An empty To means up to each trace's last offset. An empty carrier leaves jitter unset.
    panel.ToField()->clear();
    panel.CarrierField()->clear();
    EXPECT_EQ(panel.Report(0).bands[0].clipped.toHz, wide.back().xHz);
    EXPECT_FALSE(panel.Report(0).bands[0].jitterS);
    panel.FromField()->clear();
    // With no band and no carrier left, the note is empty.
    EXPECT_TRUE(window.Chart()->Note().isEmpty());
}

TEST_F(ViewerWindowTest, CrosshairReadsEachTracesLevelByTheFiguresModel) {
    OpenBoth();
    TraceChartView& chart = *window.Chart();
    QTest::mouseMove(chart.viewport(), chart.ViewportPoint(5.0e3, -120.0));
    QApplication::processEvents();

    const std::optional<TraceChartView::Readout> readout = chart.CrosshairReadout();
    ASSERT_TRUE(readout);
    // Within the pixel the cursor stands on.
    EXPECT_NEAR(std::log10(readout->offsetHz), std::log10(5.0e3), 0.02);
    // The readout's offset must lie within 0.02 decade of 5 kHz, about the width of a pixel.
    ASSERT_EQ(readout->levels.size(), 2u);
    // The readout uses TraceFigures::LevelAt, the same model as the figures, and is compared
    // exactly.
    EXPECT_EQ(readout->levels[0], TraceFigures::LevelAt(wide, readout->offsetHz));
    EXPECT_EQ(readout->levels[1], TraceFigures::LevelAt(narrow, readout->offsetHz));
    ASSERT_TRUE(readout->levels[1]);
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(
        FrequencyText::Significant(*readout->levels[1])));

    // Beyond the narrow trace only the wide one reads.
    chart.MoveCrosshair(chart.ViewportPoint(2.0e6, -120.0));
    // 2 MHz lies past the narrow trace's 100 kHz end.
    ASSERT_TRUE(chart.CrosshairReadout());
    EXPECT_TRUE(chart.CrosshairReadout()->levels[0]);
    EXPECT_FALSE(chart.CrosshairReadout()->levels[1]);

    // Off the plot the crosshair goes.
    chart.MoveCrosshair(QPoint(1, 1));
    // (1, 1) lies in the view's margin, outside the plot area.
    EXPECT_FALSE(chart.CrosshairShown());
}

TEST_F(ViewerWindowTest, HideRemoveAndZoom) {
    OpenBoth();
    TraceChartView& chart = *window.Chart();

    // Hidden from the panel: gone from the plot and the readout.
    auto* shown = window.Panel()->findChildren<QCheckBox*>().at(0);
    // The first check box in the panel belongs to trace 0, the wide one.
    shown->click();
    EXPECT_FALSE(chart.TraceVisible(0));
    EXPECT_FALSE(chart.Series(0)->isVisible());
    chart.MoveCrosshair(chart.ViewportPoint(5.0e3, -120.0));
    ASSERT_TRUE(chart.CrosshairReadout());
    EXPECT_FALSE(chart.CrosshairReadout()->levels[0]);
    // Everything shown is now the narrow trace.
    chart.ResetZoom();
    // Only the visible traces are fitted, so the range now starts at the narrow trace's 1 kHz.
    EXPECT_NEAR(chart.OffsetRange().first, narrow.front().xHz, 1e-6);
    shown->click();
    EXPECT_TRUE(chart.TraceVisible(0));

    // The wheel zooms the offsets about the cursor; the levels stay.
    chart.ResetZoom();
    const auto levels = chart.LevelRange();
    const QPoint at = chart.ViewportPoint(1.0e4, -120.0);
    // An angle delta of 240 is two wheel notches of 120. Six decades become 6 / 1.5625 ≈ 3.84, and
    // 1.5625 is 1.25 squared.
    QWheelEvent wheel(at, chart.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart.viewport(), &wheel);
    const auto [fromHz, toHz] = chart.OffsetRange();
    EXPECT_NEAR(std::log10(toHz / fromHz), 6.0 / 1.5625, 1e-9);
    // The offset under the cursor stays within a pixel of where it was.
    EXPECT_NEAR(chart.ViewportPoint(1.0e4, -120.0).x(), at.x(), 1.0);
    EXPECT_EQ(chart.LevelRange(), levels);

    // A drag zooms to its rectangle on both axes; a double-click shows everything again.
    const QPoint from = chart.ViewportPoint(1.0e3, -100.0), to = chart.ViewportPoint(1.0e5, -140.0);
    // Dragging from (1 kHz, −100 dB) to (100 kHz, −140 dB) gives those ranges, within 0.02 decade
    // and 0.5 dB.
    QTest::mousePress(chart.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(chart.viewport(), to);
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_NEAR(std::log10(chart.OffsetRange().first), 3.0, 0.02);
    EXPECT_NEAR(std::log10(chart.OffsetRange().second), 5.0, 0.02);
    EXPECT_NEAR(chart.LevelRange().first, -140.0, 0.5);
    EXPECT_NEAR(chart.LevelRange().second, -100.0, 0.5);
    // The double-click resets to the wide trace's whole span. The wider tolerance at the top
    // allows for the 10 MHz offset stored as a float.
    QTest::mouseDClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_NEAR(chart.OffsetRange().first, wide.front().xHz, 1e-6);
    EXPECT_NEAR(chart.OffsetRange().second, wide.back().xHz, 1e-2);
    chart.SetOffsetRange(1e3, 1e4);
    // The Reset Zoom action does the same as the double-click.
    window.Action("Reset Zoom")->trigger();
    EXPECT_NEAR(chart.OffsetRange().second, wide.back().xHz, 1e-2);

    // Removed from the panel: gone from the plot, the panel and the title.
    window.Panel()->findChildren<QToolButton*>().at(0)->click();
    // The first tool button in the panel removes trace 0.
    ASSERT_EQ(window.TraceCount(), 1);
    EXPECT_EQ(chart.TraceCount(), 1);
    EXPECT_EQ(window.Panel()->TraceCount(), 1);
    EXPECT_EQ(chart.Series(0)->name(), QStringLiteral("Narrow.LPT"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorrel Viewer - Narrow.LPT"));
}

TEST_F(ViewerWindowTest, ExportsEachFormatSoItsReaderTakesIt) {
    OpenBoth();
    window.Chart()->MoveCrosshair(window.Chart()->ViewportPoint(5.0e3, -120.0));
    QString error;

    // The exported PNG must have exactly the requested size, whatever the window's size.
    ASSERT_TRUE(window.ExportPlot(Path("plot.png"), {.size = QSize(900, 560)}, &error))
        << error.toStdString();
    const QImage image(Path("plot.png"));
    EXPECT_EQ(image.size(), QSize(900, 560));
    // The chart is back at its own size afterwards.
    EXPECT_EQ(window.Chart()->chart()->size(), QSizeF(window.Chart()->viewport()->size()));

    // The upper-case extension still selects SVG.
    ASSERT_TRUE(window.ExportPlot(Path("plot.SVG"), {.size = QSize(800, 500)}, &error));
    QSvgRenderer svg(Path("plot.SVG"));
    EXPECT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 800, 500));
    // Lines and text, not pictures of the view's cached items.
    const std::string svgText = ReadFile(dir / "plot.SVG");
    // With no <image> elements, the SVG holds vector drawing. The axis label 100k appears as a
    // text node.
    EXPECT_EQ(svgText.find("<image"), std::string::npos);
    EXPECT_NE(svgText.find(">100k<"), std::string::npos);

    // A PDF is a page of paper, landscape, whatever the size: A4 unless Letter is asked for.
    for (const auto& [page, mediaBox] : {std::pair{QPageSize::A4, "/MediaBox [0 0 842"},
                                         {QPageSize::Letter, "/MediaBox [0 0 792"}}) {
        // Each PDF is landscape whatever the size asked for: 842 points wide on A4 and 792 on
        // Letter.
        ASSERT_TRUE(
            window.ExportPlot(Path("plot.pdf"), {.size = QSize(800, 500), .page = page}, &error));
        const std::string pdf = ReadFile(dir / "plot.pdf");
        EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
        EXPECT_NE(pdf.find("/Type /Page\n"), std::string::npos);
        EXPECT_NE(pdf.find(mediaBox), std::string::npos);
    }

    // An unknown format writes nothing and leaves a good file as it was.
    WriteBytes(dir / "plot.gif", {'G', 'I', 'F'});
    // The unknown .gif extension is refused before anything is written, so the three bytes put
    // there remain.
    EXPECT_FALSE(window.ExportPlot(Path("plot.gif"), {.size = QSize(800, 500)}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadFile(dir / "plot.gif"), "GIF");
    // A path in a folder that does not exist also fails.
    EXPECT_FALSE(window.ExportPlot(Path("no/such/plot.png"), {.size = QSize(800, 500)}, &error));
}

TEST_F(ViewerWindowTest, ExportsTheFiguresWithTheColumnsOfQuorrelFigures) {
    OpenBoth();
    window.Panel()->SetBandText(QStringLiteral("1k"), QStringLiteral("100k"));
    window.Panel()->SetCarrierText(QStringLiteral("10M"));
    QString error;
    ASSERT_TRUE(window.ExportFigures(Path("figures.csv"), &error)) << error.toStdString();

    const QStringList lines =
        QString::fromStdString(ReadFile(dir / "figures.csv")).split('\n', Qt::SkipEmptyParts);
    // A header line and one row for each trace.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0],
              "file,points,first_hz,last_hz,from_hz,to_hz,integrated_dbc,phase_rad,phase_deg,"
              "jitter_s,residual_fm_hz,L_1_hz,L_10_hz,L_100_hz,L_1000_hz,L_10000_hz,L_100000_hz,"
              "L_1000000_hz,L_10000000_hz,L_100000000_hz,error");
    const QStringList row = lines[1].split(',');
    // Twenty-one columns, as the header names them.
    ASSERT_EQ(row.size(), 21);
    EXPECT_EQ(row[0], Path("wide.lpt"));
    EXPECT_EQ(row[1], QStringLiteral("40"));
    // The expected figures for the wide trace, taken over 1 kHz to 100 kHz with a 10 MHz carrier.
    const BandFigures band = TraceFigures::Band(wide, {1e3, 1e5}, 1e7);
    EXPECT_EQ(row[6].toStdString(), FiguresWriter::Number(*band.integratedDbc));
    EXPECT_EQ(row[9].toStdString(), FiguresWriter::Number(*band.jitterS));
    // Column 11 is L_1_hz. It is empty because the wide trace starts at 10 Hz.
    EXPECT_EQ(row[11], QString());  // 1 Hz lies outside the trace
    // Column 14 is L_1000_hz, the wide trace's level at 1 kHz.
    EXPECT_EQ(row[14].toStdString(), FiguresWriter::Number(*TraceFigures::LevelAt(wide, 1e3)));
    EXPECT_TRUE(lines[2].startsWith(Path("Narrow.LPT") + QStringLiteral(",25,")));
}

TEST_F(ViewerWindowTest, TraceOpenAlreadyIsNotAddedAgainByAnyName) {
    ASSERT_TRUE(window.OpenFiles({Path("wide.lpt")}));
    const std::string link = dir / "link.lpt";
    std::filesystem::create_symlink(dir / "wide.lpt", link);
    // The same file by another spelling, by a link, and twice in one list: only Narrow is new.
    ASSERT_TRUE(
        window.OpenFiles({QString::fromStdString(dir / ".") + QStringLiteral("/wide.lpt"),
                          QString::fromStdString(link), Path("Narrow.LPT"), Path("Narrow.LPT")}));
    // The "/." path, the symlink and the second Narrow.LPT all name files already open, so they
    // are skipped.
    ASSERT_EQ(window.TraceCount(), 2);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorrel Viewer - wide.lpt, Narrow.LPT"));
    EXPECT_EQ(window.Chart()->TraceCount(), 2);
    EXPECT_EQ(window.Panel()->TraceCount(), 2);
    // The two traces get different colours.
    EXPECT_NE(window.Chart()->Series(0)->color(), window.Chart()->Series(1)->color());

    // Asking for an open trace again still returns true, and the status bar names it.
    ASSERT_TRUE(window.OpenFiles({Path("wide.lpt")}));
    EXPECT_EQ(window.TraceCount(), 2);
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("wide.lpt")));
}

TEST_F(ViewerWindowTest, EachTracesFiguresGiveTheBandTheyWereTakenOver) {
    OpenBoth();
    FiguresPanel& panel = *window.Panel();
    TraceChartView& chart = *window.Chart();
    const QColor wideColor = chart.Series(0)->color(), narrowColor = chart.Series(1)->color();
    // Wider than the narrow trace: each takes the band within its own span.
    panel.SetBandText(QStringLiteral("100"), QStringLiteral("1 MHz"));
    // The wide trace takes the whole band. The narrow trace's band is clipped to its own 1 kHz to
    // 100 kHz.
    EXPECT_EQ(panel.FigureText(0, "band"), QStringLiteral("100 Hz \u2013 1 MHz"));
    EXPECT_EQ(panel.FigureText(1, "band"), QStringLiteral("1 kHz \u2013 100 kHz"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(chart.Note().contains(panel.FigureText(i, "band").toHtmlEscaped())) << i;
    }
    using Band = TraceChartView::ShadedBand;
    // Bands that differ are shaded once per trace, each in its trace's colour.
    EXPECT_EQ(chart.Bands(), (std::vector<Band>{{100, 1e6, wideColor}, {1e3, 1e5, narrowColor}}));

    // Within both: one band, shaded once.
    panel.SetBandText(QStringLiteral("2k"), QStringLiteral("50k"));
    // When every trace has the same band, it is shaded once with an invalid QColor instead of a
    // trace colour.
    EXPECT_EQ(chart.Bands(), (std::vector<Band>{{2e3, 5e4, QColor()}}));
    // A hidden trace's band goes with it.
    panel.SetBandText(QStringLiteral("100"), QStringLiteral("1M"));
    // With the wide trace hidden, only the narrow trace's band remains, and it is shaded without a
    // colour.
    window.SetTraceVisible(0, false);
    EXPECT_EQ(chart.Bands(), (std::vector<Band>{{1e3, 1e5, QColor()}}));
    window.SetTraceVisible(0, true);
    // A band outside a trace gives it none, and the note says why.
    panel.SetBandText(QStringLiteral("200k"), QStringLiteral("1M"));
    // 200 kHz to 1 MHz lies past the narrow trace's end, so only the wide trace's band is shaded,
    // without a colour.
    EXPECT_EQ(chart.Bands(), (std::vector<Band>{{2e5, 1e6, QColor()}}));
    EXPECT_TRUE(chart.Note().contains(panel.FigureText(1, "band").toHtmlEscaped()));
    // Outside both: nothing shaded, and the heading names no band.
    panel.SetBandText(QStringLiteral("20M"), QStringLiteral("30M"));
    // 20 MHz to 30 MHz lies beyond both traces (the wide one ends at 10 MHz). Each trace's band
    // text then holds the reason, which the note still carries.
    EXPECT_TRUE(chart.Bands().empty());
    EXPECT_FALSE(chart.Note().contains(QStringLiteral("Figures over")));
    EXPECT_TRUE(chart.Note().contains(panel.FigureText(0, "band").toHtmlEscaped()));
    // With a carrier and no band, the figures span each trace and nothing is shaded.
    panel.SetBandText(QString(), QString());
    panel.SetCarrierText(QStringLiteral("100M"));
    // With no band, the figures span each whole trace, so the wide trace's note reads 10 Hz – 10
    // MHz.
    EXPECT_TRUE(chart.Bands().empty());
    EXPECT_TRUE(chart.Note().contains(QStringLiteral("10 Hz \u2013 10 MHz")));
}

TEST_F(ViewerWindowTest, LongNamesAreShortenedInTheMiddleAndGivenWholeInTooltips) {
    const QString names[] = {QStringLiteral("LO1_2400MHz_+25C_board-A_run01.lpt"),
                             QStringLiteral("LO1_2400MHz_+25C_board-A_run02.lpt")};
    for (const QString& name : names) {
        TraceBuilder().Block({.points = wide}).Write(dir / name.toStdString());
    }
    // A window this narrow forces the long names to be shortened.
    window.resize(760, 560);
    ASSERT_TRUE(window.OpenFiles(
        {Path("LO1_2400MHz_+25C_board-A_run01.lpt"), Path("LO1_2400MHz_+25C_board-A_run02.lpt")}));
    QApplication::processEvents();

    // The legend: the ends that differ stay; the series keep their names.
    QLegend* legend = window.Chart()->chart()->legend();
    // One legend marker per trace.
    const QList<QLegendMarker*> markers = legend->markers();
    ASSERT_EQ(markers.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(markers[i]->label().contains(QStringLiteral("\u2026")));
        // The last nine characters, "run01.lpt" and "run02.lpt", are where the names differ, and
        // they stay.
        EXPECT_TRUE(markers[i]->label().endsWith(names[i].right(9)))
            << markers[i]->label().toStdString();
        EXPECT_EQ(window.Chart()->Series(i)->name(), names[i]);
    }
    // Qt itself shortens no label further.
    for (QGraphicsItem* item : window.Chart()->scene()->items()) {
        // Qt elides with three dots; the viewer's own shortening uses the single ellipsis
        // character.
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (text != nullptr && legend->isAncestorOf(text)) {
            EXPECT_FALSE(text->toPlainText().endsWith(QStringLiteral("...")));
            // The whole name over the entry.
            const QPoint at = window.Chart()->mapFromScene(text->sceneBoundingRect().center());
            // A tooltip event at the centre of the legend label must show one of the full names.
            QHelpEvent help(QEvent::ToolTip, at, window.Chart()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(window.Chart()->viewport(), &help);
            EXPECT_TRUE(QToolTip::text() == names[0] || QToolTip::text() == names[1])
                << QToolTip::text().toStdString();
        }
    }

    // The panel: names shortened alike, whole in the tooltip, and the Remove buttons in sight.
    const QList<QCheckBox*> shown = window.Panel()->findChildren<QCheckBox*>();
    // The check boxes keep different texts, since the ends where the names differ are kept.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_NE(shown[0]->text(), shown[1]->text());
    // The panel's parent is the scroll area's viewport, and the viewport's parent is the scroll
    // area.
    auto* scroll = qobject_cast<QScrollArea*>(window.Panel()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(shown[i]->toolTip(), names[i]);
        EXPECT_TRUE(shown[i]->text().endsWith(QStringLiteral("01.lpt")) ||
                    shown[i]->text().endsWith(QStringLiteral("02.lpt")));
    }
    // At the width it opens with and at the narrowest the splitter gives it, the panel's
    // buttons, fields and figures stay within what it shows.
    const auto expectInSight = [&](const char* when) {
        // The panel must be no wider than the viewport, and no visible child may reach past the
        // viewport's right edge.
        const QRect visible = scroll->viewport()->rect();
        EXPECT_LE(window.Panel()->width(), visible.width()) << when;
        for (QWidget* widget : window.Panel()->findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            const QRect at(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            EXPECT_LE(at.right(), visible.right())
                << when << ": " << widget->metaObject()->className();
        }
    };
    expectInSight("as opened");
    auto* splitter = window.findChild<QSplitter*>();
    // With collapsing turned off, setSizes({5000, 1}) shrinks the panel to its minimum width
    // instead of hiding it.
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({5000, 1});
    QApplication::processEvents();
    expectInSight("narrowest");
}

TEST_F(ViewerWindowTest, NothingToExportWhileNothingIsOpen) {
    // The window has an icon of its own.
    EXPECT_FALSE(window.windowIcon().isNull());
    QAction* plot = window.Action(QStringLiteral("Export Plot"));
    QAction* figures = window.Action(QStringLiteral("Export Figures"));
    EXPECT_FALSE(plot->isEnabled());
    EXPECT_FALSE(figures->isEnabled());
    QString error;
    // With no traces, ExportFigures fails with a reason and creates no file.
    EXPECT_FALSE(window.ExportFigures(Path("none.csv"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(Path("none.csv")));

    OpenBoth();
    EXPECT_TRUE(plot->isEnabled());
    EXPECT_TRUE(figures->isEnabled());
    // The suggested name is the first trace's base name with the given extension.
    EXPECT_EQ(window.SuggestedName(QStringLiteral(".png")), QStringLiteral("wide.png"));
    window.RemoveTrace(0);
    // Once the last trace is gone, both export actions are disabled again.
    window.RemoveTrace(0);
    EXPECT_FALSE(plot->isEnabled());
    EXPECT_FALSE(figures->isEnabled());
}

TEST_F(ViewerWindowTest, BandAndCarrierAreKeptFromOneStartToTheNext) {
    window.Panel()->SetBandText(QStringLiteral("1 kHz"), QStringLiteral("1M"));
    window.Panel()->SetCarrierText(QStringLiteral("2.4G"));
    // Closing the window keeps the fields. A new window shows them exactly as typed, including the
    // space in "1 kHz".
    window.close();
    ViewerWindow next;
    EXPECT_EQ(next.Panel()->FromField()->text(), QStringLiteral("1 kHz"));
    EXPECT_EQ(next.Panel()->ToField()->text(), QStringLiteral("1M"));
    EXPECT_EQ(next.Panel()->CarrierField()->text(), QStringLiteral("2.4G"));
}

TEST_F(ViewerWindowTest, CrosshairReadoutLeavesTheCurvesNearThePointerInSight) {
    OpenBoth();
    TraceChartView& chart = *window.Chart();
    // The pointer is put on the wide curve itself at offsets across the plot, and the readout box
    // must then keep clear of the nearby curves.
    for (double hz : {30.0, 300.0, 2e3, 5e3, 3e4, 2e5, 3e6}) {
        const double level = *TraceFigures::LevelAt(wide, hz);
        chart.MoveCrosshair(chart.ViewportPoint(hz, level));
        const QRect box = chart.ReadoutRect();
        ASSERT_FALSE(box.isEmpty()) << hz;
        // Every pixel column the box spans: the shown curves pass outside it.
        const double x2 = chart.ViewportPoint(1e2, level).x(),
                     x6 = chart.ViewportPoint(1e6, level).x();
        // x2 and x6 are the pixel columns of 100 Hz and 1 MHz. A column x lies at 10^(2 + 4·(x −
        // x2)/(x6 − x2)) Hz, so the column halfway between them is at 10 kHz.
        int covered = 0;
        for (int x = box.left(); x <= box.right(); ++x) {
            const double at = std::pow(10.0, 2 + 4 * (x - x2) / (x6 - x2));
            for (const std::vector<TracePoint>* points : {&wide, &narrow}) {
                const std::optional<double> y = TraceFigures::LevelAt(*points, at);
                // The box is shrunk by one pixel on each side, so a curve running along its border
                // is not counted.
                if (y &&
                    box.adjusted(1, 1, -1, -1).contains(QPoint(x, chart.ViewportPoint(at, *y).y())))
                    ++covered;
            }
        }
        EXPECT_EQ(covered, 0) << "pointer at " << hz << " Hz";
    }
}

TEST_F(ViewerWindowTest, LargeExportIsTheBaseExportEnlarged) {
    // Text, lines and layout grow with the size: a PNG 2.5 times the base size, brought back
    // down, is the base-size PNG up to the smoothing.
    OpenBoth();
    window.Panel()->SetBandText(QStringLiteral("1k"), QStringLiteral("100k"));
    QString error;
    ASSERT_TRUE(window.ExportPlot(Path("base.png"), {.size = QSize(1200, 750)}, &error));
    ASSERT_TRUE(window.ExportPlot(Path("large.png"), {.size = QSize(3000, 1875)}, &error));
    // Both PNGs are compared as RGB32 after the large one is scaled down smoothly to the base
    // size.
    const QImage base = QImage(Path("base.png")).convertToFormat(QImage::Format_RGB32);
    const QImage large = QImage(Path("large.png"))
                             .scaled(base.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    // `dark` counts the base image's pixels darker than mid-grey, which shows there is a drawing
    // to compare. Pixels whose grey levels differ by more than 96 must number under a tenth of
    // `dark`.
    int dark = 0, differing = 0;
    for (int y = 0; y < base.height(); ++y) {
        for (int x = 0; x < base.width(); ++x) {
            const int a = qGray(base.pixel(x, y)), b = qGray(large.pixel(x, y));
            if (a < 128) ++dark;
            if (std::abs(a - b) > 96) ++differing;
        }
    }
    EXPECT_GT(dark, 1000);
    EXPECT_LT(differing, dark / 10) << differing << " of " << dark;

    // A title stands over the plot in the export only.
    ASSERT_TRUE(window.ExportPlot(Path("titled.svg"),
                                  {.size = QSize(1200, 750), .title = "Board A, run 1"}, &error));
    // The title appears as a text node in the SVG.
    EXPECT_NE(ReadFile(dir / "titled.svg").find(">Board A, run 1<"), std::string::npos);
    // The chart on screen gets no title from the export.
    EXPECT_TRUE(window.Chart()->chart()->title().isEmpty());
}

// A dropped name that is not UTF-8 opens as the very bytes it has; the window shows it escaped.
TEST_F(ViewerWindowTest, DroppedNameThatIsNotUtf8OpensAsItsBytes) {
    // The trace's name holds 0xFF and 0x1B, so it is neither valid UTF-8 nor free of control
    // bytes.
    const std::string odd = dir / "\xFF\x1B.lpt";
    TraceBuilder().Block({.points = narrow}).Write(odd);
    // Every byte except '/' is percent-encoded, so the raw bytes pass through the URL as they are.
    const QByteArray encoded =
        QByteArray::fromStdString(odd).toPercentEncoding(QByteArrayLiteral("/"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path("wide.lpt")), QUrl::fromLocalFile(Path("Narrow.LPT")),
                  QUrl::fromEncoded("file://" + encoded)});
    // The enter event must be accepted, or the window would receive no drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    ASSERT_EQ(window.TraceCount(), 3);
    // The third trace's path gives back the exact bytes on disk.
    EXPECT_EQ(PathBytes::Bytes(window.TracePath(2)), odd);
    // The title shows the odd name escaped byte by byte.
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(", \\xFF\\x1B.lpt")))
        << window.windowTitle().toStdString();
}

TEST_F(ViewerWindowTest, OpensWithinTheScreenAndItsPanelNarrowsOrHides) {
    // The offscreen screen is smaller than the window's first size.
    ViewerWindow fresh;
    // A fresh window is sized to fit the screen's available room.
    const QRect room = fresh.screen()->availableGeometry();
    EXPECT_LE(fresh.width(), room.width());
    EXPECT_LE(fresh.height(), room.height());

    OpenBoth();
    auto* splitter = window.findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({800, 190});
    QApplication::processEvents();
    // Asked for 190, the panel may end up somewhat wider, but no wider than 220.
    EXPECT_LE(splitter->sizes().at(1), 220);  // from the 300 it opens with
    const int chartWidth = window.Chart()->width();
    // The Figures Panel action hides the panel, and the chart takes most of its width.
    window.Action("Figures Panel")->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(splitter->widget(1)->isVisible());
    EXPECT_GT(window.Chart()->width(), chartWidth + 150);
    window.Action("Figures Panel")->trigger();
    EXPECT_TRUE(splitter->widget(1)->isVisible());
}

TEST_F(ViewerWindowTest, DroppedTracesOpenWhereverTheyAreDropped) {
    // Dropped as the desktop drops them: on the window's surface, at a point of the status bar,
    // of the plot, and of the plot once traces are shown.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path("wide.lpt")), QUrl::fromLocalFile(Path("Narrow.LPT"))});
    // Events are sent to the QWindow, not to a widget, so Qt routes them to the widget under the
    // point as it does for a desktop drag.
    const auto dropAt = [&](QWidget* over) {
        const QPointF at = over->mapTo(&window, QPointF(over->rect().center()));
        QWindow* surface = window.windowHandle();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &enter);
        // The desktop's drag moves on with the answer to its entry.
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The move event starts out accepted only if the enter event was accepted, as a desktop
        // drag carries it on.
        move.setAccepted(enter.isAccepted());
        QApplication::sendEvent(surface, &move);
        // Returns false when the window refuses either the enter event or the move event; the drop
        // is then never sent.
        if (!enter.isAccepted() || !move.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &drop);
        return true;
    };
    for (QWidget* over : {static_cast<QWidget*>(window.statusBar()), window.Chart()->viewport(),
                          window.Chart()->viewport()}) {
        // Every trace is removed before each drop, last first, so the remaining indices stay
        // valid.
        for (int i = window.TraceCount() - 1; i >= 0; --i) window.RemoveTrace(i);
        EXPECT_TRUE(dropAt(over)) << over->metaObject()->className();
        EXPECT_EQ(window.TraceCount(), 2) << over->metaObject()->className();
    }
}

TEST_F(ViewerWindowTest, EntryPointShowsOneWindowAndReusesIt) {
    QWidget owner;
    // With an owner given, ShowViewer opens one top-level window with no traces.
    ViewerWindow* first = ShowViewer(&owner);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->TraceCount(), 0);

    first->SetMessagesShown(false);
    ViewerWindow* again = ShowViewer(&owner, {Path("wide.lpt")});
    // Later calls return the same window and add the traces given.
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->TraceCount(), 1);
    first->close();
    // After being closed, the window is shown again and the new trace is added to the ones it
    // still holds.
    EXPECT_EQ(ShowViewer(&owner, {Path("Narrow.LPT")}), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->TraceCount(), 2);
    // A trace shown already is not drawn twice.
    ShowViewer(&owner, {Path("wide.lpt"), Path("Narrow.LPT")});
    // Traces already open are skipped, so the count stays at two.
    EXPECT_EQ(first->TraceCount(), 2);
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, MaskJudgesEachTraceOnThePlotInThePanelAndInTheNote) {
    OpenBoth();
    // The second line repeats the offset of 1 kHz, which the parser rejects.
    const std::string bad = "1k,-90\n1k,-95\n";  // offsets must increase
    WriteBytes(dir / "bad.csv", std::vector<unsigned char>(bad.begin(), bad.end()));
    QString error;
    EXPECT_FALSE(window.LoadMask(Path("bad.csv"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("line 2"))) << error.toStdString();
    // A mask that fails to load leaves no mask in place.
    EXPECT_FALSE(window.Traces()->Mask());

    // -110 dBc/Hz from 10 Hz to 100 Hz: the wide trace (from -80 dBc/Hz at 10 Hz) crosses it;
    // the narrow one has no point there, and passes.
    const std::string text = "# a flat limit\n10,-110\n100,-110\n";
    WriteBytes(dir / "limit.csv", std::vector<unsigned char>(text.begin(), text.end()));
    ASSERT_TRUE(window.LoadMask(Path("limit.csv"), &error)) << error.toStdString();
    QApplication::processEvents();
    std::string why;
    // The expected verdict comes from LimitMask::Judge on the wide trace's raw points.
    const MaskVerdict wideVerdict = LimitMask::Parse(text, why)->Judge(wide);
    ASSERT_FALSE(wideVerdict.pass);
    EXPECT_EQ(window.Panel()->VerdictText(0), TraceSet::VerdictText(wideVerdict));
    EXPECT_TRUE(window.Panel()->VerdictText(0).startsWith(QStringLiteral("mask: FAIL (worst ")));
    EXPECT_EQ(window.Panel()->VerdictText(1), QStringLiteral("mask: pass"));
    EXPECT_TRUE(window.Chart()->Note().contains(QStringLiteral("FAIL")))
        << window.Chart()->Note().toStdString();
    // Drawn: the mask's two corners, and a mark on the points over it.
    ASSERT_TRUE(window.Chart()->chart()->series().contains(window.Chart()->MaskSeries()));
    // The mask is drawn as its two corner points.
    EXPECT_EQ(window.Chart()->MaskSeries()->count(), 2);
    EXPECT_GT(window.Chart()->OverMaskSeries()->count(), 0);
    // The marked points lie between x = 1 and x = 2, which are log10 of 10 Hz and 100 Hz, and
    // above −110.
    for (const QPointF& p : window.Chart()->OverMaskSeries()->points()) {
        EXPECT_GT(p.y(), -110.0);
        EXPECT_GE(p.x(), 1.0 - 1e-6);
        EXPECT_LE(p.x(), 2.0 + 1e-6);
    }
    // Hidden, a trace's points over the mask go with it; cleared, the mask leaves the plot.
    window.SetTraceVisible(0, false);
    // Only the wide trace crosses the mask, so hiding it takes the over-mask series off the chart.
    EXPECT_FALSE(window.Chart()->chart()->series().contains(window.Chart()->OverMaskSeries()));
    window.Action("Clear Mask")->trigger();
    EXPECT_FALSE(window.Chart()->chart()->series().contains(window.Chart()->MaskSeries()));
    // Once the mask is cleared, the panel shows no verdict.
    EXPECT_TRUE(window.Panel()->VerdictText(1).isEmpty());
}

TEST_F(ViewerWindowTest, AClickOnATracePlacesAMarkerThatThePanelAndTheNoteRead) {
    OpenBoth();
    TraceChartView& chart = *window.Chart();
    const double level = *TraceFigures::LevelAt(wide, 1e6);
    const QPoint on = chart.ViewportPoint(1e6, level);
    // A click 4 pixels below the curve still places a marker on the wide trace.
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, on + QPoint(0, 4));
    ASSERT_EQ(window.Traces()->Markers().size(), 1u);
    EXPECT_EQ(window.Traces()->Markers()[0].trace, 0);
    QApplication::processEvents();
    // The marker is drawn within 2 pixels of the curve point under the click.
    ASSERT_EQ(chart.MarkerPoints().size(), 1u);
    EXPECT_NEAR(chart.MarkerPoints()[0].x(), on.x(), 2);
    EXPECT_NEAR(chart.MarkerPoints()[0].y(), on.y(), 2);
    // 1 % of 1 MHz is about one pixel's worth of offset at this zoom.
    EXPECT_NEAR(window.Traces()->Markers()[0].offsetHz, 1e6, 1e4);  // within a pixel
    EXPECT_TRUE(window.Panel()->MarkerLines().value(0).startsWith(QStringLiteral("1: 1.0")))
        << window.Panel()->MarkerLines().value(0).toStdString();
    EXPECT_TRUE(chart.Note().contains(window.Panel()->MarkerLines().value(0).toHtmlEscaped()));
    // Far from every trace a click places nothing.
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier,
                      chart.ViewportPoint(3e6, level + 15));
    // A click 15 dB above the curve at 3 MHz is too far from any trace to place a marker.
    EXPECT_EQ(window.Traces()->Markers().size(), 1u);
    // Typed: on the first trace shown; a delta from marker 1.
    window.Panel()->MarkerField()->setText(QStringLiteral("10k"));
    // Return places the typed offset as marker 2. 10 kHz less marker 1's ≈ 1 MHz gives a delta of
    // about −990 kHz.
    QTest::keyClick(window.Panel()->MarkerField(), Qt::Key_Return);
    ASSERT_EQ(window.Traces()->Markers().size(), 2u);
    EXPECT_TRUE(window.Panel()->MarkerLines().value(1).startsWith(QStringLiteral("2: \u0394 -99")))
        << window.Panel()->MarkerLines().value(1).toStdString();
    // Peak Search puts marker 1 on the highest point in view: the wide trace's first.
    window.Action("Peak Search")->trigger();
    // Peak Search moves marker 1 to the highest visible point, which is the wide trace's first
    // point at 10 Hz.
    EXPECT_NEAR(window.Traces()->Markers()[0].offsetHz, wide.front().xHz, 1e-3);
}

TEST_F(ViewerWindowTest, NormalisedFiguresAreExportedAndTheLegendSaysSo) {
    OpenBoth();
    window.Panel()->SetBandText(QStringLiteral("1k"), QStringLiteral("100k"));
    window.Panel()->SetNormaliseText(QStringLiteral("100M"));
    // A target without a carrier gives no shift.
    EXPECT_FALSE(window.Traces()->ShiftDb());  // no carrier to normalise from yet
    window.Panel()->SetCarrierText(QStringLiteral("10M"));
    ASSERT_TRUE(window.Traces()->ShiftDb());
    // Going from 10 MHz to 100 MHz adds 20·log10(10) = 20 dB.
    EXPECT_NEAR(*window.Traces()->ShiftDb(), 20, 1e-12);
    EXPECT_EQ(window.Chart()->LegendNote(), QStringLiteral("normalised to 100 MHz"));
    // The wide trace's top, −80 dBc/Hz, moved up 20 dB to −60.
    EXPECT_NEAR(window.Chart()->LevelRange().second, -60, 1e-9);  // the view followed
    QString error;
    ASSERT_TRUE(window.ExportFigures(Path("figures.csv"), &error)) << error.toStdString();
    const QStringList lines =
        QString::fromStdString(ReadFile(dir / "figures.csv")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The expected figures come from the raw trace over 1 kHz to 100 kHz, with decade spots and a
    // 10 MHz carrier, then normalised to 100 MHz.
    TraceReport report = TraceFigures::Compute(wide, {{{1e3, 1e5}}, TraceFigures::Decades(), 1e7});
    CarrierNormalisation::Apply(report, 1e7, 1e8);
    const QStringList row = lines[1].split(',');
    EXPECT_EQ(row[6].toStdString(), FiguresWriter::Number(*report.bands[0].integratedDbc));
    EXPECT_EQ(row[9].toStdString(), FiguresWriter::Number(*report.bands[0].jitterS));
    // Smoothing is added to the legend note after the normalisation.
    window.Action("Smoothing 2%")->trigger();
    EXPECT_EQ(window.Chart()->LegendNote(),
              QStringLiteral("normalised to 100 MHz; smoothed over 2% of a decade"));
}

TEST_F(ViewerWindowTest, ExportedFiguresCarryTheMaskColumnsOfQuorrelFigures) {
    OpenBoth();
    window.Panel()->SetBandText(QStringLiteral("1k"), QStringLiteral("100k"));
    window.Panel()->SetCarrierText(QStringLiteral("10M"));
    window.Panel()->SetNormaliseText(QStringLiteral("100M"));
    // Crossed by the wide trace (from -80 dBc/Hz at 10 Hz, -60 once normalised); the narrow
    // one has no point under it and passes.
    const std::string limit = "10,-110\n100,-110\n";
    // The mask lies under the wide trace between 10 Hz and 100 Hz. The narrow trace has no point
    // there.
    WriteBytes(dir / "limit.csv", std::vector<unsigned char>(limit.begin(), limit.end()));
    QString error;
    ASSERT_TRUE(window.LoadMask(Path("limit.csv"), &error)) << error.toStdString();
    ASSERT_TRUE(window.ExportFigures(Path("figures.csv"), &error)) << error.toStdString();
    const std::string exported = ReadFile(dir / "figures.csv");

    // The figures program is run with the same band, carrier, target and mask. The viewer's CSV
    // must equal its standard output byte for byte.
    QProcess figures;
    figures.start(QStringLiteral(QUORREL_FIGURES_PROGRAM),
                  {"--format", "csv", "--band", "1k:100k", "--carrier", "10M", "--normalize-to",
                   "100M", "--mask", Path("limit.csv"), Path("wide.lpt"), Path("Narrow.LPT")});
    ASSERT_TRUE(figures.waitForFinished(30000));
    EXPECT_EQ(figures.exitCode(), 3);  // a trace failed its mask
    EXPECT_EQ(exported, figures.readAllStandardOutput().toStdString());
    const QStringList lines = QString::fromStdString(exported).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(
        lines[0].endsWith("mask_pass,mask_worst_margin_db,mask_worst_offset_hz,mask_points_over"));
    EXPECT_TRUE(lines[1].contains(",fail,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(",pass,")) << lines[2].toStdString();

    // Copy Figures takes the same columns; without the mask they go.
    EXPECT_TRUE(
        window.Report()
            ->FiguresText(&error)
            .section('\n', 0, 0)
            .endsWith("\tmask_pass\tmask_worst_margin_db\tmask_worst_offset_hz\tmask_points_over"));
    // The mask is taken away on the trace set directly, and the copied figures lose the mask
    // columns.
    window.Traces()->SetMask(std::nullopt);
    EXPECT_FALSE(window.Report()->FiguresText(&error).contains("mask_pass"));
}

}  // namespace

}  // namespace quorrel
