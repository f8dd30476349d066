#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Converts dialog units into pixels for one dialog font, as dialog templates are laid out: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an eighth
// of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseWidth, int baseHeight) : baseWidth_(baseWidth), baseHeight_(baseHeight) {}

    // The font that dialog templates name: 8-point "MS Sans Serif", or what the system puts in
    // its place.
    static QFont TemplateFont();

    int BaseWidth() const { return baseWidth_; }
    int BaseHeight() const { return baseHeight_; }

    int X(int dlu) const;
    int Y(int dlu) const;
    QRect Rect(int x, int y, int w, int h) const;
    QSize Size(int w, int h) const;

private:
    int baseWidth_;
    int baseHeight_;
};
