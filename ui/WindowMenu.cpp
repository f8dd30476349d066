/*
 * One item table feeds both the Qt context menus and, on Windows, the native system menu, so the
 * two carry the same texts and command ids. SystemCommand maps a native WM_SYSCOMMAND back to one
 * of those ids.
 */
#include "ui/WindowMenu.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "ui/ResourceIds.h"

#ifdef Q_OS_WIN
// After ResourceIds.h: windows.h defines IDOK as a macro of the same value.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#endif

namespace quorrel {

using namespace ResourceIds;

namespace {

struct Item {
    const char* text;
    int command;
};
constexpr Item kItems[] = {
    {"&View Traces...", IDM_VIEW_TRACES},
    {"&About Quorrel...", IDM_ABOUT},
};

}  // namespace

void WindowMenu::AddItems(QMenu& menu) {
    menu.addSeparator();
    for (const Item& item : kItems) {
        menu.addAction(QString::fromLatin1(item.text))->setData(item.command);
    }
}

int WindowMenu::Run(QMenu& menu, const QPoint& globalPos) {
    QAction* chosen = menu.exec(globalPos);
    // An action without data, such as one the caller added itself, gives 0, as cancelling the menu
    // does.
    return chosen != nullptr && chosen->data().isValid() ? chosen->data().toInt() : 0;
}

#ifdef Q_OS_WIN
void WindowMenu::AddToSystemMenu(QWidget& window) {
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window.winId()), FALSE);
    if (menu == nullptr) return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const Item& item : kItems) {
        const std::wstring text = QString::fromLatin1(item.text).toStdWString();
        AppendMenuW(menu, MF_STRING, item.command, text.c_str());
    }
}

int WindowMenu::SystemCommand(const void* message) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg == nullptr || msg->message != WM_SYSCOMMAND) return 0;
    // The low four bits of wParam belong to the system, so only the masked value is compared:
    // 0x0023 & 0xFFF0 is 0x0020 and matches IDM_VIEW_TRACES. The unmasked wParam is what is
    // returned.
    const int command = static_cast<int>(msg->wParam) & 0xFFF0;
    for (const Item& item : kItems) {
        if (item.command == command) return static_cast<int>(msg->wParam);
    }
    return 0;
}
#else
void WindowMenu::AddToSystemMenu(QWidget&) {}

int WindowMenu::SystemCommand(const void*) {
    return 0;
}
#endif

}  // namespace quorrel
