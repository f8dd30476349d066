/*
 * Shows the About box from the program's own dialog template, modal over its owner; the procedure
 * closes it on OK or Cancel and leaves every other message to the dialog manager.
 */
#include "win32/CAboutBox.h"

#include "ui/ResourceIdValues.h"

namespace quorrel {

INT_PTR CAboutBox::DoModal(HWND owner) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUORREL_IDD_ABOUT), owner,
                           &CAboutBox::Proc, 0);
}

INT_PTR CALLBACK CAboutBox::Proc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            // EndDialog passes the button's ID on, so DoModal returns IDOK or IDCANCEL.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(window, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace quorrel
