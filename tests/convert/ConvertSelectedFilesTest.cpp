/*
 * Runs ConvertSelectedFiles against one ScriptedHost, passed twice so it serves as both arguments,
 * and checks what the run leaves behind. The host hands out the scripted selection, save answers,
 * abort answers and no-prompt flags, and records every log text shown, a prefixed event list, each
 * ended step, each failure and the final summary. Each test writes traces under a fresh "Traces"
 * folder with TraceBuilder, or bytes that are not a trace. It then checks the finished log, the
 * CSVs on disk against CsvText::Format of the points written, and the returned ConvertSummary.
 */
#include "convert/ConvertSelectedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/CsvText.h"
#include "core/WarningHook.h"
#include "tests/convert/ScriptedHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace fs = std::filesystem;

namespace {

// `path` as UTF-8, with "/" between its parts.
std::string Generic(const fs::path& path) {
    // generic_u8string yields char8_t; the bytes are copied unchanged into a plain std::string so
    // they can be joined with the other expected text.
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The path of `name` inside `folder` as the run sees it, with "/" between.
std::string In(const fs::path& folder, const std::string& name) {
    // fs::path gives no trailing separator here, so Traces + "/" + "run1.lpt" matches the single
    // "/" the log shows.
    return Generic(folder) + "/" + name;
}

const std::vector<TracePoint> kPoints = {{1000.0f, -98765}, {2000.0f, -101250}};
// A point count differing from kPoints, so a CSV written from the wrong trace can never equal
// Csv().
const std::vector<TracePoint> kOtherPoints = {{10.0f, -80000}};

void WriteTrace(const std::string& path, const std::vector<TracePoint>& points = kPoints) {
    struct TraceBuilder::Block block;
    block.points = points;
    TraceBuilder().Block(block).Write(path);
}

void WriteNoTrace(const std::string& path) {
    // Five bytes that TraceBuilder never writes, so loading this file fails and the log shows
    // "...Fail!".
    WriteBytes(path, {'n', 'o', 't', ' ', 'a'});
}

std::string Csv(const std::vector<TracePoint>& points = kPoints) {
    // The exact CSV text a successful save must leave on disk, compared byte for byte with
    // ReadFile.
    return CsvText::Format(points);
}

// Every test gets its own temporary folder and a fresh host, so recorded events and CSVs never
// carry over between tests.
class ConvertSelectedFilesTest : public ::testing::Test {
protected:
    // tmp is declared before traces, so it is built first and traces' initializer may already call
    // tmp.Path().
    ConvertSelectedFilesTest() : traces(tmp.Path() / "Traces") { fs::create_directory(traces); }

    TempDir tmp;
    fs::path traces;
    ScriptedHost host;
};

TEST_F(ConvertSelectedFilesTest, TwoFileRunLeavesTheLogLineByLineAndShowsEveryStep) {
    const std::string run1 = In(traces, "run1.lpt");
    const std::string run2 = In(traces, "run2.lpt");
    WriteTrace(run1);
    WriteNoTrace(run2);
    // The automatic name takes the trace's name before its dot and uppercases it: "run1.lpt"
    // becomes "RUN1.csv" beside it.
    WriteBytes(In(traces, "RUN1.csv"), {'o', 'l', 'd'});  // replaced without a question
    host.selection = std::vector<std::string>{run1, run2};
    // The host records whether this path exists at each show, giving the watchedExists list
    // checked below.
    host.watch = traces / "RUN1.csv";
    // Removed again so the watched file is absent until the save, and the first shows record
    // false.
    fs::remove(*host.watch);

    ConvertSelectedFiles(host, host);

    const std::string loading1 = "Loading: " + run1;
    // In the automatic name the folder is uppercased as well; only the ".csv" stays lowercase.
    const std::string saving1 = "Saving: " + Upper(Generic(traces)) + "/RUN1.csv";
    const std::string loading2 = "Loading: " + run2;
    // Seven texts in order: the whole log is shown each time, starting empty, and grows by one
    // piece per show; a failed load and a finished save each end with a blank line.
    const std::vector<std::string> expectedShown = {
        "",
        loading1,
        loading1 + "...Done\r\n",
        loading1 + "...Done\r\n" + saving1 + "...Done\r\n\r\n",
        loading1 + "...Done\r\n" + saving1 + "...Done\r\n\r\n" + loading2,
        loading1 + "...Done\r\n" + saving1 + "...Done\r\n\r\n" + loading2 + "...Fail!\r\n\r\n",
        loading1 + "...Done\r\n" + saving1 + "...Done\r\n\r\n" + loading2 + "...Fail!\r\n\r\n" +
            "\r\n2 file(s) processed with 1 error(s). Operation Completed.\r\n",
    };
    EXPECT_EQ(host.shown, expectedShown);
    // The failure's reason follows the log that ends in its "...Fail!", before anything else.
    const auto failed = std::find(host.events.begin(), host.events.end(), "fail:" + run2);
    ASSERT_NE(failed, host.events.end());
    // failed[-1] is the event just before the failure report; entry 5 is the text ending in
    // "...Fail!\r\n\r\n".
    EXPECT_EQ(failed[-1], "show:" + expectedShown[5]);
    EXPECT_EQ(host.failures.size(), 1u);
    // The trace that loaded is named right after its "...Done" is shown; the one that failed is
    // not.
    const auto loaded = std::find(host.events.begin(), host.events.end(), "loaded:" + run1);
    ASSERT_NE(loaded, host.events.end());
    // Entry 2 ends in "Loading: run1...Done\r\n", so the trace is named after its success is on
    // screen.
    EXPECT_EQ(loaded[-1], "show:" + expectedShown[2]);
    // rfind with position 0 is a prefix test; only run1 may be reported as loaded.
    EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                            [](const std::string& e) { return e.rfind("loaded:", 0) == 0; }),
              1);
    // The save is shown once, after the file is on disk.
    EXPECT_EQ(host.watchedExists, (std::vector<bool>{false, false, false, true, true, true, true}));
    EXPECT_EQ(ReadFile(In(traces, "RUN1.csv")), Csv());
    EXPECT_EQ(host.trace.points.size(), kPoints.size());
    // A trace that fails to load is never written.
    EXPECT_EQ(std::distance(fs::directory_iterator(traces), fs::directory_iterator()), 3);

