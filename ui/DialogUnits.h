#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace quorrel {

// Converts dialog units into pixels for one dialog font, as dialog templates are laid out: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an eighth
// of its height.
//
// On a screen scaled by a fraction (1.5, 1.25) a control whose edges fall between two device
// pixels loses its right and bottom frame lines, so rectangles and sizes are given with their
// edges on whole device pixels of `devicePixelRatio`: at 1.5, on even pixels.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font, qreal devicePixelRatio = 1.0);
    DialogUnits(int baseWidth, int baseHeight, qreal devicePixelRatio = 1.0);

    // The font that dialog templates name: 8-point "MS Sans Serif", or what the system puts in
    // its place.
    static QFont TemplateFont();

    // The step, in pixels, between two pixel edges that fall on device pixel edges.
    int Step() const { return step_; }

    int X(int dlu) const;
    int Y(int dlu) const;
    QRect Rect(int x, int y, int w, int h) const;
    QSize Size(int w, int h) const;

private:
    int Snapped(int pixels) const;

    int baseWidth_;
    int baseHeight_;
    int step_ = 1;
};

}  // namespace quorrel
