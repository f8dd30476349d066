#include "CConverterApp.h"

#include "CConverterDialog.h"

bool CConverterApp::InitInstance() {
    CConverterDialog dialog;
    // OK, Cancel and the end through Exit's quit message all lead on alike.
    dialog.DoModal();
    return false;
}