    // Each step ends with its kind, path, result, reason and the log line that holds its text.
    using Kind = RunStep::Kind;
    struct Expected {
        Kind kind;
        std::string path;
        bool succeeded;
        int line;
        std::string text;  // of that line
    };
    // Line numbers count "\r\n"-separated lines of the log: 0 is run1's load, 1 its save, 2 the
    // blank line after the save, 3 run2's failed load.
    const Expected expectedSteps[] = {
        {Kind::Load, run1, true, 0, loading1 + "...Done"},
        {Kind::Save, Upper(Generic(traces)) + "/RUN1.csv", true, 1, saving1 + "...Done"},
        {Kind::Load, run2, false, 3, loading2 + "...Fail!"},
    };
    ASSERT_EQ(host.steps.size(), std::size(expectedSteps));
    for (std::size_t i = 0; i < host.steps.size(); ++i) {
        const ScriptedHost::Step& step = host.steps[i];
        EXPECT_EQ(step.kind, expectedSteps[i].kind) << i;
        EXPECT_EQ(step.path, expectedSteps[i].path) << i;
        EXPECT_EQ(step.succeeded, expectedSteps[i].succeeded) << i;
        // A reason is given exactly when a step failed.
        EXPECT_EQ(step.reason.empty(), step.succeeded) << i;
        EXPECT_EQ(step.line, expectedSteps[i].line) << i;
        EXPECT_EQ(host.Line(step.line), expectedSteps[i].text) << i;
    }
    // ended holds the summary reported when the run finished.
    ASSERT_TRUE(host.ended.has_value());
    EXPECT_EQ(host.ended->filesProcessed, 2);
    EXPECT_EQ(host.ended->errorCount, 1);
    EXPECT_FALSE(host.ended->aborted);
}

