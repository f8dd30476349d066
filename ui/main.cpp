#include <QApplication>
#include <cstdio>
#include <string_view>

#include "CConverterApp.h"
#include "SaveFile.h"

int main(int argc, char** argv) {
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
    theApp.InitInstance();
    return 0;
}
