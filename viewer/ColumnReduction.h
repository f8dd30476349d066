#pragma once

#include <QList>
#include <QPointF>
#include <vector>

namespace quorrel {

// What a line series needs to draw a curve exactly as drawing every point would, pixel for
// pixel, at a cost bound by the plot's width, and nothing beyond the plot.
namespace ColumnReduction {

// How the plot shows data: x from xMin to xMax across the pixel columns from `left` to
// `left + width`, y from yMin to yMax over `height` pixels (device pixels).
struct Frame {
    double xMin = 0, xMax = 1;
    double yMin = 0, yMax = 1;
    double left = 0;
    double width = 1, height = 1;
};

// `points` increase in x. Each pixel column keeps its first, last, lowest and highest point, in
// the curve's order (the first and last alone where the line between them spans the others
// within half a pixel): the lines between them cover the same pixels as the lines through every
// point. The points next to the plot on each side carry the line to its edges; the result is
// then Clip()ped.
QList<QPointF> Reduce(const std::vector<QPointF>& points, const Frame& frame);

// The line through `points`, in any order, with what lies beyond the plot moved onto a frame a
// few pixels outside it: inside, the line is as it was; outside, it runs along the frame, where
// the plot's clip hides it. Where a segment crosses the frame a point is added.
QList<QPointF> Clip(const QList<QPointF>& points, const Frame& frame);

}  // namespace ColumnReduction

}  // namespace quorrel