// The reader's messages are events of the run, in their place among its texts: a hook that the
// thread had before the run hears none of them and is back when the run ends.
TEST_F(ConvertSelectedFilesTest, ReaderMessagesGoToTheRunsObserver) {
    const std::string good = In(traces, "good.lpt");
    WriteTrace(good);
    const std::string notes = In(traces, "notes.txt");
    WriteBytes(notes, {'h', 'i'});
    int before = 0;
    // A hook installed on this thread before the run; it counts every message it hears.
    const WarningHook::Scoped earlier([&](std::string_view, std::string_view) { ++before; });
    host.selection = std::vector<std::string>{notes, good};

    ConvertSelectedFiles(host, host);

    // The reader's message for notes.txt, recorded as "warning:" plus its text.
    const auto warned =
        std::find(host.events.begin(), host.events.end(), "warning:Please specify a filename");
    ASSERT_NE(warned, host.events.end());
    // The warning falls between the show of "Loading: notes" and the show that ends it with
    // "...Fail!".
    EXPECT_EQ(warned[-1], "show:Loading: " + notes);
    EXPECT_EQ(warned[1], "show:Loading: " + notes + "...Fail!\r\n\r\n");
    EXPECT_EQ(before, 0);
    std::string name = notes;
    // Outside a run the reader's message reaches the earlier hook again, so the run put it back;
    // name is a non-const copy so data() gives a mutable char pointer.
    CTraceData().LoadTrace(name.data());
    EXPECT_EQ(before, 1);
}

TEST_F(ConvertSelectedFilesTest, CancelledSelectionReplacesTheLogAndASecondRunStartsAfresh) {
    const std::string good = In(traces, "good.lpt");
    WriteTrace(good);
    // missing.lpt is never written, so the first run ends with one error and leaves a log behind.
    host.selection = std::vector<std::string>{good, In(traces, "missing.lpt")};
    ConvertSelectedFiles(host, host);
    ASSERT_NE(host.LastLog().find("2 file(s) processed with 1 error(s)"), std::string::npos);

    host.shown.clear();
    // No selection stands for a cancelled open dialog.
    host.selection = std::nullopt;
    const ConvertSummary cancelled = ConvertSelectedFiles(host, host, {});
    // The earlier log is cleared first; an aborted empty run shows only this line, with no error
    // count and no leading blank line.
    EXPECT_EQ(host.shown,
              (std::vector<std::string>{"", "0 file(s) processed. Operation Aborted!\r\n"}));
    EXPECT_TRUE(cancelled.aborted);

    host.shown.clear();
    host.selection = std::vector<std::string>{good};
    const ConvertSummary second = ConvertSelectedFiles(host, host, {});
    // The second run also begins by clearing the log, so nothing of the cancelled run remains.
    EXPECT_EQ(host.shown.front(), "");
    EXPECT_EQ(host.LastLog(),
              "Loading: " + good + "...Done\r\nSaving: " + Upper(Generic(traces)) +
                  "/GOOD.csv...Done\r\n\r\n" +
                  "\r\n1 file(s) processed with 0 error(s). Operation Completed.\r\n");
    EXPECT_EQ(second.filesProcessed, 1);
    EXPECT_EQ(second.errorCount, 0);
    EXPECT_FALSE(second.aborted);
}

