/*
 * Paints a minimised window's client area: the background fill first, then the icon at the style's
 * large size, placed by Origin.
 */
#include "ui/MinimizedIcon.h"

#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace quorrel {

QPoint MinimizedIcon::Origin(const QSize& client, const QSize& icon) {
    // With a client width of 33 and an icon of 32, (33 − 32 + 1) / 2 gives 1. A client narrower
    // than the icon gives zero or a negative offset.
    return QPoint((client.width() - icon.width() + 1) / 2,
                  (client.height() - icon.height() + 1) / 2);
}

void MinimizedIcon::Paint(QWidget& window, const QIcon& icon) {
    QPainter painter(&window);
    painter.fillRect(window.rect(), window.palette().window());
    const int side = window.style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, &window);
    const QSize iconSize(side, side);
    painter.drawPixmap(Origin(window.rect().size(), iconSize), icon.pixmap(iconSize));
}

}  // namespace quorrel
