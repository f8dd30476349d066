// quorrel-view's command line: read before any window object exists, paths kept as the bytes
// they were given as, and every line on standard error escaped as the other programs escape.

#include "viewer/ViewerCommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"
#include "viewer/PathBytes.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorrel {

namespace {

// Each case pairs a path's raw bytes with the text the user should see. PathBytes::FromBytes
// followed by PathBytes::Bytes must give back the very same bytes. PathBytes::Shown writes each
// byte as \xHH when that byte is not part of valid UTF-8, or when it belongs to a control
// character, and leaves other valid UTF-8 as it is. In the last case, \x07 and the valid two-byte
// sequence \xC2\x9B are both escaped byte by byte.
TEST(ViewerCommandLineTest, PathsKeepTheirBytesAndAreShownEscaped) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"run1.lpt", "run1.lpt"},
        {"/data/caf\xC3\xA9/\xF0\x9F\x93\x88.lpt", "/data/caf\xC3\xA9/\xF0\x9F\x93\x88.lpt"},
        {"\xFF.lpt", "\\xFF.lpt"},
        {"plot\xFF\xFE.png", "plot\\xFF\\xFE.png"},
        {"\xC3(\xED\xA0\x80", "\\xC3(\\xED\\xA0\\x80"},  // cut off, and a surrogate
        {"bell\x07\xC2\x9B"
         "2J",
         "bell\\x07\\xC2\\x9B2J"},
    };
    for (const Case& c : cases) {
        const QString path = PathBytes::FromBytes(c.bytes);
        // A failure message names the case by its escaped form, because the raw bytes might not
        // print readably.
        EXPECT_EQ(PathBytes::Bytes(path), c.bytes) << c.shown;
        EXPECT_EQ(PathBytes::Shown(path).toStdString(), c.shown);
    }
    // A name decoded as Qt decodes it is its UTF-8.
    EXPECT_EQ(PathBytes::Bytes(QStringLiteral("\u00e4\U0001F4C8")), "\xC3\xA4\xF0\x9F\x93\x88");
}

// Parse skips Qt's own options such as -platform, -style=fusion and -reverse instead of rejecting
// them. It still rejects an unknown single-dash word, and it answers -h even when -h comes after a
// trace.
TEST(ViewerCommandLineTest, QtsOwnOptionsAreLeftToQt) {
    // The lambda puts the program's name in front, so each case lists only the words that follow
    // it.
    const auto parse = [](QStringList args) {
        args.prepend(QStringLiteral("quorrel-view"));
        return ViewerCommandLine::Parse(args);
    };
    const ViewerCommandLine line =
        parse({"-platform", "offscreen", "-style=fusion", "-reverse", "a.lpt", "--", "-b.lpt"});
    EXPECT_EQ(line.action, ViewerCommandLine::Action::Run);
    EXPECT_EQ(line.traces, QStringList({"a.lpt", "-b.lpt"}));
    EXPECT_EQ(parse({"-x"}).action, ViewerCommandLine::Action::UsageError);
    EXPECT_EQ(parse({"a.lpt", "-h"}).action, ViewerCommandLine::Action::Help);
}