TEST_F(ConvertSelectedFilesTest, PromptModeAsksWithTheUpperCasedPathAndLogsTheChosenName) {
    const fs::path elsewhere = tmp.Path() / "out";
    fs::create_directory(elsewhere);
    const std::string a = In(traces, "a.lpt");
    const std::string bad = In(traces, "bad.lpt");
    const std::string b = In(traces, "b.lpt");
    const std::string c = In(traces, "c.lpt");
    WriteTrace(a);
    WriteNoTrace(bad);
    WriteTrace(b);
    WriteTrace(c, kOtherPoints);
    host.selection = std::vector<std::string>{a, bad, b, c};
    // Prompt mode: each loaded file asks for a save name; answers are taken in order, and nullopt
    // means No.
    host.noPromptAfter = false;
    // bad fails to load and asks nothing, so the three answers go to a, b and c.
    host.saveAnswers = {In(elsewhere, "first.csv"), std::nullopt, In(elsewhere, "third.csv")};
    host.abortAnswers = {false};

    const ConvertSummary summary = ConvertSelectedFiles(host, host, {});

    // The save question's title is this text, then the uppercased trace path, then "' as ...".
    const std::string title = "Save conversion for '";
    std::vector<std::string> questions;
    for (const std::string& e : host.events) {
        // Keeps only the questions, so their order can be compared.
        const bool question = e == "open" || e == "abort" || e.rfind("save:", 0) == 0;
        if (question) questions.push_back(e);
    }
    // After the declined save for b the abort question comes, and No lets the run go on to c.
    EXPECT_EQ(questions, (std::vector<std::string>{"open", "save:" + title + Upper(a) + "' as ...",
                                                   "save:" + title + Upper(b) + "' as ...", "abort",
                                                   "save:" + title + Upper(c) + "' as ..."}));
    // A chosen name is logged by its file name alone; a declined save leaves "...Done\r\n" without
    // a save line or blank line and counts no error.
    EXPECT_EQ(host.LastLog(),
              "Loading: " + a + "...Done\r\nSaving: first.csv...Done\r\n\r\n" + "Loading: " + bad +
                  "...Fail!\r\n\r\n" +               //
                  "Loading: " + b + "...Done\r\n" +  // No: nothing saved
                  "Loading: " + c + "...Done\r\nSaving: third.csv...Done\r\n\r\n" +
                  "\r\n4 file(s) processed with 1 error(s). Operation Completed.\r\n");
    EXPECT_EQ(ReadFile(In(elsewhere, "first.csv")), Csv());
    EXPECT_EQ(ReadFile(In(elsewhere, "third.csv")), Csv(kOtherPoints));
    // Declining gives no automatic CSV either.
    EXPECT_FALSE(fs::exists(traces / "B.csv"));
    EXPECT_EQ(summary.errorCount, 1);
}

TEST_F(ConvertSelectedFilesTest, YesAtTheAbortQuestionOnTheThirdOfFiveEndsTheRun) {
    std::vector<std::string> files;
    for (const char* name : {"1.lpt", "2.lpt", "3.lpt", "4.lpt", "5.lpt"}) {
        files.push_back(In(traces, name));
        WriteTrace(files.back());
    }
    host.selection = files;
    host.noPromptAfter = false;
    host.saveAnswers = {In(traces, "one.csv"), In(traces, "two.csv"), std::nullopt};
    // Yes on the first abort question, which follows the declined save of the third file.
    host.abortAnswers = {true};

    const ConvertSummary summary = ConvertSelectedFiles(host, host, {});

    // The run stops after the third file: three files processed, the rest never loaded, and the
    // summary says Aborted.
    EXPECT_EQ(host.LastLog(),
              "Loading: " + files[0] + "...Done\r\nSaving: one.csv...Done\r\n\r\n" +
                  "Loading: " + files[1] + "...Done\r\nSaving: two.csv...Done\r\n\r\n" +
                  "Loading: " + files[2] + "...Done\r\n" +
                  "\r\n3 file(s) processed with 0 error(s). Operation Aborted!\r\n");
    // The no-prompt setting is read once for each of the three files reached.
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "noPrompt"), 3);
    EXPECT_TRUE(summary.aborted);
    // Five traces plus one.csv and two.csv.
    EXPECT_EQ(std::distance(fs::directory_iterator(traces), fs::directory_iterator()), 7);
}

