// Runs the quorrel-convert program itself on traces made for each test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/CsvText.h"
#include "core/Utf8Path.h"
#include "tests/cli/ProgramRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#endif

namespace quorrel {

namespace fs = std::filesystem;

namespace {

using Result = ProgramRun::Result;

// The default trace used by most tests: each point is an offset in Hz and a level in thousandths
// of a dB, so -98765 is -98.765 dB. Expected CSVs are built with CsvText::Format from these same
// points, so a change here moves every expectation with it.
const std::vector<TracePoint> kPoints = {{1000.0f, -98765}, {10.0f, -80000}};

// Writes a trace file holding a single block of `points`; the path passes through Utf8Path so that
// names with non-ASCII letters reach TraceBuilder in the form it takes.
void WriteTrace(const fs::path& path, const std::vector<TracePoint>& points = kPoints) {
    struct TraceBuilder::Block block;
    block.points = points;
    TraceBuilder().Block(block).Write(Utf8Path::FromPath(path));
}

// The reason on the line "quorrel-convert: PATH: reason" of `err`; empty when there is none.
std::string FailureReason(const std::string& err, const std::string& path) {
    // The prefix carries the path exactly as the program prints it, so a caller must pass the
    // escaped or upper-cased form the log shows.
    const std::string start = "quorrel-convert: " + path + ": ";
    // Walks `err` one line at a time; `at` is the start of the current line.
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        // A last line without a trailing newline still counts and ends at the end of the text.
        if (end == std::string::npos) end = err.size();
        // The prefix must open the line and be followed by at least one character. For example,
        // "quorrel-convert: a.lpt: x\n" gives "x", while a line holding only the prefix is
        // skipped.
        if (err.compare(at, start.size(), start) == 0 && at + start.size() < end) {
            return err.substr(at + start.size(), end - at - start.size());
        }
        // When the last line had no newline, `at` passes the size and the loop condition ends the
        // walk.
        at = end + 1;
    }
    // A missing line and a line with an empty reason both give "", which is why callers check for
    // a result that is not empty.
    return "";
}

#ifndef _WIN32
using Start = ProgramRun::Start;
using Finished = ProgramRun::Finished;

// Fixes the program to QUORREL_CONVERT_PROGRAM, so each test passes only its arguments and how the
// child is started.
Finished Spawn(const std::vector<std::string>& args, const Start& start) {
    return ProgramRun::Spawn(QUORREL_CONVERT_PROGRAM, args, start);
}
#endif

// Each test gets its own temporary folder; every relative path in the arguments and in the
// expected log is relative to it.
class QuorrelConvertTest : public ::testing::Test {
protected:
    // Runs the program in the temporary folder with `args`.
    Result Run(const std::vector<std::string>& args) {
        // The folder is both the working directory and the place where the captured output files
        // are kept for the run.
        return ProgramRun::Run(QUORREL_CONVERT_PROGRAM, tmp.Path(), args);
    }

