#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CTraceData.h"
#include "EdgeAnchors.h"
#include "FailureList.h"
#include "RunBridge.h"
#include "WarningHook.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class DialogRunHost;

// The main window: an explanation, the log of the last Convert run, the automatic-naming check
// box, and the Convert and Exit buttons. Owns the program's one trace.
//
// A Convert run works on a thread of its own, so the window keeps painting and answering the
// desktop while a load or a save blocks. During a run only that thread touches the trace; the
// run's questions and the reader's messages are shown on the user-interface thread, modal to
// the window, while the run waits for the answer.
class CConverterDialog : public QDialog {
    Q_OBJECT

public:
    explicit CConverterDialog(QWidget* parent = nullptr);
    ~CConverterDialog() override;

    static const char* const kExplanation;

    // The control with this id (ResourceIds), or null.
    QWidget* Control(int id) const;

    CTraceData& Trace() { return trace_; }
    bool NoPrompt() const { return noPrompt_.load(); }
    const QIcon& Icon() const { return icon_; }

    // A click on a control, by id.
    void OnCommand(int id);
    // A window-menu command: IDM_VIEW_TRACES shows the viewer, IDM_ABOUT opens the About box.
    void OnSysCommand(int id);

    // Starts a Convert run that asks for the trace files; RunEnded() tells when it is over.
    void ConvertSelectedFiles();
    // Starts a Convert run over `paths` as if they had been picked in the open dialog.
    void ConvertFiles(const std::vector<std::string>& paths);
    bool IsConverting() const { return runHost_ != nullptr; }

    // Shows `runLog` in the log control; callable from the run's thread. Text that extends what
    // is shown is appended, so a long run costs time in proportion to its log; anything else
    // replaces the whole text. The control takes new text at most once a display frame. While
    // the newest line is in view it stays in view; a view the user scrolled elsewhere stays.
    void ShowLog(const std::string& runLog);
    // The trace whose "...Done" was last shown, as the run was given it (the log shows its
    // control characters escaped); callable from the run's thread. A double-click on that line
    // opens it in the viewer.
    void ReportLoaded(const std::string& path);
    // What failed at the "...Fail!" last shown, and why; callable from the run's thread.
    // Hovering that line shows `reason`; Copy Failures copies `path` with it.
    void ReportFailure(const std::string& path, const std::string& reason);
    // Puts what ShowLog has not yet put into the log control there, now.
    void FlushLog();

    // The window menu on desktops where the window manager owns the real one: a separator and
    // the window's own items.
    QMenu& WindowMenu();
    // Adds a separator and the window's own items (View Traces, About) to `menu`; a chosen item
    // carries its command id as data.
    static void AddWindowMenuItems(QMenu& menu);

    // The run's way to the user-interface thread.
    RunBridge& Bridge() { return bridge_; }

    // Where the icon goes in a minimised window's client area.
    static QPoint MinimizedIconOrigin(const QSize& client, const QSize& icon);

signals:
    // A Convert run ended; the log holds its last text.
    void RunEnded();

protected:
    // The run's host; tests give their own to answer the run's questions.
    virtual std::unique_ptr<DialogRunHost> CreateRunHost();
    // Runs the About box; tests close it from a timer.
    virtual void RunAboutBox();
    // Ends a run still going, as the window does when it goes away (the application quits under
    // a run): nothing more is asked or shown, and the run ends after the step it is in. A
    // subclass whose run host uses its members calls it from its own destructor.
    void StopRun();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

public slots:
    void done(int result) override;

private:
    void Run(std::unique_ptr<DialogRunHost> host);
    void EndRun();
    // Has ScheduleFlush run on the user-interface thread unless it is already on its way; under
    // logMutex_.
    void QueueFlush();
    void ScheduleFlush();
    void ScrollLogToEnd();
    void ShowLogMenu(const QPoint& pos);
    // Puts each failure of the shown run, its path and reason, on the clipboard, one a line.
    void CopyFailures();
    // Shows `menu` at `globalPos` and carries out the window item chosen from it, if any.
    void RunMenu(QMenu& menu, const QPoint& globalPos);
    // The log control's line (its block) under `pos` of its viewport, or -1 below the last.
    int LogLineAt(const QPoint& pos) const;
    void AddSystemMenuItem();

    // About one display frame.
    static constexpr qint64 kFrameMs = 16;

    CTraceData trace_;
    QCheckBox* noPromptBox_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* convert_ = nullptr;
    QLabel* explanation_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::optional<EdgeAnchors> anchors_;
    QIcon icon_;
    std::atomic<bool> noPrompt_{true};

    // What the run told of one line of its log: the trace a load read, or a failure's path and
    // reason.
    struct LineNote {
        int line;
        std::string path;
        std::string reason;
    };
    // Notes `path` and `reason` for the line of the shown log that holds the last `mark`.
    void NoteLine(const char* mark, std::vector<LineNote>& notes, const std::string& path,
                  const std::string& reason);

    // The log on its way from the run to the control, under logMutex_.
    std::mutex logMutex_;
    std::string shownLog_;         // all the run has shown
    int shownLines_ = 0;           // line feeds in shownLog_
    std::string pendingLog_;       // the part of shownLog_ not yet in the control
    bool pendingReplace_ = false;  // the control's text is to be replaced by pendingLog_
    std::vector<LineNote> pendingFailures_;
    std::vector<LineNote> pendingLoads_;
    bool flushQueued_ = false;

    // User-interface thread only.
    QTimer flushTimer_;
    QElapsedTimer lastFlush_;
    FailureList failures_;          // the failures of the control's lines
    std::map<int, QString> loads_;  // the trace of each line of a load that succeeded

    RunBridge bridge_;
    std::unique_ptr<DialogRunHost> runHost_;  // while a run goes on
    std::thread worker_;
    std::optional<int> resultAfterRun_;  // a close that waits for the run's end
    bool systemMenuDone_ = false;
    WarningHook::Handler previousWarning_;
};