TEST_F(ConvertSelectedFilesTest, FailedSavesAreCountedAndTheRunGoesOn) {
    const std::string a = In(traces, "a.lpt");
    const std::string b = In(traces, "b.lpt");
    const std::string c = In(traces, "c.lpt");
    WriteTrace(a);
    WriteTrace(b);
    WriteTrace(c);
    // A folder at A.csv's place makes the automatic save for a fail.
    fs::create_directory(traces / "A.csv");  // a folder where the CSV would go
    host.selection = std::vector<std::string>{a, b, c};
    // a and c save automatically, b asks; its answer lies in a folder that does not exist.
    host.noPrompt = {true, false, true};
    host.saveAnswers = {In(tmp.Path() / "no-such-folder", "b.csv")};

    const ConvertSummary summary = ConvertSelectedFiles(host, host, {});

    const std::string folder = Upper(Generic(traces));
    // Each failed save counts one error and ends its file with "...Fail!" and a blank line, and
    // the run goes on to c.
    EXPECT_EQ(host.LastLog(),
              "Loading: " + a + "...Done\r\nSaving: " + folder + "/A.csv...Fail!\r\n\r\n" +  //
                  "Loading: " + b + "...Done\r\nSaving: b.csv...Fail!\r\n\r\n" + "Loading: " + c +
                  "...Done\r\nSaving: " + folder + "/C.csv...Done\r\n\r\n" +
                  "\r\n3 file(s) processed with 2 error(s). Operation Completed.\r\n");
    EXPECT_EQ(summary.errorCount, 2);
    // The folder in the CSV's place is left standing.
    EXPECT_TRUE(fs::is_directory(traces / "A.csv"));
    // A save failure names the output as the log shows it, or the whole path that was chosen.
    ASSERT_EQ(host.failures.size(), 2u);
    // A failure reads "<output>: <reason>"; for an automatic save the output is the uppercased
    // path the log shows.
    EXPECT_EQ(host.failures[0].rfind(folder + "/A.csv: ", 0), 0u);
    // For a prompted save the failure keeps the whole chosen path, though the log shows only
    // "b.csv".
    EXPECT_EQ(host.failures[1].rfind(In(tmp.Path() / "no-such-folder", "b.csv: "), 0), 0u);
}

TEST_F(ConvertSelectedFilesTest, NoPromptIsReadAnewForEveryFile) {
    const std::string a = In(traces, "a.lpt");
    const std::string bad = In(traces, "bad.lpt");
    const std::string b = In(traces, "b.lpt");
    const std::string c = In(traces, "c.lpt");
    WriteTrace(a);
    WriteNoTrace(bad);
    WriteTrace(b);
    WriteTrace(c);
    host.selection = std::vector<std::string>{a, bad, b, c};
    // Only files that load read a flag; bad takes none, so a asks, b saves automatically and c
    // asks.
    host.noPrompt = {false, true, false};
    host.saveAnswers = {In(traces, "chosen-a.csv"), In(traces, "chosen-c.csv")};

    ConvertSelectedFiles(host, host, {});

    EXPECT_TRUE(fs::exists(traces / "chosen-a.csv"));
    EXPECT_TRUE(fs::exists(traces / "B.csv"));
    EXPECT_TRUE(fs::exists(traces / "chosen-c.csv"));
    // Where a name was asked for, no automatic CSV is written.
    EXPECT_FALSE(fs::exists(traces / "A.csv"));
    EXPECT_FALSE(fs::exists(traces / "C.csv"));
    EXPECT_NE(host.LastLog().find("4 file(s) processed with 1 error(s). Operation Completed."),
              std::string::npos);
}

TEST_F(ConvertSelectedFilesTest, EmptyPathEndsTheSelectionAsCompleted) {
    const std::string a = In(traces, "a.lpt");
    WriteTrace(a);
    // The empty entry ends the selection, so never.lpt is not tried and counted.
    host.selection = std::vector<std::string>{a, "", In(traces, "never.lpt")};
    ConvertSelectedFiles(host, host);
    // The save's blank line runs straight into the summary's leading "\r\n", with nothing logged
    // for the empty entry.
    EXPECT_EQ(host.LastLog().substr(host.LastLog().find("\r\n\r\n\r\n")),
              "\r\n\r\n\r\n1 file(s) processed with 0 error(s). Operation Completed.\r\n");
}

