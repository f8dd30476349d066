#pragma once

#include <QList>
#include <QPointF>
#include <vector>

// What a line series needs to draw a curve exactly at a given width. `points` increase in x.
// Within [xMin, xMax] every point is kept while the curve has at most two points per pixel
// column; beyond that, each column keeps the lowest and the highest point it covers, in the
// curve's order, so no peak or notch that the plot could show is lost, and the curve keeps its
// first and last point. The nearest point outside
// each end is kept too, so the line reaches the plot's edges.
namespace ColumnReduction {

QList<QPointF> Reduce(const std::vector<QPointF>& points, double xMin, double xMax, int columns);

}  // namespace ColumnReduction
