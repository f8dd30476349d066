#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/CTraceData.h"

namespace quorrel {

class RunDialogs;
class Win32RunHost;

// The main window: dialog template 102, with an explanation, the log of the last Convert run,
// the automatic-naming check box, and the Convert and Exit buttons. Owns the program's one trace.
//
// A Convert run works on a thread of its own, so the window keeps painting and answering while
// a load or a save blocks. During a run only that thread touches the trace; the run's questions,
// its log and the reader's messages reach the window's thread by SendMessageW and are handled
// there while the run waits. A run holds the window until it ends: Convert is ignored meanwhile,
// and Exit, Escape or the close box end the window once the run has ended.
class CConverterDialog {
public:
    CConverterDialog();
    virtual ~CConverterDialog();
    CConverterDialog(const CConverterDialog&) = delete;
    CConverterDialog& operator=(const CConverterDialog&) = delete;

    // Shows the window modally and returns when it has ended: IDCANCEL for Escape and the close
    // box, or 0 when Exit's quit message ended it (the message stays posted for the caller).
    INT_PTR DoModal();

    // The window while it is shown, else null; readable from any thread.
    HWND Window() const { return window_.load(); }
    CTraceData& Trace() { return trace_; }
    bool NoPrompt() const { return noPrompt_.load(); }
    bool IsConverting() const { return converting_.load(); }

    // Called on the window's thread whenever a run has ended, after its summary was shown.
    void OnRunEnded(std::function<void()> handler) { runEnded_ = std::move(handler); }

    // Runs `work` on the window's thread and waits for it; false, without running it, when the
    // window is gone or going. Called by a run's host from the run's thread.
    bool CallOnWindowThread(const std::function<void()>& work);

    // The log control's text changes: the whole text cleared (and the failures with it), or
    // `text` appended with the newest line kept in view. On the window's thread.
    void ClearLog();
    void AppendLog(const std::wstring& text);

    // A failed step of the run in the log, as FailureLine gives it; on the window's thread.
    void AddFailure(std::string line);
    // The failures of the run in the log, one a line with CR LF, as Copy Failures copies them.
    std::wstring FailuresText() const;

    // The command of the log's context menu that puts FailuresText() on the clipboard.
    static constexpr WORD kCopyFailures = 0x7F01;

    // The minimised window's icon is drawn at this point of its client area.
    static POINT MinimizedIconOrigin(int clientWidth, int clientHeight, int iconWidth,
                                     int iconHeight);

protected:
    // The host of the next run, and the dialog boxes it shows; tests give their own.
    virtual std::unique_ptr<Win32RunHost> CreateRunHost();
    virtual std::unique_ptr<RunDialogs> CreateRunDialogs();

private:
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    void OnCommand(WPARAM wParam);
    bool OnSysCommand(WPARAM id);
    bool OnPaint();
    void ConvertSelectedFiles();
    void CopyFailures();
    // The log control's context menu: Copy, Select All and Copy Failures.
    static LRESULT CALLBACK LogProc(HWND log, UINT message, WPARAM wParam, LPARAM lParam);
    void ShowLogMenu(HWND log, LPARAM at);
    void EndRun();
    // Ends the window as Exit (quit) or Escape and the close box (IDCANCEL) do, or once the run
    // has ended.
    void End(bool quit);

    CTraceData trace_;
    HICON icon_ = nullptr;
    std::atomic<bool> noPrompt_{false};
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> converting_{false};
    std::atomic<bool> closing_{false};
    std::unique_ptr<Win32RunHost> runHost_;
    std::thread worker_;
    std::optional<bool> endAfterRun_;  // quit (true) or IDCANCEL (false)
    std::function<void()> runEnded_;
    std::vector<std::string> failures_;
    WNDPROC logProc_ = nullptr;
};

}  // namespace quorrel
