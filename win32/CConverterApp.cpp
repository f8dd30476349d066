#include "win32/CConverterApp.h"

#include "win32/CConverterDialog.h"

namespace quorrel {

bool CConverterApp::InitInstance() {
    CConverterDialog dialog;
    // OK, Cancel and the end through Exit's quit message all lead on alike.
    dialog.DoModal();
    return false;
}

}  // namespace quorrel
