#pragma once

#include <QMainWindow>
#include <QStringList>
#include <vector>

#include "core/TracePoint.h"
#include "viewer/PlotExport.h"

class QAction;
class QMenu;
class QSplitter;

namespace quorrel {

class FiguresPanel;
class LegendNames;
class ReportActions;
class TraceChartView;
class TraceSet;

// The viewer's main window: the chart, and the panel of figures beside it. Traces come from the
// command line, File > Open, drops and the main dialog; each can be hidden and removed. The plot
// exports as PNG, SVG or PDF and the figures as CSV. The window keeps its geometry, the folders
// it opened from and exported to, and the band and carrier between runs.
class ViewerWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ViewerWindow(QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // Opens each trace and shows the whole of them; a trace open already (by any name of its
    // file) is left as it is. A trace that fails is reported in the status bar and, when
    // messages are shown, in a message box; the rest open. True when none failed.
    bool OpenFiles(const QStringList& paths);
    // One line per trace of the last OpenFiles that failed: "PATH: reason".
    const QStringList& LastFailures() const { return lastFailures_; }
    // Message boxes for failures; off for scripts and tests.
    void SetMessagesShown(bool shown) { messagesShown_ = shown; }
    bool MessagesShown() const { return messagesShown_; }

    int TraceCount() const;
    QString TracePath(int index) const;
    const std::vector<TracePoint>& TracePoints(int index) const;
    void SetTraceVisible(int index, bool visible);
    void RemoveTrace(int index);

    TraceSet* Traces() const { return set_; }
    TraceChartView* Chart() const { return chart_; }
    FiguresPanel* Panel() const { return panel_; }
    // The clipboard, printing, Open Recent and workspaces.
    ReportActions* Report() const { return report_; }

    // What File > Export Plot... and File > Export Figures... write, without the dialogs.
    bool ExportPlot(const QString& path, const PlotExport::Options& options, QString* error);
    bool ExportFigures(const QString& path, QString* error);
    // The name the export dialogs suggest: the first trace's, with `suffix` ("run1.png").
    QString SuggestedName(const QString& suffix) const;

    // The mask of the file at `path` for every trace; false, with the reason, when it is none.
    bool LoadMask(const QString& path, QString* error);
    // Marker 1 to the highest point in view of the traces shown (added when there is none),
    // or to the next peak below where it stands.
    void PeakSearch();
    void NextPeak();
    // The trace opened as `name` (its path as given, or its file's name); -1 when none is.
    int TraceNamed(const QString& name) const;

    // Actions by their menu text without "&" and "...", for tests: "Open", "Export Plot",
    // "Export Figures", "Reset Zoom", "Close".
    QAction* Action(const QString& name) const;

public slots:
    void OpenDialog();
    void ExportPlotDialog();
    void ExportFiguresDialog();
    void LoadMaskDialog();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The title, the legend and what the menus offer, after traces came or went.
    void UpdateTitle();
    // The figures of the shown traces on the plot, once a band or a carrier is given, each with
    // the band it was taken over, and those bands shaded.
    void UpdateNote();
    void UpdateBands();
    // The menus that judge and read the traces: mask, markers, difference, smoothing.
    void AddAnalysisMenus(QMenu* file, QMenu* view);
    // The folder a dialog starts in: `key`'s, or where the first trace lies.
    QString Folder(const char* key) const;
    void RememberFolder(const char* key, const QString& path);

    TraceSet* set_;
    TraceChartView* chart_;
    FiguresPanel* panel_;
    QSplitter* splitter_;
    LegendNames* legendNames_;
    ReportActions* report_;
    QStringList lastFailures_;
    bool messagesShown_ = true;
};

}  // namespace quorrel
