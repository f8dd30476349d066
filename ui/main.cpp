#include <QApplication>

#include "CConverterApp.h"

int main(int argc, char** argv) {
    // The program reads no command line, Qt's own options included: the application sees only
    // the program's name.
    static char fallbackName[] = "quorrel";
    static char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    static int qtArgc = 1;

    QApplication app(qtArgc, qtArgv);
    QGuiApplication::setDesktopFileName(QStringLiteral("quorrel"));
    theApp.InitInstance();
    return 0;
}
