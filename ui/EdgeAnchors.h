#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace quorrel {

// Keeps controls laid out from a fixed-size template in place while their window is resized:
// each control keeps its distance to the edges it is anchored to, and one anchored to two
// opposite edges stretches with the window. At the template's size every control has exactly
// its template rectangle.
class EdgeAnchors {
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    // `templateSize`: the window's client size that the rectangles were laid out for. `step`:
    // growth is counted in whole multiples of it, so that edges laid on whole device pixels stay
    // there.
    explicit EdgeAnchors(const QSize& templateSize, int step = 1);

    // `control` at `rect` for the template's size, anchored to `edges` (a combination of Edge).
    void Add(QWidget* control, const QRect& rect, int edges);

    // Places every control for a client area of `size`; a size below the template's counts as
    // the template's.
    void Place(const QSize& size) const;

    // Where `rect`, anchored to `edges`, goes when the client area grows by `growth`.
    static QRect Anchored(const QRect& rect, int edges, const QSize& growth);

private:
    struct Item {
        QWidget* control;
        QRect rect;
        int edges;
    };
    QSize templateSize_;
    int step_;
    std::vector<Item> items_;
};

}  // namespace quorrel
