#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <memory>
#include <string>
#include <vector>

#include "CTraceData.h"
#include "WarningHook.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class DialogRunHost;

// The main window: an explanation, the log of the last Convert run, the automatic-naming check
// box, and the Convert and Exit buttons. Owns the program's one trace.
class CConverterDialog : public QDialog {
    Q_OBJECT

public:
    explicit CConverterDialog(QWidget* parent = nullptr);
    ~CConverterDialog() override;

    static const char* const kExplanation;

    // The control with this id (ResourceIds), or null.
    QWidget* Control(int id) const;

    CTraceData& Trace() { return trace_; }
    bool NoPrompt() const { return noPrompt_; }
    const QIcon& Icon() const { return icon_; }

    // A click on a control, by id.
    void OnCommand(int id);
    // A window-menu command; IDM_ABOUT opens the About box.
    void OnSysCommand(int id);

    // A Convert run that asks for the trace files.
    void ConvertSelectedFiles();
    // A Convert run over `paths` as if they had been picked in the open dialog.
    void ConvertFiles(const std::vector<std::string>& paths);
    bool IsConverting() const { return converting_; }

    // Shows `runLog` in the log control. Text that extends what is shown is appended, so a long
    // run costs time in proportion to its log; anything else replaces the whole text. The view
    // is not scrolled.
    void ShowLog(const std::string& runLog);
    // Puts what ShowLog has not yet put into the log control there, and repaints it.
    void FlushLog();

    // The window menu on desktops where the window manager owns the real one: a separator and
    // the About item.
    QMenu& WindowMenu();

    // Where the icon goes in a minimised window's client area.
    static QPoint MinimizedIconOrigin(const QSize& client, const QSize& icon);

protected:
    // The run's host; tests give their own to answer the run's questions.
    virtual std::unique_ptr<DialogRunHost> CreateRunHost();
    // Runs the About box; tests close it from a timer.
    virtual void RunAboutBox();

    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

public slots:
    void done(int result) override;

private:
    void Run(std::unique_ptr<DialogRunHost> host);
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
    QIcon icon_;
    bool noPrompt_ = true;

    std::string shownLog_;
    std::size_t inControl_ = 0;  // bytes of shownLog_ that the log control holds
    bool flushQueued_ = false;
    QElapsedTimer lastRepaint_;
    bool converting_ = false;
    bool closeAfterRun_ = false;
    int resultAfterRun_ = 0;
    bool systemMenuDone_ = false;
    WarningHook::Handler previousWarning_;
};