    // Fresh for each test, so outputs of one test are never seen by another.
    TempDir tmp;
};

// A folder argument takes only its direct entries that end in .lpt in any case. Names sort by
// byte, so "B.lpt" (0x42) comes before "a.lpt" (0x61).
TEST_F(QuorrelConvertTest, FolderConvertsItsTraceFilesInByteOrderAndPrintsTheLog) {
    const fs::path traces = tmp.Path() / "traces";
    // A subfolder whose name ends in .lpt is neither converted nor entered; the DEEP.csv check
    // below covers both.
    fs::create_directories(traces / "sub.lpt");
    WriteTrace(traces / "B.lpt");
    WriteTrace(traces / "a.lpt", {{2.0f, 1}});
    // Matches the extension in another case but holds no trace, so it must be loaded and fail.
    WriteBytes(Utf8Path::FromPath(traces / "c.Lpt"), {'n', 'o', 'p', 'e'});
    WriteBytes(Utf8Path::FromPath(traces / "notes.txt"), {'k', 'e', 'e', 'p'});
    // Ends in .bak, not .lpt, so it is skipped and never counted.
    WriteTrace(traces / "a.lpt.bak");
    WriteTrace(traces / "sub.lpt" / "deep.lpt");

    const Result r = Run({"traces/"});

    // The Saving lines show the folder as Upper gives it, while the Loading lines keep it as
    // typed.
    const std::string shown = Upper("traces/");
    // The count is 3: B, a and the failed c; notes.txt, the .bak file and the subfolder do not
    // count.
    EXPECT_EQ(r.out, "Loading: traces/B.lpt...Done\nSaving: " + shown +
                         "B.csv...Done\n\n"
                         "Loading: traces/a.lpt...Done\nSaving: " +
                         shown +
                         "A.csv...Done\n\n"
                         "Loading: traces/c.Lpt...Fail!\n\n"
                         "\n3 file(s) processed with 1 error(s). Operation Completed.\n");
    EXPECT_NE(FailureReason(r.err, "traces/c.Lpt"), "");
    // Exactly one newline, at the very end, so the failure line of c.Lpt is the only output on
    // standard error.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);  // that line alone
    // One failed file is enough to make the exit code 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(traces / "B.csv")), CsvText::Format(kPoints));
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(traces / "A.csv")), CsvText::Format({{2.0f, 1}}));
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(traces / "notes.txt")), "keep");
    // A failed input is left byte for byte as it was, and no C.csv appears.
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(traces / "c.Lpt")), "nope");
    EXPECT_FALSE(fs::exists(traces / "C.csv"));
    EXPECT_FALSE(fs::exists(traces / "A.LPT.csv"));
    EXPECT_FALSE(fs::exists(traces / "sub.lpt" / "DEEP.csv"));
}

