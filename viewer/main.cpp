// quorrel-view: the viewer window, or with --export a plot written with no display.

#include <QApplication>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/SaveFile.h"
#include "core/ShownText.h"
#include "viewer/FiguresPanel.h"
#include "viewer/PathBytes.h"
#include "viewer/ReportActions.h"
#include "viewer/TraceChartView.h"
#include "viewer/TraceSet.h"
#include "viewer/ViewerCommandLine.h"
#include "viewer/ViewerWindow.h"

namespace quorrel {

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

// Whether a window can have a screen: a platform is chosen (QT_QPA_PLATFORM or -platform) or
// a display named. Without one, Qt would abort in the application's constructor.
bool DisplayNamed(const QStringList& arguments) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    }
    return arguments.contains(QStringLiteral("-platform"));
}

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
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
    if (!line.exportPath.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!DisplayNamed(arguments)) {
        PrintLine(QStringLiteral(
            "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
            "--export OUT.png TRACE... draws the plot without one"));
        return 1;
    }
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
    const bool exporting = !line.exportPath.isEmpty();
    if (!exporting) window.show();
    // A workspace first: its traces, band, carrier and view; what the command line gives comes
    // on top. Its missing traces are named on standard error too.
    bool allOpened = true;
    if (!line.workspace.isEmpty()) {
        QString error;
        if (!window.Report()->OpenWorkspace(line.workspace, &error)) {
            PrintLine(line.workspace + QStringLiteral(": ") + error);
            if (exporting) return 1;
        }
        for (const QString& missing : window.Report()->MissingTraces())
            PrintLine(QStringLiteral("missing from the workspace: ") + missing);
        allOpened = window.Report()->MissingTraces().isEmpty();
    }
    // The window starts with the band and carrier of the last session, unless a workspace or the
    // command line gives them; an export takes only what these give.
    const bool fromWorkspace = !line.workspace.isEmpty();
    if ((exporting && !fromWorkspace) || !line.bandFrom.isEmpty() || !line.bandTo.isEmpty())
        window.Panel()->SetBandText(line.bandFrom, line.bandTo);
    if ((exporting && !fromWorkspace) || !line.carrier.isEmpty())
        window.Panel()->SetCarrierText(line.carrier);
    if ((exporting && !fromWorkspace) || !line.normaliseTo.isEmpty())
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
    const auto arrange = [&line, &window, fromWorkspace]() -> bool {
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
        if (!fromWorkspace || line.smoothing > 0) window.Traces()->SetSmoothing(line.smoothing);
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
        if (!line.traces.isEmpty()) window.OpenFiles(line.traces);
        arrange();
        return QApplication::exec();
    }

    if (!line.traces.isEmpty()) {
        allOpened = window.OpenFiles(line.traces) && allOpened;
        for (const QString& failure : window.LastFailures()) PrintLine(failure);
    }
    // A workspace of no traces, given alone, leaves nothing to draw.
    if (line.traces.isEmpty() && window.Report()->MissingTraces().isEmpty() &&
        window.TraceCount() == 0) {
        PrintLine(line.workspace + QStringLiteral(": the workspace holds no trace"));
        return 1;
    }
    if (!arrange()) return 2;
    if (!fromWorkspace) window.Chart()->ResetZoom();
    QString error;
    if (!window.ExportPlot(line.exportPath, line.plot, &error)) {
        PrintLine(line.exportPath + QStringLiteral(": ") + error);
        return 1;
    }
    return allOpened ? 0 : 1;
}
