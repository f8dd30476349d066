#pragma once

#include <windows.h>

namespace quorrel {

// The About box: dialog template 100, closed by OK or Escape. Made anew each time it is shown.
class CAboutBox {
public:
    // Shows the box modally over `owner` and returns when it is closed.
    static INT_PTR DoModal(HWND owner);

private:
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace quorrel
