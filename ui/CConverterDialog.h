#pragma once

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CTraceData.h"
#include "ui/ConvertRunner.h"
#include "ui/EdgeAnchors.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

namespace quorrel {

class RunDialogs;
class RunLogView;

// The main window: an explanation, the log of the last Convert run, the automatic-naming check
// box, and the Convert and Exit buttons. Owns the program's one trace, which a run works on from
// a thread of its own (ConvertRunner) while the window lays out, appends the run's text and
// shows its questions.
class CConverterDialog : public QDialog {
    Q_OBJECT

public:
    explicit CConverterDialog(QWidget* parent = nullptr);
    ~CConverterDialog() override;

    // The control with this id (ResourceIds), or null.
    QWidget* Control(int id) const;

    bool NoPrompt() const { return noPrompt_.load(); }
    const QIcon& Icon() const { return icon_; }

    // A click on a control, by id.
    void OnCommand(int id);
    // A window-menu command: IDM_VIEW_TRACES asks for the viewer, IDM_ABOUT opens the About box.
    void OnSysCommand(int id);

    // Starts a Convert run that asks for the trace files; RunEnded() tells when it is over.
    void ConvertSelectedFiles();
    // Starts a Convert run over `paths` as if they had been picked in the open dialog.
    void ConvertFiles(const std::vector<std::string>& paths);
    bool IsConverting() const { return runner_.Running(); }

    // Puts the run's text that waits for the next frame into the log control, now.
    void FlushLog();

signals:
    // A Convert run ended; the log holds its last text.
    void RunEnded();
    // The user asked to view `traces` (none: the viewer as it is).
    void viewRequested(const QStringList& traces);

protected:
    // The run's dialog boxes; tests give their own to answer the run's questions.
    virtual std::unique_ptr<RunDialogs> CreateRunDialogs();
    // Runs the About box; tests close it from a timer.
    virtual void RunAboutBox();
    ConvertRunner& Runner() { return runner_; }
    // Ends a run still going, as the window does when it goes away (the application quits under
    // a run): nothing more is asked or shown, and the run ends after the step it is in. A
    // subclass whose run dialogs use its members calls it from its own destructor.
    void StopRun() { runner_.Stop(); }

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
    void LayOut();
    void Run(std::optional<std::vector<std::string>> selection);
    void EndRun();
    void ShowLogMenu(const QPoint& pos);
    // The window menu on desktops where the window manager owns the real one: a separator and
    // the window's own items.
    QMenu& BackgroundMenu();

    CTraceData trace_;
    QCheckBox* noPromptBox_ = nullptr;
    RunLogView* log_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* convert_ = nullptr;
    QLabel* explanation_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::optional<EdgeAnchors> anchors_;
    QIcon icon_;
    std::atomic<bool> noPrompt_{true};

    ConvertRunner runner_;
    std::optional<int> resultAfterRun_;  // a close that waits for the run's end
    bool systemMenuDone_ = false;
};

}  // namespace quorrel
