// quorrel-view: the viewer window, or with --export a plot written with no display.

#include <QApplication>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "FiguresPanel.h"
#include "PathBytes.h"
#include "SaveFile.h"
#include "ShownText.h"
#include "TraceChartView.h"
#include "TraceSet.h"
#include "ViewerCommandLine.h"
#include "ViewerWindow.h"

namespace {

constexpr char kProgram[] = "quorrel-view";

// "quorrel-view: " and `text` on standard error, its control characters and the bytes that are
// not UTF-8 escaped as the other programs escape them.
void PrintLine(const QString& text) {
    std::fputs(kProgram, stderr);
    std::fputs(": ", stderr);
    ShownText::Print(stderr, PathBytes::Bytes(text));
    std::fputc('\n', stderr);
}

QtMessageHandler qtHandler = nullptr;

// Qt's messages, but for its notes on the runtime folder (XDG_RUNTIME_DIR unset, or not the
// user's own): the viewer keeps nothing there, and a script's standard error is for its traces.
void QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: ")) &&
        (message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
         message.contains(QLatin1String("runtime directory")))) {
        return;
    }
    if (qtHandler != nullptr) qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is read before any window object exists, so that --help and usage errors
    // need no display; paths keep the bytes they were given as.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(PathBytes::FromBytes(argv[i]));
    const ViewerCommandLine line = ViewerCommandLine::Parse(arguments);
    switch (line.action) {
        case ViewerCommandLine::Action::Help:
            std::fputs(ViewerCommandLine::Usage(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case ViewerCommandLine::Action::UsageError:
            PrintLine(line.error);
            std::fprintf(stderr, "\n%s", ViewerCommandLine::Usage());
            return 2;
        case ViewerCommandLine::Action::Run:
            break;
    }

    // The export draws on the offscreen platform, so scripts need no display.
    if (!line.exportPath.isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(QtMessage);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorrel"));
    QApplication::setApplicationName(QStringLiteral("quorrel-view"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorrel-view"));

    // Files that saves cut off earlier left in the folders exported into, named on standard
    // error.
    SaveFile::OnLeftoverRemoved(
        [](std::string_view path) { SaveFile::PrintLeftoverRemoved(stderr, kProgram, path); });
    ViewerWindow window;
    window.SetMessagesShown(line.exportPath.isEmpty());
    // The window starts with the band and carrier of the last session, unless the command line
    // gives them; an export takes only what the command line gives.
    const bool exporting = !line.exportPath.isEmpty();
    if (exporting || !line.bandFrom.isEmpty() || !line.bandTo.isEmpty())
        window.Panel()->SetBandText(line.bandFrom, line.bandTo);
    if (exporting || !line.carrier.isEmpty()) window.Panel()->SetCarrierText(line.carrier);
    if (exporting || !line.normaliseTo.isEmpty())
        window.Panel()->SetNormaliseText(line.normaliseTo);
    if (!line.maskPath.isEmpty()) {
        QString error;
        if (!window.LoadMask(line.maskPath, &error)) {
            PrintLine(line.maskPath + QStringLiteral(": ") + error);
            std::fprintf(stderr, "\n%s", ViewerCommandLine::Usage());
            return 2;
        }
    }
    // What the command line asks of the traces once they are open.
    const auto arrange = [&line, &window]() -> bool {
        if (!line.reference.isEmpty()) {
            const int reference = window.TraceNamed(line.reference);
            if (reference < 0) {
                PrintLine(QStringLiteral("--reference '%1': no such TRACE").arg(line.reference));
                std::fprintf(stderr, "\n%s", ViewerCommandLine::Usage());
                return false;
            }
            window.Traces()->SetReference(reference);
            window.Traces()->SetDifference(line.difference);
        }
        window.Traces()->SetSmoothing(line.smoothing);
        for (double hz : line.markersHz) {
            for (int i = 0; i < window.TraceCount(); ++i) {
                if (line.difference && i == window.Traces()->Reference()) continue;
                window.Traces()->AddMarker(i, hz);
                break;
            }
        }
        return true;
    };
    if (!exporting) {
        window.show();
        if (!line.traces.isEmpty()) window.OpenFiles(line.traces);
        arrange();
        return QApplication::exec();
    }

    const bool allOpened = window.OpenFiles(line.traces);
    for (const QString& failure : window.LastFailures()) PrintLine(failure);
    if (!arrange()) return 2;
    window.Chart()->ResetZoom();
    QString error;
    if (!window.ExportPlot(line.exportPath, line.plot, &error)) {
        PrintLine(line.exportPath + QStringLiteral(": ") + error);
        return 1;
    }
    return allOpened ? 0 : 1;
}
