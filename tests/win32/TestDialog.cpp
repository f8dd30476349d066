/*
 * Test harness for the converter dialog. TestDialog swaps in a run host whose trace loads sleep
 * first, and run dialogs answered from `script` unless `realDialogs` is set. Each ended run
 * appends the log control's text to `endedLogs` under `mutex_` and wakes `WaitForRuns` through
 * `ended_`. RunModal runs DoModal on the calling thread while a driver thread waits for the
 * window, calls `drive`, then posts IDCANCEL if the window is still open.
 */
#include "tests/win32/TestDialog.h"

#include <gtest/gtest.h>

#include <thread>

#include "ui/ResourceIdValues.h"
#include "win32/WideText.h"
#include "win32/Win32RunHost.h"

namespace quorrel {

namespace {

// A host whose loads wait a while first.
class SlowHost : public Win32RunHost {
public:
    SlowHost(TestDialog& dialog, std::unique_ptr<RunDialogs> dialogs)
        : Win32RunHost(dialog, std::move(dialogs)), test_(dialog) {}

    // The delay is read again on every load, so a test may change `slowMilliseconds` between runs;
    // it is atomic because this runs on the run's thread.
    CTraceData& Trace() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(test_.slowMilliseconds.load()));
        return Win32RunHost::Trace();
    }

private:
    TestDialog& test_;
};

}  // namespace

TestDialog::TestDialog() {
    // The log text is read before the lock is taken, so the lock covers only the push and the
    // notify.
    OnRunEnded([this] {
        std::wstring text = WindowText(GetDlgItem(Window(), QUORREL_IDC_LOG));
        std::lock_guard lock(mutex_);
        endedLogs.push_back(std::move(text));
        ended_.notify_all();
    });
}

int TestDialog::RunsEnded() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(endedLogs.size());
}

bool TestDialog::WaitForRuns(int count) {
    std::unique_lock lock(mutex_);
    // The predicate form returns at once when `count` runs have already ended and ignores spurious
    // wakeups; it yields false once 60 s pass without reaching `count`.
    return ended_.wait_for(lock, std::chrono::seconds(60),
                           [&] { return static_cast<int>(endedLogs.size()) >= count; });
}

std::unique_ptr<Win32RunHost> TestDialog::CreateRunHost() {
    return std::make_unique<SlowHost>(*this, CreateRunDialogs());
}

std::unique_ptr<RunDialogs> TestDialog::CreateRunDialogs() {
    // `realDialogs` is consulted each time a run builds its dialogs, not once at construction.
    if (realDialogs) return CConverterDialog::CreateRunDialogs();
    // ScriptedDialogs holds a reference to `script`, so the script's answers and counters are the
    // test's own.
    return std::make_unique<ScriptedDialogs>(script, Window());
}

ModalEnd RunModal(CConverterDialog& dialog, const std::function<void(HWND)>& drive,
                  bool endsItself) {
    ModalEnd end;
    std::atomic<bool> over{false};
    std::thread driver([&] {
        HWND window;
        // Window() stays null until DoModal has made the window; `over` is set only after DoModal
        // returns, so a window never made ends the driver with a failure instead of a spin.
        while (!(window = dialog.Window())) {
            if (over) {
                ADD_FAILURE() << "the window was not made";
                return;
            }
            Sleep(1);
        }
        drive(window);
        // With `endsItself`, up to 10000 one-millisecond sleeps let the window close on its own
        // before the harness steps in.
        for (int tries = 0; endsItself && dialog.Window() && tries < 10000; ++tries) Sleep(1);
        // Closed here unless the test ended it; a run still going ends first.
        if (dialog.Window()) {
            end.closedByHarness = true;
            // Posted, not sent, so the driver does not block on the window's thread.
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
    });
    end.result = dialog.DoModal();
    over = true;
    MSG message;
    // Removing the quit message both records whether Exit ended the session and keeps it out of
    // this thread's queue.
    end.quit = PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    // Joined only after DoModal returns, since the driver holds references to `end`, `over` and
    // `drive`.
    driver.join();
    return end;
}

std::wstring WindowText(HWND window) {
    const int length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    // One extra wide character for the terminating null that WM_GETTEXT writes; for a length of 5
    // the buffer holds 6 and `copied`, 5, trims it back.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = static_cast<int>(
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::string WindowTextUtf8(HWND window) {
    return WideText::ToUtf8(WindowText(window));
}

void Click(HWND window, int id) {
    // SendMessage returns only after the button has handled BM_CLICK.
    SendMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0);
}

}  // namespace quorrel
