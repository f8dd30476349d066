// The reduction and clipping of a line for a plot, checked by drawing: the line they give, drawn
// with a one-pixel pen and no antialiasing, covers the pixels of the plot that the whole line
// covers, give or take the pixel by which two rasterisations of a segment differ.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TraceBuilder.h"
#include "viewer/ColumnReduction.h"

namespace quorrel {

namespace {

using ColumnReduction::Frame;

// The plot: 600 x 300 pixels at (40.5, 20) of a 700 x 360 image.
const QRectF kPlot(40.5, 20, 600, 300);

Frame FrameFor(double xMin, double xMax, double yMin, double yMax) {
    return Frame{xMin, xMax, yMin, yMax, kPlot.left(), kPlot.width(), kPlot.height()};
}

// `line` drawn on the plot for `frame`; with `clipped`, only within the plot's whole pixel
// columns (what a column half inside shows is the clip's to decide).
QImage Draw(const QList<QPointF>& line, const Frame& frame, bool clipped) {
    QImage image(700, 360, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (clipped) painter.setClipRect(kPlot.adjusted(0.5, 0, -0.5, 0));
    painter.setPen(QPen(Qt::black, 0));
    std::vector<QPointF> pixels;
    for (const QPointF& p : line) {
        pixels.emplace_back(
            kPlot.left() + (p.x() - frame.xMin) / (frame.xMax - frame.xMin) * kPlot.width(),
            kPlot.top() + (frame.yMax - p.y()) / (frame.yMax - frame.yMin) * kPlot.height());
    }
    painter.drawPolyline(pixels.data(), static_cast<int>(pixels.size()));
    return image;
}

// The pixels drawn in one image with none drawn within a pixel of them in the other, counted
// both ways: two rasterisations of the same line differ by a pixel where a segment is split.
int Differing(const QImage& a, const QImage& b) {
    const QRgb white = QColor(Qt::white).rgb();
    const auto unmatched = [&](const QImage& from, const QImage& in) {
        int count = 0;
        for (int y = 1; y + 1 < from.height(); ++y) {
            for (int x = 1; x + 1 < from.width(); ++x) {
                if (from.pixel(x, y) == white) continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = in.pixel(x + dx, y + dy) != white;
                }
                count += !near;
            }
        }
        return count;
    };
    return unmatched(a, b) + unmatched(b, a);
}

std::vector<QPointF> PllLine() {
    std::vector<QPointF> line;
    for (const TracePoint& p : TraceBuilder::NoisyPll()) {
        line.emplace_back(std::log10(double{p.xHz}), p.yMilliDbHz / 1000.0);
    }
    return line;
}

TEST(ColumnReductionTest, ReducedLineCoversThePixelsOfTheWholeLineAndNoMore) {
    const std::vector<QPointF> line = PllLine();
    const QList<QPointF> whole(line.begin(), line.end());
    struct View {
        const char* name;
        Frame frame;
    };
    for (const View& view : {
             View{"everything", FrameFor(1, 7, -160, -40)},
             View{"the plateau, levels cut", FrameFor(2, 5, -115, -90)},
             View{"a few points, far neighbours", FrameFor(1.6, 1.6015, -80, -60)},
             View{"between two points", FrameFor(3.00001, 3.00002, -110, -90)},
             View{"beyond the trace", FrameFor(7.5, 9, -160, -40)},
         }) {
        const QList<QPointF> reduced = ColumnReduction::Reduce(line, view.frame);
        EXPECT_LE(reduced.size(), 4 * (kPlot.width() + 1) + 8) << view.name;
        // Every point within a few pixels of the plot.
        const double dx = 5 * (view.frame.xMax - view.frame.xMin) / kPlot.width();
        const double dy = 5 * (view.frame.yMax - view.frame.yMin) / kPlot.height();
        for (const QPointF& p : reduced) {
            EXPECT_TRUE(p.x() >= view.frame.xMin - dx && p.x() <= view.frame.xMax + dx &&
                        p.y() >= view.frame.yMin - dy && p.y() <= view.frame.yMax + dy)
                << view.name << ": " << p.x() << ", " << p.y();
        }
        // Within the plot the same pixels; a reduced line drawn unclipped stays by the plot.
        EXPECT_EQ(Differing(Draw(reduced, view.frame, true), Draw(whole, view.frame, true)), 0)
            << view.name;
        const QImage free = Draw(reduced, view.frame, false);
        int beyond = 0;
        for (int py = 0; py < free.height(); ++py) {
            for (int px = 0; px < free.width(); ++px) {
                beyond += !kPlot.adjusted(-5, -5, 5, 5).contains(QPointF(px + 0.5, py + 0.5)) &&
                          free.pixel(px, py) != QColor(Qt::white).rgb();
            }
        }
        EXPECT_EQ(beyond, 0) << view.name;
    }
}

TEST(ColumnReductionTest, ClipKeepsALineThatTurnsBackAsItIsWithinThePlot) {
    // Offsets that go back and forth, levels across and beyond the plot.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-1.0, 2.0), y(-150.0, -50.0);
    QList<QPointF> line;
    for (int i = 0; i < 400; ++i) line.append(QPointF(x(random), y(random)));
    const Frame frame = FrameFor(0, 1, -120, -80);
    const QList<QPointF> clipped = ColumnReduction::Clip(line, frame);
    EXPECT_EQ(Differing(Draw(clipped, frame, true), Draw(line, frame, true)), 0);
    const double dx = 5.0 / kPlot.width(), dy = 5 * 40.0 / kPlot.height();
    for (const QPointF& p : clipped) {
        EXPECT_TRUE(p.x() >= -dx && p.x() <= 1 + dx && p.y() >= -120 - dy && p.y() <= -80 + dy)
            << p.x() << ", " << p.y();
    }
    EXPECT_TRUE(ColumnReduction::Clip({QPointF(3, -100), QPointF(4, -100)}, frame).isEmpty());
}

}  // namespace

}  // namespace quorrel
