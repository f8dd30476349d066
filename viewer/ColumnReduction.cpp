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

    out.reserve(2 * static_cast<qsizetype>(columns) + 6);
    const double perColumn = columns / (xMax - xMin);
    const auto columnOf = [&](const QPointF& p) {
        return static_cast<long long>(std::floor((p.x() - xMin) * perColumn));
    };
    out.append(*first);  // where the line starts
    auto it = first;
    while (it != last) {
        const long long column = columnOf(*it);
        auto low = it, high = it, end = it + 1;
        for (; end != last && columnOf(*end) == column; ++end) {
            if (end->y() < low->y()) low = end;
            if (end->y() > high->y()) high = end;
        }
        for (auto kept : {std::min(low, high), std::max(low, high)}) {
            if (kept != first && out.back() != *kept) out.append(*kept);
        }
        it = end;
    }
    if (out.back() != *(last - 1)) out.append(*(last - 1));  // where it ends
    return out;
}

}  // namespace ColumnReduction
