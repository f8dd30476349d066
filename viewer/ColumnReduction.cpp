#include "viewer/ColumnReduction.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorrel {

namespace ColumnReduction {

namespace {

// How far outside the plot the frame lies, in pixels: clear of a thick pen's antialiased edge.
constexpr double kFramePixels = 4;

// The line moved into the band from `low` to `high` of one coordinate (x for `alongX`): a
// segment that crosses an edge gains the crossing point, a point beyond it is moved onto it,
// of a run of points on the same edge only the ends remain, and none before the line first
// enters the band or after it last leaves.
QList<QPointF> ClampToBand(const QList<QPointF>& points, bool alongX, double low, double high) {
    const auto coord = [alongX](const QPointF& p) { return alongX ? p.x() : p.y(); };
    const auto clamped = [&](const QPointF& p) {
        const double v = std::clamp(coord(p), low, high);
        return alongX ? QPointF(v, p.y()) : QPointF(p.x(), v);
    };
    QList<QPointF> out;
    out.reserve(points.size() + 8);
    // Keeps `p`, dropping the previous point when it and the one before lie on the same edge
    // as `p`.
    const auto append = [&](const QPointF& p) {
        const qsizetype n = out.size();
        if (n > 0 && out.back() == p) return;
        if (n >= 2) {
            const double a = coord(out[n - 2]), b = coord(out[n - 1]), c = coord(p);
            if ((c == low || c == high) && a == c && b == c) out.removeLast();
        }
        out.append(p);
    };
    // Points outside before the line first enters and after it last leaves show nothing.
    qsizetype shown = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF& b = points[i];
        if (i > 0) {
            const QPointF& a = points[i - 1];
            const double ca = coord(a), cb = coord(b);
            // Edges crossed between a and b, in the order met.
            std::array<double, 2> edges{};
            int crossings = 0;
            if (ca < low && cb > low) edges[crossings++] = low;
            if (ca > low && cb < low) edges[crossings++] = low;
            if (ca < high && cb > high) edges[crossings++] = high;
            if (ca > high && cb < high) edges[crossings++] = high;
            if (crossings == 2 && std::abs(edges[0] - ca) > std::abs(edges[1] - ca)) {
                std::swap(edges[0], edges[1]);
            }
            for (int k = 0; k < crossings; ++k) {
                const double t = (edges[k] - ca) / (cb - ca);
                QPointF crossing = a + (b - a) * t;
                (alongX ? crossing.rx() : crossing.ry()) = edges[k];
                append(crossing);
                shown = out.size();
            }
        }
        const bool inside = coord(b) >= low && coord(b) <= high;
        if (inside || !out.isEmpty()) append(clamped(b));
        if (inside) shown = out.size();
    }
    out.resize(std::min(shown, out.size()));
    return out;
}

}  // namespace

QList<QPointF> Clip(const QList<QPointF>& points, const Frame& frame) {
    if (!(frame.width > 0 && frame.height > 0 && frame.xMax > frame.xMin &&
          frame.yMax > frame.yMin)) {
        return points;
    }
    const double dx = kFramePixels * (frame.xMax - frame.xMin) / frame.width;
    const double dy = kFramePixels * (frame.yMax - frame.yMin) / frame.height;
    // Along x first: what remains outside then lies on the frame's sides, and moving it along
    // y keeps it there.
    return ClampToBand(ClampToBand(points, true, frame.xMin - dx, frame.xMax + dx), false,
                       frame.yMin - dy, frame.yMax + dy);
}

QList<QPointF> Reduce(const std::vector<QPointF>& points, const Frame& frame) {
    QList<QPointF> out;
    if (points.empty()) return out;
    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    auto first = std::lower_bound(points.begin(), points.end(), frame.xMin, byX);
    auto last = std::upper_bound(points.begin(), points.end(), frame.xMax,
                                 [](double x, const QPointF& p) { return x < p.x(); });
    const bool before = first != points.begin(), after = last != points.end();
    const std::ptrdiff_t inside = last - first;
    out.reserve(4 * static_cast<qsizetype>(std::min<double>(frame.width + 2, inside)) + 2);
    if (before) out.append(*(first - 1));  // the neighbour that carries the line to the edge

    if (!(frame.xMax > frame.xMin) || !(frame.width > 0)) {
        out.append(QList<QPointF>(first, last));
    } else {
        const double perUnit = frame.width / (frame.xMax - frame.xMin);
        const auto columnOf = [&](const QPointF& p) {
            return std::floor(frame.left + (p.x() - frame.xMin) * perUnit);
        };
        const double halfRow =
            frame.height > 0 ? 0.5 * (frame.yMax - frame.yMin) / frame.height : 0.0;
        auto it = first;
        while (it != last) {
            const double column = columnOf(*it);
            auto low = it, high = it, end = it + 1;
            for (; end != last && columnOf(*end) == column; ++end) {
                if (end->y() < low->y()) low = end;
                if (end->y() > high->y()) high = end;
            }
            // Where the line from the first point to the last already spans the lowest and the
            // highest (within half a pixel), the two ends cover the column's pixels alone.
            // By value: std::minmax of two temporaries would return references to them.
            const double lower = std::min(it->y(), (end - 1)->y());
            const double upper = std::max(it->y(), (end - 1)->y());
            const bool endsSpan = low->y() >= lower - halfRow && high->y() <= upper + halfRow;
            std::array<decltype(it), 4> kept{it, endsSpan ? it : low, endsSpan ? it : high,
                                             end - 1};
            std::sort(kept.begin(), kept.end());
            for (std::size_t k = 0; k < kept.size(); ++k) {
                if (k == 0 || kept[k] != kept[k - 1]) out.append(*kept[k]);
            }
            it = end;
        }
    }
    if (after) out.append(*last);
    return Clip(out, frame);
}

}  // namespace ColumnReduction

}  // namespace quorrel
