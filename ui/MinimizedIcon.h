#pragma once

#include <QPoint>
#include <QSize>

class QIcon;
class QWidget;

namespace quorrel {

// What a minimised window paints in its client area: its icon, centred.
namespace MinimizedIcon {
// Where the icon goes: ((client − icon + 1) / 2) on each axis, truncating toward zero.
QPoint Origin(const QSize& client, const QSize& icon);

// Fills `window` with its background and draws `icon` at the style's large icon size.
void Paint(QWidget& window, const QIcon& icon);
}  // namespace MinimizedIcon

}  // namespace quorrel
