#include "CConverterApp.h"

#include "CConverterDialog.h"

CConverterApp theApp;

bool CConverterApp::InitInstance() {
    CConverterDialog dialog;
    if (connectDialog) connectDialog(dialog);
    dialog.exec();  // OK, Cancel and Exit all lead on alike
    return false;
}