// Automatic naming writes into the folder that really holds the trace, under the name the log
// shows, and never over the trace itself nor over a CSV that this run wrote before.
TEST_F(ConvertSelectedFilesTest, AutomaticNameWithoutADotInTheFileNameStaysBesideTheTrace) {
    // A folder with a dot in its name: cutting at that dot would have given tmp/RUN.csv.
    const fs::path folder = tmp.Path() / "run.lpt";
    fs::create_directory(folder);
    const std::string trace = In(folder, "trace");
    const std::string other = In(folder, "other");
    WriteTrace(trace);
    // Both traces land in the same folder under different names, so neither save conflicts with
    // the other.
    WriteTrace(other, kOtherPoints);
    host.selection = std::vector<std::string>{trace, other};

    ConvertSelectedFiles(host, host);

    const std::string shownFolder = Upper(Generic(folder));
    EXPECT_NE(host.LastLog().find("Saving: " + shownFolder + "/TRACE.csv...Done"),
              std::string::npos);
    EXPECT_NE(host.LastLog().find("Saving: " + shownFolder + "/OTHER.csv...Done"),
              std::string::npos);
    EXPECT_EQ(ReadFile(In(folder, "TRACE.csv")), Csv());
    EXPECT_EQ(ReadFile(In(folder, "OTHER.csv")), Csv(kOtherPoints));
    EXPECT_FALSE(fs::exists(tmp.Path() / "RUN.csv"));
}

TEST_F(ConvertSelectedFilesTest, OutputThatWouldBeTheTraceItselfFailsAndLeavesTheTrace) {
    const fs::path folder = tmp.Path() / "run.lpt";
    fs::create_directory(folder);
    // A trace named X.csv, whose automatic output would be its own path.
    const std::string trace = In(folder, "X.csv");
    WriteTrace(trace);
    const std::string before = ReadFile(trace);
    host.selection = std::vector<std::string>{trace};

    // First the automatic name, then a prompt answered with the trace's own path; both must be
    // refused.
    for (const bool prompt : {false, true}) {
        host.noPromptAfter = !prompt;
        // Set again on each pass because the host takes answers from this list.
        host.saveAnswers = {trace};
        const ConvertSummary summary = ConvertSelectedFiles(host, host, {});
        EXPECT_EQ(host.LastLog(),
                  "Loading: " + trace + "...Done\r\nSaving: " +
                      (prompt ? "X.csv" : Upper(Generic(folder)) + "/X.csv") + "...Fail!\r\n\r\n" +
                      "\r\n1 file(s) processed with 1 error(s). Operation Completed.\r\n");
        EXPECT_EQ(summary.errorCount, 1);
        // The refusal leaves the trace's bytes as they were.
        EXPECT_EQ(ReadFile(trace), before);
        ASSERT_FALSE(host.failures.empty());
        // The reported output follows the same rule as the log: the chosen path as given, or the
        // uppercased automatic path.
        EXPECT_EQ(host.failures.back(), (prompt ? trace : Upper(Generic(folder)) + "/X.csv") +
                                            ": the output would be the trace itself");
    }
}

// The save replaces a link at the CSV's name, so a link that points to the trace is no reason
// to refuse: the trace stays as it was.
TEST_F(ConvertSelectedFilesTest, LinkToTheTraceAtTheCsvNameIsReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need administrator rights or developer mode on Windows";
#else
    const std::string trace = In(traces, "run.lpt");
    WriteTrace(trace);
    const std::string before = ReadFile(trace);
    // A relative link target, resolved inside traces, so RUN.csv points at the trace.
    fs::create_symlink("run.lpt", traces / "RUN.csv");
    host.selection = std::vector<std::string>{trace};

    EXPECT_EQ(ConvertSelectedFiles(host, host, {}).errorCount, 0);

    // After the save, RUN.csv is a regular file holding the CSV.
    EXPECT_FALSE(fs::is_symlink(traces / "RUN.csv"));
    EXPECT_EQ(ReadFile(In(traces, "RUN.csv")), Csv());
    EXPECT_EQ(ReadFile(trace), before);
#endif
}

