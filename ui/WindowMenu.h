#pragma once

class QMenu;
class QPoint;
class QWidget;

namespace quorrel {

// The main window's own menu items, View Traces and About, in menu order: the window's context
// menus end with them, and on Windows the real system menu carries them. A command id is a
// multiple of 16 below 0xF000, as the system menu needs.
namespace WindowMenu {
// Adds a separator and the window's items to `menu`; a chosen item carries its command id as
// data.
void AddItems(QMenu& menu);

// Shows `menu` at `globalPos`: the command of the window item chosen, or 0.
int Run(QMenu& menu, const QPoint& globalPos);

// Appends a separator and the window's items to `window`'s system menu, where the platform
// lets a program add to it (Windows); elsewhere does nothing.
void AddToSystemMenu(QWidget& window);

// The command of a native message that chose one of the window's items from the system
// menu, or 0.
int SystemCommand(const void* message);
}  // namespace WindowMenu

}  // namespace quorrel