TEST(ViewerCommandLineTest, MaskMarkersReferenceNormalisationAndSmoothing) {
    const auto parse = [](QStringList args) {
        args.prepend(QStringLiteral("quorrel-view"));
        return ViewerCommandLine::Parse(args);
    };
    const ViewerCommandLine line =
        parse({"--mask", "limit.csv", "--marker", "10k", "--marker=1.5M", "--carrier", "100M",
               "--normalize-to", "2.4G", "--reference", "run1.lpt", "--difference", "--smoothing",
               "2", "run1.lpt", "run2.lpt"});
    // If Parse did not return Run, the parser's own reason is shown.
    ASSERT_EQ(line.action, ViewerCommandLine::Action::Run) << line.error.toStdString();
    EXPECT_EQ(line.maskPath, QStringLiteral("limit.csv"));
    // Engineering suffixes are read in both the spaced form and the "=" form, giving 1e4 and
    // 1.5e6, kept in the order they were given.
    EXPECT_EQ(line.markersHz, (std::vector<double>{1e4, 1.5e6}));
    // The target is kept as the text given; only the marker offsets are turned into numbers here.
    EXPECT_EQ(line.normaliseTo, QStringLiteral("2.4G"));
    EXPECT_EQ(line.reference, QStringLiteral("run1.lpt"));
    EXPECT_TRUE(line.difference);
    // The smoothing is given in percent of a decade: 2 becomes 0.02. The error cases below show
    // that 3 is rejected.
    EXPECT_EQ(line.smoothing, 0.02);
    EXPECT_EQ(line.traces, QStringList({"run1.lpt", "run2.lpt"}));

    struct Case {
        QStringList args;
        const char* error;
    };
    // Only the start of each message is checked: the option, then the quoted value where there is
    // one. This means the reason after it can be reworded without breaking the test. Dependencies
    // are checked too: --normalize-to needs --carrier, and --difference needs --reference.
    const std::vector<Case> errors = {
        {{"--normalize-to", "2.4G", "a.lpt"}, "--normalize-to needs --carrier"},
        {{"--carrier", "1M", "--normalize-to", "0", "a.lpt"}, "--normalize-to '0': "},
        {{"--difference", "a.lpt"}, "--difference needs --reference"},
        {{"--marker", "-5", "a.lpt"}, "--marker '-5': "},
        {{"--smoothing", "3", "a.lpt"}, "--smoothing '3': "},
        {{"--mask", "", "a.lpt"}, "--mask '': "},
        {{"--marker", "1", "--marker", "2", "--marker", "3", "--marker", "4", "--marker", "5",
          "--marker", "6", "--marker", "7", "--marker", "8", "--marker", "9"},
         "at most eight --marker"},
    };
    for (const Case& c : errors) {
        const ViewerCommandLine bad = parse(c.args);
        EXPECT_EQ(bad.action, ViewerCommandLine::Action::UsageError) << c.error;
        EXPECT_TRUE(bad.error.startsWith(QString::fromUtf8(c.error))) << bad.error.toStdString();
    }
}

#ifndef _WIN32
// status stays -1 when fork fails, because waitpid is then never called.
struct Outcome {
    int status = -1;  // as waitpid gives it
    std::string out;
    std::string err;
};

