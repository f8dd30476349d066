/*
 * Stores each control with its template rectangle and its anchor edges. Place then moves or
 * stretches every control by how far the window has grown past the template size, rounded down to
 * whole steps.
 */
#include "ui/EdgeAnchors.h"

#include <QWidget>
#include <algorithm>

namespace quorrel {

namespace {

// Moves or stretches the span [start, start + length) along one axis for a growth of `growth`.
void Follow(int& start, int& length, bool nearEdge, bool farEdge, int growth) {
    // A span anchored to both ends stretches, one anchored to the far end only moves, and any
    // other span stays where it is.
    if (farEdge && nearEdge) {
        length += growth;
    } else if (farEdge) {
        start += growth;
    }
}

}  // namespace

EdgeAnchors::EdgeAnchors(const QSize& templateSize, int step)
    : templateSize_(templateSize), step_(std::max(step, 1)) {}

void EdgeAnchors::Add(QWidget* control, const QRect& rect, int edges) {
    items_.push_back({control, rect, edges});
}

QRect EdgeAnchors::Anchored(const QRect& rect, int edges, const QSize& growth) {
    int x = rect.x(), y = rect.y(), width = rect.width(), height = rect.height();
    Follow(x, width, edges & Left, edges & Right, growth.width());
    Follow(y, height, edges & Top, edges & Bottom, growth.height());
    return QRect(x, y, width, height);
}

void EdgeAnchors::Place(const QSize& size) const {
    const auto grown = [this](int now, int then) {
        // Growth is clamped at zero and then rounded down to whole steps: with step 2, a window 7
        // pixels wider moves right-anchored controls by 6.
        return std::max(now - then, 0) / step_ * step_;
    };
    const QSize growth(grown(size.width(), templateSize_.width()),
                       grown(size.height(), templateSize_.height()));
    for (const Item& item : items_) {
        item.control->setGeometry(Anchored(item.rect, item.edges, growth));
    }
}

}  // namespace quorrel