// A save that was cut off may leave a whole CSV under a hidden name. The first save of a run into
// its folder removes those older than ten minutes and names each; the log does not change.
TEST_F(QuorrelConvertTest, LeftoversOfCutOffSavesAreRemovedAndNamed) {
    const fs::path traces = tmp.Path() / "traces";
    fs::create_directories(traces);
    WriteTrace(traces / "a.lpt");
    WriteTrace(traces / "b.lpt");
    // Taken from the file clock, so the times set below are measured against the same clock the
    // program reads.
    const auto now = fs::file_time_type::clock::now();
    // One leftover is 11 minutes old, past the ten-minute age, and the other is 1 minute old,
    // under it.
    for (const auto& [name, minutes] :
         {std::pair{".quorrel-0123456789abcdef", 11}, std::pair{".quorrel-00000000000000aa", 1}}) {
        WriteBytes(Utf8Path::FromPath(traces / name), {'x'});
        // Backdates the file's modification time by the given minutes.
        fs::last_write_time(traces / name, now - std::chrono::minutes(minutes));
    }

    // Given without a trailing slash, the folder still appears as "traces/" in the Loading lines.
    const Result r = Run({"traces"});

    EXPECT_EQ(r.out,
              "Loading: traces/a.lpt...Done\nSaving: TRACES/A.csv...Done\n\n"
              "Loading: traces/b.lpt...Done\nSaving: TRACES/B.csv...Done\n\n"
              "\n2 file(s) processed with 0 error(s). Operation Completed.\n");
    // Only the removed leftover is named; the young one gives no line at all.
    EXPECT_EQ(r.err,
              "quorrel-convert: traces/.quorrel-0123456789abcdef: left by a save that was "
              "cut off; removed\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(fs::exists(traces / ".quorrel-0123456789abcdef"));
    // At one minute old it is under the age limit, so it stays.
    EXPECT_TRUE(fs::exists(traces / ".quorrel-00000000000000aa"));
}

// Shows that an empty folder is reported and not counted, and that a file given by name is loaded
// even without the .lpt extension.
TEST_F(QuorrelConvertTest, ReaderMessagesGoToStandardErrorAndAnEmptyFolderIsReported) {
    fs::create_directory(tmp.Path() / "empty");
    WriteTrace(tmp.Path() / "good.lpt");
    WriteTrace(tmp.Path() / "trace.dat");

    // The empty folder comes first, so its message leads standard error before the failure of
    // trace.dat.
    const Result r = Run({"empty", "trace.dat", "good.lpt"});

    // The empty folder adds no Loading line, so the count is 2.
    EXPECT_EQ(r.out,
              "Loading: trace.dat...Fail!\n\n"
              "Loading: good.lpt...Done\nSaving: GOOD.csv...Done\n\n"
              "\n2 file(s) processed with 1 error(s). Operation Completed.\n");
    // An rfind at position 0 works as a starts-with test. The second line comes from the trace
    // reader and must reach standard error ahead of the program's own failure line for trace.dat.
    EXPECT_EQ(r.err.rfind("quorrel-convert: no trace files (*.lpt) in folder empty\n"
                          "Error: Please specify a filename\n"
                          "quorrel-convert: trace.dat: ",
                          0),
              0u);
    EXPECT_NE(FailureReason(r.err, "trace.dat"), "");
    EXPECT_EQ(r.exitCode, 1);
    // A failure does not stop the paths after it.
    EXPECT_TRUE(fs::exists(tmp.Path() / "GOOD.csv"));
}

// An empty folder alone is no error, and a file named with ".LPT" is converted.
TEST_F(QuorrelConvertTest, AllConvertedExitsZero) {
    fs::create_directory(tmp.Path() / "empty");
    WriteTrace(tmp.Path() / "one.LPT");

    // Only the folder is empty; one.LPT is a real trace.
    const Result r = Run({"one.LPT", "empty"});

    EXPECT_EQ(r.out,
              "Loading: one.LPT...Done\nSaving: ONE.csv...Done\n\n"
              "\n1 file(s) processed with 0 error(s). Operation Completed.\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(QuorrelConvertTest, OutputDirTakesTheCsvsAndTheLogShowsItsPath) {
    const fs::path traces = tmp.Path() / "traces";
    fs::create_directories(traces);
    fs::create_directories(tmp.Path() / "out");
    WriteTrace(traces / "run1.lpt");

    // The trailing slash of "out/" is kept. The saved path shows the output folder as typed, not
    // upper-cased as an input folder is.
    const Result r = Run({"--output-dir", "out/", "traces/run1.lpt"});

    EXPECT_EQ(r.out,
              "Loading: traces/run1.lpt...Done\nSaving: out/RUN1.csv...Done\n\n"
              "\n1 file(s) processed with 0 error(s). Operation Completed.\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(tmp.Path() / "out" / "RUN1.csv")),
              CsvText::Format(kPoints));
    // Nothing is written beside the trace when an output folder is given.
    EXPECT_FALSE(fs::exists(traces / "RUN1.csv"));
}

// Every case must fail before any file is touched: exit 2, nothing on standard output, its own
// message first, then a blank line, then the usage text.
TEST_F(QuorrelConvertTest, UsageErrorsExitTwoAndConvertNothing) {
    WriteTrace(tmp.Path() / "a.lpt");
    const struct {
        std::vector<std::string> args;
        std::string error;  // the first line of standard error, after "quorrel-convert: "
    } cases[] = {
        {{}, "no PATH given"},
        {{"--bogus\x1b[2J", "a.lpt"}, "unknown option '--bogus\\x1B[2J'"},
        {{"--help=1", "a.lpt"}, "unknown option '--help=1'"},
        {{"--output-dir"}, "--output-dir needs a folder"},
        {{"--output-dir=", "a.lpt"}, "--output-dir needs a folder"},
        {{"--output-dir", "missing", "a.lpt"}, "--output-dir: no such folder: missing"},
        {{"--output-dir", "a.lpt", "a.lpt"}, "--output-dir: no such folder: a.lpt"},  // a file
        {{"a.lpt", "--jobs"}, "--jobs needs a number"},
        {{"--jobs=0", "a.lpt"}, "--jobs '0': a number of threads from 1 to 256"},
        {{"--jobs", "x", "--help"}, "--jobs 'x': a number of threads from 1 to 256"},
        {{"a.lpt", "", "a.lpt"}, "an empty PATH names no file"},
        {{"--", ""}, "an empty PATH names no file"},
    };
    // Each case runs in the same folder that holds a.lpt, so a conversion slipping through would
    // leave A.csv behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        // The exact first line is followed by an empty line before the usage text.
        EXPECT_EQ(r.err.rfind("quorrel-convert: " + c.error + "\n\n", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Usage: quorrel-convert [--output-dir DIR] [--jobs N] PATH..."),
                  std::string::npos);
    }
    // No case converted a.lpt, even the ones that named it.
    EXPECT_FALSE(fs::exists(tmp.Path() / "A.csv"));
    // With the bad option as the only argument, the option error wins over "no PATH given". The
    // escape character is printed as \x1B, never raw.
    EXPECT_EQ(
        Run({"--bogus\x1b[2J"}).err.rfind("quorrel-convert: unknown option '--bogus\\x1B[2J'\n", 0),
        0u);
}

// Help and version are answers, not errors, so they print on standard output and exit 0.
TEST_F(QuorrelConvertTest, HelpAndVersionPrintOnStandardOutput) {
    const Result help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: quorrel-convert [--output-dir DIR] [--jobs N] PATH...\n", 0),
              0u);
    // Help writes nothing to standard error.
    EXPECT_EQ(help.err, "");

    const Result version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quorrel-convert 1.0.0.1\n");
}

// A trace file named X.csv inside a folder named run.lpt. Its output name, the upper-cased stem
// with .csv in the same folder, is the input file itself.
TEST_F(QuorrelConvertTest, TraceThatWouldBeItsOwnOutputIsLeftAlone) {
    fs::create_directory(tmp.Path() / "run.lpt");
    WriteTrace(tmp.Path() / "run.lpt" / "X.csv");
    const std::string before = ReadFile(Utf8Path::FromPath(tmp.Path() / "run.lpt" / "X.csv"));

    // Given directly, the file loads even though its name ends in .csv.
    const Result r = Run({"run.lpt/X.csv"});

    EXPECT_EQ(r.out,
              "Loading: run.lpt/X.csv...Done\nSaving: RUN.LPT/X.csv...Fail!\n\n"
              "\n1 file(s) processed with 1 error(s). Operation Completed.\n");
    EXPECT_EQ(r.exitCode, 1);
    // The refused save leaves the input unchanged.
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(tmp.Path() / "run.lpt" / "X.csv")), before);
}

