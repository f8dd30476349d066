#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QMainWindow;
class QMenu;
class QPainter;
class QPrinter;

namespace quorrel {

class FiguresPanel;
class TraceChartView;
class TraceSet;

// What makes the viewer's results ready for a report, built on the window's traces, chart and
// panel and on how it opens traces:
// the plot and the figures copied to the clipboard, the plot printed with its figures, the files
// opened last (File > Open Recent), and workspaces, the JSON files that reopen what the window
// shows (Workspace).
class ReportActions : public QObject {
    Q_OBJECT

public:
    // Opens traces as the window's File > Open does, each told in the status bar and, unless
    // `quiet` or the window shows no message boxes, the failures in one; returns the failures,
    // "PATH: reason".
    using OpenTraces = std::function<QStringList(const QStringList& paths, bool quiet)>;

    // `window` holds the menus, the status bar and the dialogs; `messagesShown` tells whether it
    // shows failures in message boxes.
    ReportActions(QMainWindow* window, TraceSet* set, TraceChartView* chart, FiguresPanel* panel,
                  OpenTraces openTraces, std::function<bool()> messagesShown);

    // Adds Open Recent and Save Workspace after the File menu's Open, Print after its Export
    // Figures, and an Edit menu with the copies before the View menu.
    void AddActions(QMenu* file);

    static bool IsWorkspaceName(const QString& path);

    // The plot as it is shown, at the chart's size; a null image when it cannot be drawn.
    QImage PlotImage(QString* error);
    // The figures with the columns of Export Figures, tab-separated, a line per row.
    QString FiguresText(QString* error);
    bool CopyPlot(QString* error);
    bool CopyFigures(QString* error);

    // Prints the plot and, below it, the figures of the shown traces onto one page.
    bool Print(QPrinter& printer, QString* error);
    // Draws that page into `page` of what `painter` paints on.
    void PaintPage(QPainter& painter, const QRectF& page, QString* error);

    // Writes the workspace of what the window shows to `path` (PathBytes).
    bool SaveWorkspace(const QString& path, QString* error);
    // Shows the workspace `path` in place of what the window shows. False with `error` when the
    // file is no workspace (the window keeps what it shows); true when it was read, even if some
    // of its traces or its mask are missing: MissingTraces() then names them ("PATH: reason").
    // Either is told in the status bar and, when messages are shown, a message box. The mask,
    // reference, difference, smoothing and markers follow once the traces are open; what named
    // a trace that did not open is passed over.
    bool OpenWorkspace(const QString& path, QString* error);
    const QStringList& MissingTraces() const { return missing_; }

    // Opens traces and workspaces alike, as File > Open and Open Recent do; errors are shown.
    void Open(const QStringList& paths);
    // Told of each trace the window opened, for Open Recent.
    void TraceOpened(const QString& path);

public slots:
    void PrintDialog();
    void SaveWorkspaceDialog();

private:
    void FillRecentMenu();
    void Report(const QString& message, bool problem);

    QMainWindow* window_;
    TraceSet* set_;
    TraceChartView* chart_;
    FiguresPanel* panel_;
    OpenTraces openTraces_;
    std::function<bool()> messagesShown_;
    QMenu* recent_ = nullptr;
    QStringList missing_;
    bool openingWorkspace_ = false;
};

}  // namespace quorrel
