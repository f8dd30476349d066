#include "ColumnReduction.h"

#include <algorithm>
#include <cmath>

namespace ColumnReduction {

QList<QPointF> Reduce(const std::vector<QPointF>& points, double xMin, double xMax, int columns) {
    QList<QPointF> out;
    if (points.empty()) return out;
    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    auto first = std::lower_bound(points.begin(), points.end(), xMin, byX);
    auto last = std::upper_bound(points.begin(), points.end(), xMax,
                                 [](double x, const QPointF& p) { return x < p.x(); });
    if (first != points.begin()) --first;  // the neighbour that carries the line to the edge
    if (last != points.end()) ++last;
    const auto count = last - first;
    if (columns < 1 || !(xMax > xMin) || count <= 2 * static_cast<std::ptrdiff_t>(columns)) {
        out.reserve(count);
        out.append(QList<QPointF>(first, last));
        return out;
    }

    out.reserve(2 * columns + 4);
    const double perColumn = columns / (xMax - xMin);
    const auto columnOf = [&](const QPointF& p) {
        return static_cast<long long>(std::floor((p.x() - xMin) * perColumn));
    };
    auto it = first;
    while (it != last) {
        const long long column = columnOf(*it);
        auto low = it, high = it;
        auto next = it + 1;
        for (; next != last && columnOf(*next) == column; ++next) {
            if (next->y() < low->y()) low = next;
            if (next->y() > high->y()) high = next;
        }
        if (low == high) {
            out.append(*low);
        } else if (low < high) {
            out.append(*low);
            out.append(*high);
        } else {
            out.append(*high);
            out.append(*low);
        }
        it = next;
    }
    return out;
}

}  // namespace ColumnReduction