TEST_F(QuorrelConvertTest, TracesNamedInAnyScriptAreSavedUnderTheirOwnNames) {
    // µ, Cyrillic and CJK letters, in names inside a folder argument and in one given directly.
    const fs::path folder = tmp.Path() / Utf8Path::ToPath("Messungen µ");
    fs::create_directory(folder);
    WriteTrace(folder / Utf8Path::ToPath("µ-run.lpt"));
    WriteTrace(folder / Utf8Path::ToPath("Мера.lpt"), {{2.0f, 1}});
    WriteTrace(folder / Utf8Path::ToPath("测量.LPT"), {{3.0f, 2}});
    // A file given directly, with a space and letters from two scripts in its name.
    WriteTrace(tmp.Path() / Utf8Path::ToPath("Проба 試料.lpt"), {{4.0f, 3}});

    const Result r = Run({"Messungen µ", "Проба 試料.lpt"});

    // Only ASCII letters are upper-cased: "run" becomes "RUN", while µ, Мера and 测量 keep their
    // spelling, in the folder part too.
    EXPECT_EQ(r.out,
              "Loading: Messungen µ/µ-run.lpt...Done\nSaving: MESSUNGEN µ/µ-RUN.csv...Done\n\n"
              "Loading: Messungen µ/Мера.lpt...Done\nSaving: MESSUNGEN µ/Мера.csv...Done\n\n"
              "Loading: Messungen µ/测量.LPT...Done\nSaving: MESSUNGEN µ/测量.csv...Done\n\n"
              "Loading: Проба 試料.lpt...Done\nSaving: Проба 試料.csv...Done\n\n"
              "\n4 file(s) processed with 0 error(s). Operation Completed.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
    const struct {
        fs::path csv;
        std::vector<TracePoint> points;
    } outputs[] = {
        {folder / Utf8Path::ToPath("µ-RUN.csv"), kPoints},
        {folder / Utf8Path::ToPath("Мера.csv"), {{2.0f, 1}}},
        {folder / Utf8Path::ToPath("测量.csv"), {{3.0f, 2}}},
        {tmp.Path() / Utf8Path::ToPath("Проба 試料.csv"), {{4.0f, 3}}},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(Utf8Path::FromPath(output.csv));
        EXPECT_EQ(ReadFile(Utf8Path::FromPath(output.csv)), CsvText::Format(output.points));
    }
    // Three traces plus three CSVs make 6 entries, so no leftover or extra file stays in the
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 6);
}

