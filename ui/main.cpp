#include <QApplication>
#include <cstdio>
#include <string_view>

#include "core/SaveFile.h"
#include "ui/CConverterApp.h"
#include "ui/CConverterDialog.h"
#ifdef QUORREL_WITH_VIEWER
#include "viewer/ViewerEntry.h"
#endif

int main(int argc, char** argv) {
    using namespace quorrel;
    // The program reads no command line, Qt's own options included: the application sees only
    // the program's name.
    static char fallbackName[] = "quorrel";
    static char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    static int qtArgc = 1;

    QApplication app(qtArgc, qtArgv);
    QGuiApplication::setDesktopFileName(QStringLiteral("quorrel"));
    // Files that saves cut off earlier left in the folders saved into, named on standard error.
    SaveFile::OnLeftoverRemoved(
        [](std::string_view path) { SaveFile::PrintLeftoverRemoved(stderr, "quorrel", path); });
#ifdef QUORREL_WITH_VIEWER
    // The window asks for traces to be viewed; the viewer shows them in its one window.
    theApp.connectDialog = [](CConverterDialog& dialog) {
        QObject::connect(&dialog, &CConverterDialog::viewRequested, &dialog,
                         [&dialog](const QStringList& traces) { ShowViewer(&dialog, traces); });
    };
#endif
    theApp.InitInstance();
    return 0;
}
