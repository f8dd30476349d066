#pragma once

#include <QMainWindow>
#include <QStringList>
#include <vector>

#include "PlotExport.h"
#include "TracePoint.h"

class FiguresPanel;
class LegendNames;
class QAction;
class QSplitter;
class ReportActions;
class TraceChartView;

// The viewer's main window: the chart, and the panel of figures beside it. Traces come from the
// command line, File > Open, drops and the main dialog; each can be hidden and removed. The plot
// exports as PNG, SVG or PDF and the figures as CSV. The window keeps its geometry, the folders
// it opened from and exported to, and the band and carrier between runs.
class ViewerWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ViewerWindow(QWidget* parent = nullptr);
    ~ViewerWindow() override;

    static const char* const kTitle;

    // Opens each trace and shows the whole of them; a trace open already (by any name of its
    // file) is left as it is. A trace that fails is reported in the status bar and, when
    // messages are shown, in a message box; the rest open. True when none failed.
    bool OpenFiles(const QStringList& paths);
    // One line per trace of the last OpenFiles that failed: "PATH: reason".
    const QStringList& LastFailures() const { return lastFailures_; }
    // Message boxes for failures; off for scripts and tests.
    void SetMessagesShown(bool shown) { messagesShown_ = shown; }
    bool MessagesShown() const { return messagesShown_; }

    int TraceCount() const { return static_cast<int>(traces_.size()); }
    QString TracePath(int index) const;
    const std::vector<TracePoint>& TracePoints(int index) const;
    void SetTraceVisible(int index, bool visible);
    void RemoveTrace(int index);

    TraceChartView* Chart() const { return chart_; }
    FiguresPanel* Panel() const { return panel_; }
    // The clipboard, printing, Open Recent and workspaces.
    ReportActions* Report() const { return report_; }

    // What File > Export Plot... and File > Export Figures... write, without the dialogs.
    bool ExportPlot(const QString& path, const PlotExport::Options& options, QString* error);
    bool ExportFigures(const QString& path, QString* error);
    // The name the export dialogs suggest: the first trace's, with `suffix` ("run1.png").
    QString SuggestedName(const QString& suffix) const;

    // Actions by their menu text without "&" and "...", for tests: "Open", "Export Plot",
    // "Export Figures", "Reset Zoom", "Close".
    QAction* Action(const QString& name) const;

public slots:
    void OpenDialog();
    void ExportPlotDialog();
    void ExportFiguresDialog();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Trace {
        QString path;
        std::vector<TracePoint> points;
        QColor color;
    };

    QColor NextColor() const;
    // The title, the legend and what the menus offer, after traces came or went.
    void UpdateTitle();
    // The figures of the shown traces on the plot, once a band or a carrier is given, each with
    // the band it was taken over, and those bands shaded.
    void UpdateNote();
    void UpdateBands();
    // The folder a dialog starts in: `key`'s, or where the first trace lies.
    QString Folder(const char* key) const;
    void RememberFolder(const char* key, const QString& path);

    TraceChartView* chart_;
    FiguresPanel* panel_;
    QSplitter* splitter_;
    LegendNames* legendNames_;
    ReportActions* report_;
    std::vector<Trace> traces_;
    QStringList lastFailures_;
    bool messagesShown_ = true;
};