// Runs quorrel-view in `folder` with neither a display nor a runtime folder nor a platform
// chosen; standard output goes to `out` when given (such as /dev/full).
Outcome View(const std::vector<std::string>& args, const std::string& folder,
             const char* out = nullptr) {
    TempDir streams;
    // When `out` is given (for example /dev/full, where every write fails), the test does not read
    // standard output back.
    const std::string outPath = out != nullptr ? std::string(out) : streams / "out";
    const std::string errPath = streams / "err";
    // Both files are opened before fork so that the child inherits the descriptors. The parent
    // closes its own copies once the child exists.
    const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv holds pointers into `words`. `words` is not changed again, so the pointers stay valid
    // up to execv.
    std::vector<std::string> words = {QUORREL_VIEW_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    // In the child, the working folder is set so that relative trace names resolve inside
    // `folder`. Exit codes 120 and 127 mark setup or exec failures, so they can be told apart from
    // the program's own codes.
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        dup2(outFd, 1);
        dup2(errFd, 2);
        // With these four variables gone, the program starts with no display, no runtime folder
        // and no platform chosen. Whatever it prints about that, it must report itself.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("QT_QPA_PLATFORM");
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent's copies are closed here, so only the child's descriptors stay open on the two
    // files.
    close(outFd);
    close(errFd);
    Outcome outcome;
    // waitpid is called only when fork succeeded; child is -1 on failure.
    if (child > 0) waitpid(child, &outcome.status, 0);
    if (out == nullptr) outcome.out = ReadFile(outPath);
    outcome.err = ReadFile(errPath);
    return outcome;
}

// Returns the exit code only for a normal exit. A child killed by a signal, or one never started,
// gives -1.
int ExitCode(const Outcome& outcome) {
    return WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
}

// Each case runs the real program. --help goes to standard output with exit 0; it gives exit 1
// when standard output cannot be written. A usage error gives exit 2, the escaped reason and then
// the usage. Opening the window without a display gives exit 1 and a reason.
TEST(ViewerCommandLineTest, HelpAndUsageErrorsNeedNoDisplay) {
    const std::string kNoDisplay =
        "quorrel-view: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
        "--export OUT.png TRACE... draws the plot without one\n";
    TempDir dir;
    const std::string usage = ViewerCommandLine::Usage();
    struct Case {
        std::vector<std::string> args;
        const char* out;  // standard output's file, or nullptr for one the test reads
        int exitCode;
        std::string stdoutText;
        std::string stderrText;  // the whole of it, or its start where it quotes the usage
    };
    // --help is answered even with a platform named that cannot start here, since no display is
    // set.
    const std::vector<Case> cases = {
        {{"--help"}, nullptr, 0, usage, ""},
        {{"-platform", "xcb", "--help"}, nullptr, 0, usage, ""},
        {{"--help"}, "/dev/full", 1, "", ""},
        {{"--bogus\x1B[2J"},
         nullptr,
         2,
         "",
         "quorrel-view: unknown option '--bogus\\x1B[2J'\n\n" + usage},
        {{"--export", "o\xFF.gif", "a.lpt"},
         nullptr,
         2,
         "",
         "quorrel-view: --export 'o\\xFF.gif': "},
        {{"--export", "o.png", "--mask", "missing.csv", "a.lpt"},
         nullptr,
         2,
         "",
         "quorrel-view: missing.csv: "},
        // The window itself needs a display: without one, a reason and 1, not Qt's abort.
        {{"a.lpt"}, nullptr, 1, "", kNoDisplay},
        {{"--band", "1k:10k"}, nullptr, 1, "", kNoDisplay},
    };
    // SCOPED_TRACE puts the case's first argument into every failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome run = View(c.args, dir.Path().string(), c.out);
        EXPECT_EQ(ExitCode(run), c.exitCode);
        // When the case gave its own file for standard output, stdoutText is not compared.
        if (c.out == nullptr) {
            EXPECT_EQ(run.out, c.stdoutText);
        }
        // An empty stderrText means the expected text is "" with npos, so stderr must be empty as
        // a whole. Otherwise only the first stderrText.size() bytes of stderr are compared.
        EXPECT_EQ(run.err.substr(0, c.stderrText.empty() ? std::string::npos : c.stderrText.size()),
                  c.stderrText);
        // For usage errors, stderr must also end with the whole usage text. std::min keeps
        // substr's start within range when stderr is shorter than the usage.
        if (c.exitCode == 2) {
            EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), usage.size())),
                      usage);
        }
    }
}

// Traces and plots named in bytes that are not UTF-8 open and are written under those very
// bytes; failures name them escaped; nothing of Qt's runtime-folder notes reaches a script.
TEST(ViewerCommandLineTest, ExportTakesPathsAsBytesAndEscapesWhatItPrints) {
    TempDir dir;
    // The trace's name is a single 0xFF byte followed by .lpt, which is not valid UTF-8.
    TraceBuilder().Block({.points = TraceBuilder::Curve(100)}).Write(dir / "\xFF.lpt");
    const std::string folder = dir.Path().string();

    // A successful export must print nothing at all on standard error, even though the runtime
    // folder is unset.
    Outcome run = View({"--export", "plot\xFF.png", "\xFF.lpt"}, folder);
    EXPECT_EQ(ExitCode(run), 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The plot is read back under the exact bytes it was named with, and it must not be empty.
    EXPECT_GT(ReadFile(dir / "plot\xFF.png").size(), 0u);

    // One trace exists and the other does not, so the whole run exits with 1. The missing name is
    // escaped byte by byte before the system's reason is added.
    run = View({"--export", "p.svg", "\xFF.lpt", "gone\x1B]0;x\x07\xFE.lpt"}, folder);
    EXPECT_EQ(ExitCode(run), 1);
    EXPECT_EQ(run.err, "quorrel-view: gone\\x1B]0;x\\x07\\xFE.lpt: No such file or directory\n");

    // Only the start is checked, because the reason for the missing folder follows it. rfind(...,
    // 0) == 0 tests for a prefix.
    run = View({"--export", "none\x1B/p.png", "\xFF.lpt"}, folder);
    EXPECT_EQ(ExitCode(run), 1);
    EXPECT_EQ(run.err.rfind("quorrel-view: none\\x1B/p.png: ", 0), 0u) << run.err;
}
#endif

}  // namespace

}  // namespace quorrel