// A folder typed in another case is listed under its own spelling, so that each trace opens as
// named; a file used as a folder is not found, as the system says.
TEST_F(QuorrelConvertTest, FolderTypedInAnotherCaseAndFileUsedAsAFolder) {
    // Created in lower case, then asked for in upper case below.
    fs::create_directory(tmp.Path() / "n5000");
    // If the upper-case name also exists, the file system does not tell case apart and the test
    // has nothing to show.
    if (fs::exists(tmp.Path() / "N5000"))
        GTEST_SKIP() << "this file system does not tell case apart";
    WriteTrace(tmp.Path() / "n5000" / "run.lpt");
    WriteTrace(tmp.Path() / "x.lpt");

    // "x.lpt/" names a regular file as if it were a folder.
    const Result r = Run({"N5000", "x.lpt/"});

    // The Loading line shows the folder's real spelling, n5000, while the Saving line shows its
    // upper-cased form. The file used as a folder fails and is counted.
    EXPECT_EQ(r.out,
              "Loading: n5000/run.lpt...Done\nSaving: N5000/RUN.csv...Done\n\n"
              "Loading: x.lpt/...Fail!\n\n"
              "\n2 file(s) processed with 1 error(s). Operation Completed.\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(tmp.Path() / "n5000" / "RUN.csv")),
              CsvText::Format(kPoints));
    // Neither an empty-stem ".csv" nor an X.csv is written for the path with the slash.
    EXPECT_FALSE(fs::exists(tmp.Path() / ".csv"));
    EXPECT_FALSE(fs::exists(tmp.Path() / "X.csv"));
}