TEST_F(ConvertSelectedFilesTest, ASecondTraceNamedOntoTheSameCsvFailsAndTheFirstStays) {
    const std::string first = In(traces, "run.lpt");
    WriteTrace(first);
    // Another trace whose CSV is the first one's, however its folder is spelled.
    std::vector<std::string> seconds = {In(traces, "run.lpt2"), In(traces, "sub/../run.lpt2")};
    // sub must exist for "sub/../" to resolve to traces.
    fs::create_directory(traces / "sub");
    WriteTrace(seconds[0], kOtherPoints);
#ifndef _WIN32
    // On a case-sensitive file system RUN.lpt is a distinct trace that maps to the same RUN.csv,
    // here reached through a folder link.
    WriteTrace(In(traces, "RUN.lpt"), kOtherPoints);
    fs::create_directory_symlink(traces, tmp.Path() / "linked");
    seconds.push_back(In(tmp.Path() / "linked", "RUN.lpt"));
#endif

    for (const std::string& second : seconds) {
        SCOPED_TRACE(second);
        // Removed on each pass so the first trace writes RUN.csv anew.
        fs::remove(traces / "RUN.csv");
        host.selection = std::vector<std::string>{first, second};
        // The host is shared by every pass, so earlier failures are dropped.
        host.failures.clear();

        const ConvertSummary summary = ConvertSelectedFiles(host, host, {});

        EXPECT_NE(host.LastLog().find("Loading: " + second + "...Done\r\nSaving: "),
                  std::string::npos);
        EXPECT_NE(host.LastLog().find("RUN.csv...Fail!\r\n\r\n"), std::string::npos);
        EXPECT_EQ(summary.errorCount, 1);
        // The failure names the second trace's uppercased stem plus ".csv": for "sub/../run.lpt2"
        // that is the uppercased ".../SUB/../RUN.csv".
        EXPECT_EQ(host.failures, std::vector<std::string>{
                                     Upper(second.substr(0, second.rfind('.'))) +
                                     ".csv: another trace of this run was saved under this name"});
        // The refused save leaves the first trace's CSV untouched.
        EXPECT_EQ(ReadFile(In(traces, "RUN.csv")), Csv());
    }

    // The same trace picked twice writes its own CSV again; a new run may write any of them.
    host.selection = std::vector<std::string>{first, first};
    // Picking the same trace twice is no conflict.
    EXPECT_EQ(ConvertSelectedFiles(host, host, {}).errorCount, 0);
    host.selection = std::vector<std::string>{seconds[0]};
    // A new run holds no record of names saved by earlier runs, so RUN.csv is overwritten with
    // kOtherPoints' CSV.
    EXPECT_EQ(ConvertSelectedFiles(host, host, {}).errorCount, 0);
    EXPECT_EQ(ReadFile(In(traces, "RUN.csv")), Csv(kOtherPoints));
}

TEST_F(ConvertSelectedFilesTest, ASelectionOfAnySizeIsConvertedWhole) {
    // Far more than a 16,384-byte name buffer could hold.
    std::vector<std::string> files;
    // Each name is over 150 bytes, so 300 paths together run past 45,000 bytes.
    const std::string padding(150, 'p');
    for (int i = 0; i < 300; ++i) {
        files.push_back(In(traces, padding + std::to_string(i) + ".lpt"));
        WriteTrace(files.back());
    }
    host.selection = files;

    const ConvertSummary summary = ConvertSelectedFiles(host, host, {});

    EXPECT_EQ(summary.filesProcessed, 300);
    EXPECT_EQ(summary.errorCount, 0);
    // The last file was converted too, under its uppercased name.
    EXPECT_TRUE(fs::exists(traces / (Upper(padding) + "299.csv")));
    EXPECT_NE(host.LastLog().find("300 file(s) processed with 0 error(s). Operation Completed."),
              std::string::npos);
}

