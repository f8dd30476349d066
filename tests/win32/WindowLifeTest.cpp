/*
 * Checks each way a user ends the main window: Exit, Alt+X, Enter in the log or on the check box,
 * Escape and the close box. Each must end the modal session with the expected result, both when
 * idle and while a slowed run converts three traces. A further test checks that the window keeps
 * answering messages during such a run. The fixture writes the trace files into a temporary folder
 * and sets the load delay.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"
#include "tests/win32/TestDialog.h"
#include "ui/ResourceIdValues.h"
#include "win32/WideText.h"

namespace quorrel {

namespace {

void WriteTrace(const std::string& path) {
    struct TraceBuilder::Block block;
    // One block with one point is all a trace needs here for the run to convert it.
    block.points = {{1000.0f, -98765}};
    TraceBuilder().Block(block).Write(path);
}

// Waits until `done` holds; false after 10 s.
template <class Done>
bool Eventually(Done done) {
    for (int tries = 0; tries < 10000; ++tries) {
        if (done()) return true;
        Sleep(1);
    }
    return false;
}

// How a user ends the window, and how the modal session then ends.
struct Ending {
    const char* name;
    void (*act)(HWND window);
    // Exit, Alt+X and Enter, which reaches the default Exit button, end through the quit message;
    // Escape and the close box end with IDCANCEL.
    bool quit;  // Exit's quit message, else IDCANCEL
};

void Post(HWND window, int control, UINT message, WPARAM key, LPARAM flags = 0) {
    HWND target = control ? GetDlgItem(window, control) : window;
    // Keys go to the control with the focus.
    if (control) PostMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    PostMessageW(target, message, key, flags);
}

// Bit 29 of a key message's lParam is the context code, set while Alt is held, which makes
// WM_SYSCHAR act as an Alt mnemonic.
constexpr LPARAM kAltDown = LPARAM{1} << 29;

const Ending kEndings[] = {
    {"Exit clicked", [](HWND w) { PostMessageW(w, WM_COMMAND, QUORREL_IDC_EXIT, 0); }, true},
    {"Alt+X", [](HWND w) { Post(w, QUORREL_IDC_LOG, WM_SYSCHAR, 'x', kAltDown); }, true},
    {"Enter in the log", [](HWND w) { Post(w, QUORREL_IDC_LOG, WM_KEYDOWN, VK_RETURN); }, true},
    {"Enter on the check box",
     [](HWND w) { Post(w, QUORREL_IDC_NO_PROMPT, WM_KEYDOWN, VK_RETURN); }, true},
    {"Escape", [](HWND w) { Post(w, QUORREL_IDC_EXIT, WM_KEYDOWN, VK_ESCAPE); }, false},
    {"close box", [](HWND w) { PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
};

class WindowLifeTest : public ::testing::Test {
protected:
    // Three traces whose loads each wait 300 ms.
    std::vector<std::string> SlowTraces() {
        std::vector<std::string> traces;
        for (const char* name : {"a.lpt", "b.lpt", "c.lpt"}) {
            traces.push_back(tmp / name);
            WriteTrace(traces.back());
        }
        // Sets only the fixture's own dialog; the ending loop copies the delay onto each fresh
        // dialog itself.
        dialog.slowMilliseconds = 300;
        return traces;
    }

    TempDir tmp;
    TestDialog dialog;
};

}  // namespace

TEST_F(WindowLifeTest, EveryWayOfEndingEndsTheWindow) {
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        // A fresh dialog per ending, so no state carries from one ending to the next.
        TestDialog fresh;
        const ModalEnd end = RunModal(
            fresh, [&](HWND window) { ending.act(window); }, true);
        // The window must have closed on its own within the harness's 10 s wait.
        EXPECT_FALSE(end.closedByHarness);
        EXPECT_EQ(end.quit, ending.quit);
        if (!ending.quit) {
            EXPECT_EQ(end.result, IDCANCEL);
        }
        // Convert was never pressed, so no run may have ended.
        EXPECT_EQ(fresh.RunsEnded(), 0);
    }
}

TEST_F(WindowLifeTest, EndingDuringARunWaitsForItsSummary) {
    const std::vector<std::string> traces = SlowTraces();
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        TestDialog fresh;
        fresh.slowMilliseconds = 300;
        fresh.script.open = traces;
        const ModalEnd end = RunModal(
            fresh,
            [&](HWND window) {
                PostMessageW(window, WM_COMMAND, QUORREL_IDC_CONVERT, 0);
                ASSERT_TRUE(Eventually([&] { return fresh.IsConverting(); }));
                ending.act(window);
                // Three loads of 300 ms each keep the run going past these 100 ms, so a window
                // still alive shows the ending waits for the run.
                Sleep(100);
                EXPECT_TRUE(IsWindow(window));
                ASSERT_TRUE(fresh.WaitForRuns(1));
            },
            true);
        EXPECT_FALSE(end.closedByHarness);
        EXPECT_EQ(end.quit, ending.quit);
        ASSERT_EQ(fresh.endedLogs.size(), 1u);
        // The summary must be the last line of the log, with all 3 files done and no errors, so
        // the run finished rather than being cut off.
        EXPECT_TRUE(
            WideText::ToUtf8(fresh.endedLogs[0])
                .ends_with("\r\n3 file(s) processed with 0 error(s). Operation Completed.\r\n"));
        for (const char* name : {"A.csv", "B.csv", "C.csv"}) {
            // Deleting each CSV proves it was written and clears the folder for the next ending,
            // which converts the same traces into it.
            EXPECT_EQ(DeleteFileW(WideText::FromUtf8(tmp / name).c_str()), TRUE) << name;
        }
    }
}

TEST_F(WindowLifeTest, WindowAnswersWhileASlowRunGoesOn) {
    const std::vector<std::string> traces = SlowTraces();
    dialog.script.open = traces;
    RunModal(dialog, [&](HWND window) {
        // Alt+C clicks Convert.
        Post(window, QUORREL_IDC_EXIT, WM_SYSCHAR, 'c', kAltDown);
        ASSERT_TRUE(Eventually([&] { return dialog.IsConverting(); }));
        // A second Convert while the run goes on is ignored.
        SendMessageW(window, WM_COMMAND, QUORREL_IDC_CONVERT, 0);
        int answered = 0;
        while (dialog.IsConverting()) {
            DWORD_PTR result;
            // WM_NULL does nothing, so a reply within 100 ms shows the window's thread is still
            // pumping messages; with about 900 ms of loads and 50 ms between probes, more than 5
            // replies are expected.
            if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 100, &result)) {
                ++answered;
            } else {
                ADD_FAILURE() << "the window did not answer within 100 ms";
            }
            Sleep(50);
        }
        EXPECT_GT(answered, 5);
        ASSERT_TRUE(dialog.WaitForRuns(1));
    });
    EXPECT_EQ(dialog.script.openAsked, 1);
    EXPECT_EQ(dialog.RunsEnded(), 1);
}

}  // namespace quorrel
