#include "ui/CConverterApp.h"

#include "ui/CConverterDialog.h"

namespace quorrel {

CConverterApp theApp;

bool CConverterApp::InitInstance() {
    CConverterDialog dialog;
    if (connectDialog) connectDialog(dialog);
    dialog.exec();  // OK, Cancel and Exit all lead on alike
    return false;
}

}  // namespace quorrel
