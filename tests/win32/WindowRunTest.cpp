/*
 * Drives the converter dialog through TestDialog and RunModal: each test writes traces into a
 * temporary folder, scripts the answers to the open, save, abort and warning dialogs in
 * dialog.script, clicks Convert and waits for the run to end. The tests then check the log twice:
 * as the dialog recorded it when the run ended, and as the log control shows it. They also check
 * the CSV files written beside the traces or at a chosen path. One test lets the real open dialog
 * appear and types into it. Another checks how RunDialogs::SelectedPaths splits the open dialog's
 * buffer, and the last reads the clipboard after Copy Failures.
 */
#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/CsvText.h"
#include "core/Utf8Path.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"
#include "tests/win32/TestDialog.h"
#include "ui/ResourceIdValues.h"
#include "win32/RunDialogs.h"
#include "win32/WideText.h"

namespace quorrel {

namespace {

// Every trace written by WriteTrace holds these two points, so every CSV converted from one must
// equal CsvText::Format(kPoints).
const std::vector<TracePoint> kPoints = {{1000.0f, -98765}, {2000.0f, -101250}};

// Writes a trace of one block holding kPoints; the tests use it for every file that must load with
// "Done".
void WriteTrace(const std::string& path) {
    struct TraceBuilder::Block block;
    block.points = kPoints;
    TraceBuilder().Block(block).Write(path);
}

// Converts the UTF-8 path with Utf8Path::ToPath before asking the file system, so the Cyrillic and
// µ names used below are looked up as written.
bool Exists(const std::string& path) {
    return std::filesystem::exists(Utf8Path::ToPath(path));
}

// The log's text as UTF-8.
std::string Log(const std::wstring& text) {
    return WideText::ToUtf8(text);
}

HWND LogControl(HWND window) {
    return GetDlgItem(window, QUORREL_IDC_LOG);
}

// Starts a run as a click on Convert does, and waits for its end.
bool Convert(HWND window, TestDialog& dialog) {
    // Waits for the count to pass its value before the click, so a second Convert in one test
    // waits for its own run rather than the one already ended; false means WaitForRuns gave up.
    const int before = dialog.RunsEnded();
    Click(window, QUORREL_IDC_CONVERT);
    return dialog.WaitForRuns(before + 1);
}

class WindowRunTest : public ::testing::Test {
protected:
    TempDir tmp;
    TestDialog dialog;
};

}  // namespace

// Automatic naming is on from the start, so the two readable traces are saved beside themselves
// and no save dialog is ever asked for.
TEST_F(WindowRunTest, AutomaticNamingLogsEachStepAndWritesBesideTheTraces) {
    const std::string run1 = tmp / "run1.lpt";
    const std::string utf8 = tmp / "Проба µ.lpt";
    const std::string broken = tmp / "run2.lpt";
    WriteTrace(run1);
    WriteTrace(utf8);
    // Two bytes cannot be read as a trace, so this load ends in "Fail!" and no CSV is written for
    // it.
    WriteBytes(broken, {'n', 'o'});
    dialog.script.open = std::vector<std::string>{run1, utf8, broken};

    RunModal(dialog, [&](HWND window) {
        ASSERT_TRUE(Convert(window, dialog));
        // The folder as the reader upper-cases it.
        const std::string folder = Upper(run1).substr(0, run1.size() - 8);
        // run1 ends in "run1.lpt", 8 characters, so the substr keeps the folder with its trailing
        // separator. Each loaded file adds a Loading line, a Saving line and a blank line; the
        // failed one adds only its Loading line; the summary counts all three and the one error.
        const std::string expected =
            "Loading: " + run1 + "...Done\r\nSaving: " + folder + "RUN1.csv...Done\r\n\r\n" +
            "Loading: " + utf8 + "...Done\r\nSaving: " + folder + "Проба µ.csv...Done\r\n\r\n" +
            "Loading: " + broken + "...Fail!\r\n\r\n" +
            "\r\n3 file(s) processed with 1 error(s). Operation Completed.\r\n";
        // The control's text must equal the text recorded at the run's end, so nothing is lost
        // between the runner and the view.
        EXPECT_EQ(Log(dialog.endedLogs.back()), expected);
        EXPECT_EQ(WindowTextUtf8(LogControl(window)), expected);
    });
    // Windows' file system ignores case, so the lower-case name finds the RUN1.csv the log names.
    EXPECT_EQ(ReadFile(tmp / "run1.csv"), CsvText::Format(kPoints));
    EXPECT_EQ(ReadFile(tmp / "Проба µ.csv"), CsvText::Format(kPoints));
    EXPECT_FALSE(Exists(tmp / "run2.csv"));
    // An empty list of save titles shows that the save dialog was never opened.
    EXPECT_TRUE(dialog.script.saveTitles.empty());
}

// With prompting on, the scripted saves answer each save dialog in turn, and the scripted aborts
// answer the question asked after each cancelled save.
TEST_F(WindowRunTest, PromptingAsksForEachNameAndCancelsWithTheAbortQuestion) {
    std::vector<std::string> traces;
    for (const char* name : {"a.lpt", "b.lpt", "c.lpt", "d.lpt"}) {
        traces.push_back(tmp / name);
        WriteTrace(traces.back());
    }
    // The chosen path lies in another folder, so a file written there cannot be mistaken for an
    // automatic name.
    std::filesystem::create_directory(tmp.Path() / "out");
    const std::string chosen = tmp / "out/first.csv";
    dialog.script.open = traces;
    // a: saved; b: cancelled, No; c: cancelled, Yes; d is never touched.
    dialog.script.saves = {chosen, std::nullopt, std::nullopt};
    // false lets the run go on after b's cancel; true ends it after c, so d is never loaded and
    // the summary counts 3 files.
    dialog.script.aborts = {false, true};

    RunModal(dialog, [&](HWND window) {
        // The box starts checked, so one click turns automatic naming off.
        Click(window, QUORREL_IDC_NO_PROMPT);
        EXPECT_FALSE(dialog.NoPrompt());
        ASSERT_TRUE(Convert(window, dialog));
        // The Saving line shows only the chosen name, not its folder; a cancelled save leaves a
        // Loading line with no Saving line and counts as no error.
        EXPECT_EQ(Log(dialog.endedLogs.back()),
                  "Loading: " + traces[0] + "...Done\r\nSaving: first.csv...Done\r\n\r\n" +
                      "Loading: " + traces[1] + "...Done\r\n" + "Loading: " + traces[2] +
                      "...Done\r\n" +
                      "\r\n3 file(s) processed with 0 error(s). Operation Aborted!\r\n");
        // A second click: automatic again.
        Click(window, QUORREL_IDC_NO_PROMPT);
        EXPECT_TRUE(dialog.NoPrompt());
    });
    // One save dialog each for a, b and c; none for d.
    ASSERT_EQ(dialog.script.saveTitles.size(), 3u);
    // The title names the trace in upper case, as the reader reports it.
    EXPECT_EQ(dialog.script.saveTitles[0], "Save conversion for '" + Upper(traces[0]) + "' as ...");
    EXPECT_EQ(dialog.script.abortsAsked, 2);
    EXPECT_EQ(ReadFile(chosen), CsvText::Format(kPoints));
    // a went to out/first.csv, b and c were cancelled and d never loaded, so no CSV lies beside
    // any trace.
    for (const char* name : {"A.csv", "B.csv", "C.csv", "D.csv"}) EXPECT_FALSE(Exists(tmp / name));
}

// A Convert whose open dialog is cancelled must clear the first run's lines and leave only the
// abort summary.
TEST_F(WindowRunTest, CancelledSelectionReplacesWhatThePreviousRunLeft) {
    const std::string trace = tmp / "run1.lpt";
    WriteTrace(trace);
    RunModal(dialog, [&](HWND window) {
        dialog.script.open = std::vector<std::string>{trace};
        ASSERT_TRUE(Convert(window, dialog));
        // nullopt makes the scripted open dialog report a cancel.
        dialog.script.open = std::nullopt;
        ASSERT_TRUE(Convert(window, dialog));
        EXPECT_EQ(WindowTextUtf8(LogControl(window)),
                  "0 file(s) processed. Operation Aborted!\r\n");
    });
    // The open dialog is asked on every Convert, including the cancelled one.
    EXPECT_EQ(dialog.script.openAsked, 2);
}

// The reader's warning for trace.bin is shown as a message box with no owner; the run counts this
// file as its one error and still converts the other.
TEST_F(WindowRunTest, TheReadersMessageShowsWithoutOwnerAndTheRunGoesOn) {
    const std::string unnamed = tmp / "trace.bin";
    const std::string trace = tmp / "run1.lpt";
    WriteTrace(unnamed);
    WriteTrace(trace);
    dialog.script.open = std::vector<std::string>{unnamed, trace};
    RunModal(dialog, [&](HWND window) { ASSERT_TRUE(Convert(window, dialog)); });
    ASSERT_EQ(dialog.script.warnings.size(), 1u);
    EXPECT_EQ(dialog.script.warnings[0].text, "Please specify a filename");
    EXPECT_EQ(dialog.script.warnings[0].caption, "Error");
    // No owner: the window is not disabled while the message is shown.
    EXPECT_TRUE(dialog.script.warnings[0].windowEnabled);
    EXPECT_NE(Log(dialog.endedLogs.back()).find("2 file(s) processed with 1 error(s)."),
              std::string::npos);
}

TEST_F(WindowRunTest, LongLogIsKeptWholeWithItsNewestLineInView) {
    // Names long enough that 400 files' log is far beyond the edit control's default limit.
    const std::string longName(60, 'n');
    std::vector<std::string> traces;
    // Each file gives a Loading, a Saving and a blank line, and both lines carry a path over 60
    // characters long, so 400 files pass 100000 bytes and 1200 lines.
    for (int i = 0; i < 400; ++i) {
        traces.push_back(tmp / (longName + std::to_string(i) + ".lpt"));
        WriteTrace(traces.back());
    }
    dialog.script.open = traces;
    RunModal(dialog, [&](HWND window) {
        ASSERT_TRUE(Convert(window, dialog));
        HWND log = LogControl(window);
        const std::string text = WindowTextUtf8(log);
        EXPECT_GT(text.size(), 100000u);
        EXPECT_EQ(text, Log(dialog.endedLogs.back()));
        // The first file's line is still at the start, so no old text was dropped to stay within a
        // limit.
        EXPECT_EQ(text.substr(0, 9 + traces[0].size()), "Loading: " + traces[0]);
        EXPECT_NE(text.find("Loading: " + traces[399] + "...Done\r\n"), std::string::npos);
        EXPECT_TRUE(
            text.ends_with("\r\n400 file(s) processed with 0 error(s). Operation Completed.\r\n"));
        // The last line is in view.
        const auto lines = SendMessageW(log, EM_GETLINECOUNT, 0, 0);
        const auto first = SendMessageW(log, EM_GETFIRSTVISIBLELINE, 0, 0);
        // With more than 1200 lines, a first visible line past 800 and no later than the last
        // shows that the view was scrolled to the end.
        EXPECT_GT(first, 800);
        EXPECT_LE(first, lines - 1);
    });
}

namespace {

// The visible dialog box owned by `owner`, waited for up to 10 s.
HWND WaitForOwnedDialog(HWND owner) {
    // 10000 tries of Sleep(1) give at least about 10 s, longer when a sleep lasts more than a
    // millisecond.
    for (int tries = 0; tries < 10000; ++tries) {
        // Walks every top-level window of the dialog class, not just the first, since other
        // dialogs may be open too.
        for (HWND found = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); found;
             found = FindWindowExW(nullptr, found, L"#32770", nullptr)) {
            // A dialog counts only once it is owned by the main window and visible.
            if (GetWindow(found, GW_OWNER) == owner && IsWindowVisible(found)) return found;
        }
        Sleep(1);
    }
    return nullptr;
}

// Types `text` into the file dialog's name field and presses its OK button.
void TypeName(HWND fileDialog, const std::string& text) {
    // The explorer-style dialog's name field is a combo box; older ones have an edit control.
    constexpr int kNameCombo = 0x47C;
    constexpr int kNameEdit = 0x480;
    // Tries the combo box id first, then the edit control id.
    HWND field = GetDlgItem(fileDialog, kNameCombo);
    if (!field) field = GetDlgItem(fileDialog, kNameEdit);
    // An ASSERT in a void function returns only from TypeName; the caller goes on and must check
    // for itself.
    ASSERT_NE(field, nullptr);
    // The temporary wide string lives to the end of the statement, long enough for the synchronous
    // SendMessageW.
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WideText::FromUtf8(text).c_str()));
    // Posted, so TypeName returns before OK is handled; callers wait (Sleep, WaitForRuns) to see
    // its effect.
    PostMessageW(fileDialog, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST(OpenSelectionTest, NamesAreInTheFolderUnlessTypedAsWholePaths) {
    // The dialog's buffer: its parts, each ended by a null character, and one more at the end.
    const auto buffer = [](std::initializer_list<std::wstring_view> parts) {
        std::wstring text;
        // append returns the string, so each part is followed by its own null character.
        for (std::wstring_view part : parts) text.append(part).push_back(L'\0');
        text.push_back(L'\0');
        return text;
    };
    struct Case {
        std::wstring buffer;
        std::vector<std::string> paths;
    };
    // A single entry is a whole path; a folder followed by names joins each name to it; a root
    // folder gets no second backslash; names already given as drive or UNC paths are kept as they
    // are, while plain names still join the folder.
    const Case cases[] = {
        {buffer({L"C:\\runs\\a.lpt"}), {"C:\\runs\\a.lpt"}},
        {buffer({L"C:\\runs", L"a.lpt", L"B.LPT"}), {"C:\\runs\\a.lpt", "C:\\runs\\B.LPT"}},
        {buffer({L"C:\\", L"a.lpt"}), {"C:\\a.lpt"}},
        {buffer({L"Z:\\work", L"Z:\\tmp\\a.lpt", L"\\\\server\\share\\b.lpt", L"c.lpt"}),
         {"Z:\\tmp\\a.lpt", "\\\\server\\share\\b.lpt", "Z:\\work\\c.lpt"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunDialogs::SelectedPaths(c.buffer.c_str()), c.paths);
    }
}

TEST_F(WindowRunTest, RealOpenDialogFilledByAHelperThreadConvertsItsSelection) {
    const std::string run1 = tmp / "run1.lpt";
    const std::string utf8 = tmp / "Проба µ.lpt";
    WriteTrace(run1);
    WriteTrace(utf8);
    WriteBytes(tmp / "notes.txt", {'n'});
    // Makes the dialog show the system open dialog instead of the scripted answers.
    dialog.realDialogs = true;
    RunModal(dialog, [&](HWND window) {
        // Posted, so the call returns at once and the open dialog can be searched for; the command
        // is handled when the window's message loop takes it.
        PostMessageW(window, WM_COMMAND, QUORREL_IDC_CONVERT, 0);
        HWND open = WaitForOwnedDialog(window);
        ASSERT_NE(open, nullptr);
        // The folder first, then two names in it.
        TypeName(open, Utf8Path::FromPath(tmp.Path()));
        // Gives the dialog half a second to enter the folder and fill its list before the items
        // are counted.
        Sleep(500);
        // The filter lists the two traces, whatever the case of their names, and nothing else.
        HWND view = FindWindowExW(open, nullptr, L"SHELLDLL_DefView", nullptr);
        HWND list = view ? FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
        // Two quoted names separated by a space select both files at once.
        TypeName(open, "\"run1.lpt\" \"Проба µ.lpt\"");
        if (!dialog.WaitForRuns(1)) {
            // Cancelling the open dialog on failure keeps it from staying open after the test
            // gives up.
            PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
            FAIL() << "the run did not end";
        }
        const std::string log = Log(dialog.endedLogs.back());
        EXPECT_NE(log.find("Loading: " + run1 + "...Done\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Loading: " + utf8 + "...Done\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("\r\n2 file(s) processed with 0 error(s). Operation Completed.\r\n"),
                  std::string::npos)
            << log;
    });
    EXPECT_TRUE(Exists(tmp / "run1.csv"));
    EXPECT_TRUE(Exists(tmp / "Проба µ.csv"));
}

namespace {

std::wstring Clipboard() {
    std::wstring text;
    // Returns empty text when the clipboard cannot be opened or holds no Unicode text.
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // The text is copied into the string before unlocking, because the locked pointer is valid
        // only until GlobalUnlock.
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void SetClipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // One more character for the terminating null, which is copied too.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    // On success the clipboard takes ownership of the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

}  // namespace

TEST_F(WindowRunTest, CopyFailuresCopiesEachFailedStepOfTheLastRunWithItsReason) {
    const std::string broken = tmp / "broken.lpt";
    const std::string missing = tmp / "missing.lpt";
    const std::string trace = tmp / "run1.lpt";
    // missing is never written, so its load fails for a different reason than broken's.
    WriteBytes(broken, {'n', 'o'});
    WriteTrace(trace);
    RunModal(dialog, [&](HWND window) {
        dialog.script.open = std::vector<std::string>{broken, trace, missing};
        ASSERT_TRUE(Convert(window, dialog));
        // Sends the same command id that the Copy Failures menu item would.
        SendMessageW(window, WM_COMMAND, CConverterDialog::kCopyFailures, 0);
        const std::string copied = WideText::ToUtf8(Clipboard());
        // One line for each failed load, in the log's order, "PATH: reason" with CR LF.
        ASSERT_TRUE(copied.starts_with(broken + ": ")) << copied;
        const std::size_t second = copied.find("\r\n" + missing + ": ");
        ASSERT_NE(second, std::string::npos) << copied;
        // copied starts with broken, ": ", the reason and CR LF, so the second line's CR LF comes
        // later than broken.size() + 2 only when the reason is not empty.
        EXPECT_GT(second, broken.size() + 2);  // a reason is given
        EXPECT_TRUE(copied.ends_with("\r\n"));
        // The trace that loaded does not appear in the copy.
        EXPECT_EQ(copied.find("run1"), std::string::npos);

        // A run without failures leaves nothing to copy.
        dialog.script.open = std::vector<std::string>{trace};
        ASSERT_TRUE(Convert(window, dialog));
        // Setting the clipboard first lets an unchanged "before" prove that nothing was copied.
        SetClipboard(L"before");
        SendMessageW(window, WM_COMMAND, CConverterDialog::kCopyFailures, 0);
        EXPECT_EQ(Clipboard(), L"before");
    });
}

}  // namespace quorrel
