#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <cmath>

namespace quorrel {

namespace {

// a × b / c rounded to the nearest integer, halves away from zero.
int ScaleRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// The smallest whole number of pixels that is a whole number of device pixels (1 at 1 and 2,
// 2 at 1.5, 4 at 1.25); 1 for a ratio that has none within reach.
int SnapStep(qreal devicePixelRatio) {
    constexpr int kLongest = 8;
    for (int step = 1; step <= kLongest; ++step) {
        const qreal device = step * devicePixelRatio;
        if (std::abs(device - std::round(device)) < 1e-6) return step;
    }
    return 1;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font, qreal devicePixelRatio)
    : step_(SnapStep(devicePixelRatio)) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseWidth_ = (letters / 26 + 1) / 2;
    baseHeight_ = metrics.height();
}

DialogUnits::DialogUnits(int baseWidth, int baseHeight, qreal devicePixelRatio)
    : baseWidth_(baseWidth), baseHeight_(baseHeight), step_(SnapStep(devicePixelRatio)) {}

int DialogUnits::Snapped(int pixels) const {
    return ScaleRounded(pixels, 1, step_) * step_;
}

QFont DialogUnits::TemplateFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

int DialogUnits::X(int dlu) const {
    return ScaleRounded(dlu, baseWidth_, 4);
}

int DialogUnits::Y(int dlu) const {
    return ScaleRounded(dlu, baseHeight_, 8);
}

QRect DialogUnits::Rect(int x, int y, int w, int h) const {
    const int left = Snapped(X(x));
    const int top = Snapped(Y(y));
    return QRect(left, top, Snapped(X(x) + X(w)) - left, Snapped(Y(y) + Y(h)) - top);
}

QSize DialogUnits::Size(int w, int h) const {
    return QSize(Snapped(X(w)), Snapped(Y(h)));
}

}  // namespace quorrel