// Each failure gives one line on standard error, right after the log that ends in its
// "...Fail!": "quorrel-convert: PATH: reason", PATH as the log names it.
TEST_F(QuorrelConvertTest, EveryFailureSaysWhyOnStandardErrorAsItHappens) {
#ifdef _WIN32
    // Skipped where fork and running as another user are not available.
    GTEST_SKIP() << "the program is started with fork, some cases as another user";
#else
    // One failing run: its arguments, the path as the log prints it, and the reason if a fixed one
    // is expected.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string path;
        std::string reason;  // empty: any reason that is not empty
        // Runs the child as user 65534, so folder permissions hold even when the tests run as
        // root.
        bool asNobody = false;
    };
    // Each case makes exactly one file fail. The path is the one in the log: the save path for
    // save failures, and the escaped name for control characters.
    const std::vector<Case> cases = {
        {"missing file", {"missing.lpt"}, "missing.lpt", ""},
        {"text file with the extension", {"notes.lpt"}, "notes.lpt", ""},
        {"output folder refusing", {"--output-dir", "locked", "a.lpt"}, "locked/A.csv", "", true},
        {"the trace's own name",
         {"run.lpt/X.csv"},
         "RUN.LPT/X.csv",
         "the output would be the trace itself"},
        {"two traces onto one CSV",
         {"t.lpt", "t.lpt2"},
         "T.csv",
         "another trace of this run was saved under this name"},
        {"control characters", {"bad\x1b[0m\n.lpt"}, "bad\\x1B[0m\\x0A.lpt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so outputs such as T.csv from one case cannot change another.
        TempDir dir;
        // Opens the case folder to everyone, so that user 65534 can enter it and read the traces.
        fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
        // A text file with the trace extension, which loads and fails.
        WriteBytes(dir / "notes.lpt", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
        WriteTrace(dir.Path() / "a.lpt");
        fs::create_directory(dir.Path() / "locked");
        // Readable and enterable by all, but writable by no one other than the owner.
        fs::permissions(dir.Path() / "locked", fs::perms::owner_all | fs::perms::group_read |
                                                   fs::perms::group_exec | fs::perms::others_read |
                                                   fs::perms::others_exec);
        // Removing the owner's write as well leaves no writer. The case runs as 65534 because
        // root's writes ignore mode bits.
        fs::permissions(dir.Path() / "locked", fs::perms::owner_write, fs::perm_options::remove);
        fs::create_directory(dir.Path() / "run.lpt");
        // The own-name case: a trace named X.csv inside a folder named run.lpt.
        WriteTrace(dir.Path() / "run.lpt" / "X.csv");
        WriteTrace(dir.Path() / "t.lpt");
        // Given directly, t.lpt and t.lpt2 both map to T.csv, so the second save is refused.
        WriteTrace(dir.Path() / "t.lpt2", {{5.0f, 5}});

        // Standard error joins standard output, so the test can check that the reason line comes
        // right after "...Fail!" in the order written.
        const Finished r =
            Spawn(c.args, {.folder = dir.Path(), .asNobody = c.asNobody, .oneStream = true});

        // Exit status bits only mean something after a normal exit, so this is checked first.
        ASSERT_TRUE(WIFEXITED(r.status));
        EXPECT_EQ(WEXITSTATUS(r.status), 1);
        // The log's blank line after "...Fail!" is followed at once by the reason line for the
        // same path.
        const std::string line = "...Fail!\n\nquorrel-convert: " + c.path + ": ";
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
        // Searched in `out`, since both streams were merged there.
        const std::string reason = FailureReason(r.out, c.path);
        EXPECT_NE(reason, "");
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
        // The summary still follows, with the single failure counted.
        EXPECT_NE(r.out.find("file(s) processed with 1 error(s). Operation Completed.\n"),
                  std::string::npos);
    }
#endif
}

TEST_F(QuorrelConvertTest, AnUnreadableFolderSaysWhyAndTheOtherPathsAreConverted) {
#ifdef _WIN32
    // Skipped because the case needs fork and running as another user.
    GTEST_SKIP()
        << "a folder nobody may read is a Unix permission, tried as another user through fork";
#else
    // Lets user 65534 enter the temporary folder and read a.lpt.
    fs::permissions(tmp.Path(), fs::perms::all, fs::perm_options::add);
    fs::create_directory(tmp.Path() / "closed");
    // With no permission bits, user 65534 cannot list "closed".
    fs::permissions(tmp.Path() / "closed", fs::perms::none);
    WriteTrace(tmp.Path() / "a.lpt");

    // Here the streams stay apart, so the folder's reason must be the first thing on standard
    // error.
    const Finished r = Spawn({"closed", "a.lpt"}, {.folder = tmp.Path(), .asNobody = true});

    // Gives the owner its rights back right after the run, before any ASSERT below can end the
    // test.
    fs::permissions(tmp.Path() / "closed", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_EQ(r.err.rfind("quorrel-convert: closed: ", 0), 0u) << r.err;
    EXPECT_NE(FailureReason(r.err, "closed"), "");
    // The unreadable folder gets no Loading line and is not counted, yet the exit code is still 1.
    EXPECT_EQ(r.out,
              "Loading: a.lpt...Done\nSaving: A.csv...Done\n\n"
              "\n1 file(s) processed with 0 error(s). Operation Completed.\n");
#endif
}

TEST_F(QuorrelConvertTest, AReaderThatGoesAwayLeavesTheConversionWhole) {
#ifdef _WIN32
    // Skipped because it needs a pipe closed under a forked program.
    GTEST_SKIP() << "a reader that goes away is a pipe closed under the program, started with fork";
#else
    // Far more log than one buffer holds, so that writes fail while files remain.
    fs::create_directory(tmp.Path() / "traces");
    // 300 names of over 150 characters. Each Loading/Saving pair takes more than 300 bytes, about
    // 100 KB of log in all.
    const std::string stem(150, 'r');
    for (int i = 0; i < 300; ++i)
        WriteTrace(tmp.Path() / "traces" / (stem + std::to_string(i) + ".lpt"));

    // Standard output is a pipe whose reader is gone. With SIGPIPE at its default, an unhandled
    // write would end the program by signal.
    const Finished r = Spawn({"traces"}, {.folder = tmp.Path(), .readerGone = true});

    // Must be a normal exit; otherwise the failure message names the signal.
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status);
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    // Exactly one line, however many log writes failed.
    EXPECT_EQ(r.err, "quorrel-convert: cannot write the log to standard output\n");
    // Every CSV is saved, named with the upper-cased stem, although the log could not be written.
    for (int i = 0; i < 300; ++i) {
        EXPECT_TRUE(fs::exists(tmp.Path() / "traces" / (Upper(stem) + std::to_string(i) + ".csv")))
            << i;
    }
#endif
}

TEST_F(QuorrelConvertTest, RunningOutOfMemoryFailsFilesAndTheRunEndsWithItsSummary) {
#ifdef _WIN32
    // Skipped because the address-space limit is set with setrlimit in a forked child.
    GTEST_SKIP() << "the address space is limited with setrlimit in a forked child";
#else
    // AddressSanitizer reserves far more address space than the limits found below.
    if (kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
    }
    fs::create_directories(tmp.Path() / "one");
    fs::create_directories(tmp.Path() / "many");
    WriteTrace(tmp.Path() / "one" / "a.lpt");
    const std::string stem(200, 'm');
    // 2000 traces with 200-character stems, so the list of names and the log take much more memory
    // than one conversion.
    constexpr int kMany = 2000;
    for (int i = 0; i < kMany; ++i)
        WriteTrace(tmp.Path() / "many" / (stem + std::to_string(i) + ".lpt"));

    // The least address space in which the program converts one trace, to within 64 KiB.
    rlim_t enough = rlim_t{1} << 30;
    // Bisection bounds: `enough` is a limit known to succeed, and `tooLittle` one taken as
    // failing, starting at 0.
    rlim_t tooLittle = 0;
    // 1 GiB must convert a single trace, or the bisection has no valid upper bound.
    ASSERT_EQ(Spawn({"one"}, {.folder = tmp.Path(), .addressSpace = enough}).status, 0);
    // Stops when the bounds are 64 KiB apart; starting from 1 GiB that takes 14 halvings, since
    // 2^30 / 2^16 = 2^14.
    while (enough - tooLittle > (rlim_t{64} << 10)) {
        const rlim_t middle = tooLittle + (enough - tooLittle) / 2;
        // A status of 0 means a normal exit with code 0. Any other status, a failing code or a
        // signal, counts as too little.
        const int status = Spawn({"one"}, {.folder = tmp.Path(), .addressSpace = middle}).status;
        (status == 0 ? enough : tooLittle) = middle;
    }
    // Room for the list of traces, not for the log and the names of the whole run.
    const Finished r =
        Spawn({"many"}, {.folder = tmp.Path(), .addressSpace = enough + (rlim_t{3} << 19)});

    // Even short of memory, the program must exit normally and not be ended by a signal.
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status);
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    // Every trace is counted in the summary, including those that failed for lack of memory.
    const std::string summary = "\n" + std::to_string(kMany) + " file(s) processed with ";
    const std::size_t at = r.out.rfind(summary);
    // If the summary is missing, the start of standard error is shown to tell why.
    ASSERT_NE(at, std::string::npos) << r.err.substr(0, 200);
    // The error count must not be zero.
    EXPECT_NE(r.out.substr(at + summary.size(), 2), "0 ");
    // The last 24 characters are exactly the summary's end, so nothing follows it.
    EXPECT_EQ(r.out.substr(r.out.size() - 24), "). Operation Completed.\n");
    // At least one trace failed with the out-of-memory reason.
    EXPECT_NE(r.err.find(": not enough memory\n"), std::string::npos);
#endif
}

}  // namespace

}  // namespace quorrel
