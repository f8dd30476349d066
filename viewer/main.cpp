// quorrel-view: the viewer window, or with --export a plot written with no display.

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "FiguresPanel.h"
#include "ViewerCommandLine.h"
#include "ViewerWindow.h"

namespace {

constexpr char kProgram[] = "quorrel-view";

}  // namespace

int main(int argc, char** argv) {
    // The export draws on the offscreen platform, so scripts need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strncmp(argv[i], "--export", 8) == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            break;
        }
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorrel"));
    QApplication::setApplicationName(QStringLiteral("quorrel-view"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorrel-view"));

    const ViewerCommandLine line = ViewerCommandLine::Parse(QApplication::arguments());
    switch (line.action) {
        case ViewerCommandLine::Action::Help:
            std::fputs(ViewerCommandLine::Usage(), stdout);
            return 0;
        case ViewerCommandLine::Action::UsageError:
            std::fprintf(stderr, "%s: %s\n\n%s", kProgram, line.error.toLocal8Bit().constData(),
                         ViewerCommandLine::Usage());
            return 2;
        case ViewerCommandLine::Action::Run:
            break;
    }

    ViewerWindow window;
    window.SetMessagesShown(line.exportPath.isEmpty());
    // The window starts with the band and carrier of the last session, unless the command line
    // gives them; an export takes only what the command line gives.
    const bool exporting = !line.exportPath.isEmpty();
    if (exporting || !line.bandFrom.isEmpty() || !line.bandTo.isEmpty())
        window.Panel()->SetBandText(line.bandFrom, line.bandTo);
    if (exporting || !line.carrier.isEmpty()) window.Panel()->SetCarrierText(line.carrier);
    if (!exporting) {
        window.show();
        if (!line.traces.isEmpty()) window.OpenFiles(line.traces);
        return QApplication::exec();
    }

    const bool allOpened = window.OpenFiles(line.traces);
    for (const QString& failure : window.LastFailures()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, failure.toLocal8Bit().constData());
    }
    QString error;
    if (!window.ExportPlot(line.exportPath, line.plot, &error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, line.exportPath.toLocal8Bit().constData(),
                     error.toLocal8Bit().constData());
        return 1;
    }
    return allOpened ? 0 : 1;
}
