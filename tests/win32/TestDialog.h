#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win32/CConverterDialog.h"
#include "win32/RunDialogs.h"

namespace quorrel {

// What a test's run answers and what it was asked; read and written on the window's thread
// during a run, by the test before and after.
struct RunScript {
    std::optional<std::vector<std::string>> open;  // nullopt: the open dialog is cancelled
    std::deque<std::optional<std::string>> saves;  // one per save prompt; nullopt: cancelled
    std::deque<bool> aborts;                       // one per abort question: true for Yes

    std::vector<std::string> saveTitles;
    int openAsked = 0;
    int abortsAsked = 0;
    struct Warning {
        std::string text;
        std::string caption;
        bool windowEnabled;  // the main window took input while the message was shown
    };
    std::vector<Warning> warnings;
};

// The run's dialog boxes answered from a RunScript.
class ScriptedDialogs : public RunDialogs {
public:
    ScriptedDialogs(RunScript& script, HWND window) : script_(script), window_(window) {}

    std::optional<std::vector<std::string>> AskOpenFiles(HWND) override {
        ++script_.openAsked;
        return script_.open;
    }
    std::optional<std::string> AskSaveFile(HWND, const std::string& title) override {
        script_.saveTitles.push_back(title);
        if (script_.saves.empty()) return std::nullopt;
        std::optional<std::string> answer = script_.saves.front();
        script_.saves.pop_front();
        return answer;
    }
    bool AskAbort(HWND) override {
        ++script_.abortsAsked;
        if (script_.aborts.empty()) return true;
        const bool yes = script_.aborts.front();
        script_.aborts.pop_front();
        return yes;
    }
    void ShowWarning(std::string_view text, std::string_view caption) override {
        script_.warnings.push_back(
            {std::string(text), std::string(caption), IsWindowEnabled(window_) != FALSE});
    }

private:
    RunScript& script_;
    HWND window_;
};

// The main window with scripted dialog boxes (unless it is told to show the real ones), a run
// that can be slowed down, and a record of the runs that ended.
class TestDialog : public CConverterDialog {
public:
    TestDialog();

    RunScript script;
    bool realDialogs = false;
    // Each load of a run waits this long first, on the run's thread.
    std::atomic<int> slowMilliseconds{0};

    // The log control's text as each run ended.
    std::vector<std::wstring> endedLogs;
    int RunsEnded();
    // Waits until `count` runs have ended; false after 60 s.
    bool WaitForRuns(int count);

protected:
    std::unique_ptr<Win32RunHost> CreateRunHost() override;
    std::unique_ptr<RunDialogs> CreateRunDialogs() override;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
};

// The result of a modal session: what DoModal returned, and whether Exit's quit message ended it.
struct ModalEnd {
    INT_PTR result = -1;
    bool quit = false;
    bool closedByHarness = false;  // the window was still open when `drive` had returned
};

// Shows `dialog` modally on the calling thread while `drive` works with its window on a thread
// of its own. When `drive` returns with the window still open (after up to 10 s when `endsItself`),
// the window is closed. A quit message that ended the window is taken off the queue.
ModalEnd RunModal(CConverterDialog& dialog, const std::function<void(HWND)>& drive,
                  bool endsItself = false);

// The text of a window (another thread's too) as UTF-8 or wide.
std::wstring WindowText(HWND window);
std::string WindowTextUtf8(HWND window);

// Clicks a button of `window` as the mouse does; returns when the click was handled.
void Click(HWND window, int id);

}  // namespace quorrel