TEST_F(ConvertSelectedFilesTest, OutputFolderTakesEveryAutomaticCsv) {
    const fs::path out = tmp.Path() / "csv";
    fs::create_directory(out);
    const std::string a = In(traces, "a.lpt");
    WriteTrace(a);
    host.selection = std::vector<std::string>{a};

    // The output folder is given with a trailing "/" through a designated initializer; only
    // automatic names are affected.
    ConvertSelectedFiles(host, host, {.outputFolder = Generic(out) + "/"});

    // Here the folder is logged as given, not uppercased; only the file name is.
    EXPECT_NE(host.LastLog().find("Saving: " + In(out, "A.csv") + "...Done"), std::string::npos);
    EXPECT_EQ(ReadFile(In(out, "A.csv")), Csv());
    // Nothing is written beside the trace.
    EXPECT_FALSE(fs::exists(traces / "A.csv"));
}

// Names may hold any byte but "/" here: line feeds and escape sequences must not reach the log
// as they are, while every other byte, UTF-8 included, stands unchanged.
TEST_F(ConvertSelectedFilesTest, ControlCharactersOfPathsShowEscapedInTheLog) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names cannot hold control characters, \"\\\" or \":\"";
#else
    const std::string forged = "run\n\x1b[2J\x7f\x01 \xC3\xA9\\";
    // Each control byte shows as "\x" with two uppercase hex digits; the backslash and the UTF-8
    // bytes stand unchanged.
    const std::string escaped = "run\\x0A\\x1B[2J\\x7F\\x01 \xC3\xA9\\";
    // The escape's lowercase "x" survives in the uppercased form, so escaping is applied after
    // uppercasing.
    const std::string escapedUpper = "RUN\\x0A\\x1B[2J\\x7F\\x01 \xC3\xA9\\";
    const std::string good = In(traces, forged + ".lpt");
    // A missing file whose name begins with CR LF and reads like a summary; escaped, it cannot end
    // the log early.
    const std::string missing = In(traces, "\r\n0 file(s) processed.lpt");
    const std::string other = In(traces, "other.lpt");
    WriteTrace(good);
    WriteTrace(other);
    host.selection = std::vector<std::string>{good, missing, other};
    // good saves automatically and other asks; missing fails to load and reads no flag.
    host.noPrompt = {true, false};
    // A tab in the chosen name, shown in the log as "\x09".
    host.saveAnswers = {In(traces, "out\tname.csv")};

    const ConvertSummary summary = ConvertSelectedFiles(host, host, {});

    const std::string folder = Generic(traces);
    EXPECT_EQ(host.LastLog(),
              "Loading: " + folder + "/" + escaped + ".lpt...Done\r\n" +  //
                  "Saving: " + Upper(folder) + "/" + escapedUpper + ".csv...Done\r\n\r\n" +
                  "Loading: " + folder + "/\\x0D\\x0A0 file(s) processed.lpt...Fail!\r\n\r\n" +
                  "Loading: " + other + "...Done\r\nSaving: out\\x09name.csv...Done\r\n\r\n" +
                  "\r\n3 file(s) processed with 1 error(s). Operation Completed.\r\n");
    EXPECT_EQ(summary.errorCount, 1);
    // Only the log's text is escaped: the files, the prompt's title and the reports keep the
    // names as they are.
    EXPECT_EQ(ReadFile(In(traces, Upper(forged) + ".csv")), Csv());
    EXPECT_EQ(ReadFile(In(traces, "out\tname.csv")), Csv());
    EXPECT_NE(std::find(host.events.begin(), host.events.end(),
                        "save:Save conversion for '" + Upper(other) + "' as ..."),
              host.events.end());
    ASSERT_EQ(host.failures.size(), 1u);
    // The load failure reports the raw path of the missing file.
    EXPECT_EQ(host.failures[0].rfind(missing + ": ", 0), 0u);
    std::vector<std::string> loaded;
    for (const std::string& e : host.events) {
        if (e.rfind("loaded:", 0) == 0) loaded.push_back(e.substr(7));
    }
    // Loaded traces are reported by their raw paths, in selection order.
    EXPECT_EQ(loaded, (std::vector<std::string>{good, other}));
#endif
}

}  // namespace

}  // namespace quorrel
