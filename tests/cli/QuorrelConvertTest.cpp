// Runs the quorrel-convert program itself on traces made for each test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "CsvText.h"
#include "TempDir.h"
#include "TraceBuilder.h"
#include "Utf8Path.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& arg) {
#ifdef _WIN32
    return "\"" + arg + "\"";
#else
    std::string quoted = "'";
    for (char c : arg) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
#endif
}

// The text a program wrote to standard output or error: on Windows the C runtime writes each "\n"
// as "\r\n" there, which is the same text.
std::string Text(std::string written) {
#ifdef _WIN32
    std::size_t to = 0;
    for (std::size_t from = 0; from < written.size(); ++from) {
        if (written[from] == '\r' && from + 1 < written.size() && written[from + 1] == '\n')
            continue;
        written[to++] = written[from];
    }
    written.resize(to);
#endif
    return written;
}

const std::vector<TracePoint> kPoints = {{1000.0f, -98765}, {10.0f, -80000}};

void WriteTrace(const fs::path& path, const std::vector<TracePoint>& points = kPoints) {
    struct TraceBuilder::Block block;
    block.points = points;
    TraceBuilder().Block(block).Write(Utf8Path::FromPath(path));
}

class QuorrelConvertTest : public ::testing::Test {
protected:
    // Runs the program in the temporary folder with `args`.
    Result Run(const std::vector<std::string>& args) {
        const std::string out = tmp / "stdout.txt";
        const std::string err = tmp / "stderr.txt";
#ifdef _WIN32
        std::string command = "cd /d ";
#else
        std::string command = "cd ";
#endif
        command.append(Quote(Utf8Path::FromPath(tmp.Path()))).append(" && ");
        command.append(Quote(QUORREL_CONVERT_PROGRAM));
        for (const std::string& arg : args) command.append(" ").append(Quote(arg));
        command.append(" >").append(Quote(out)).append(" 2>").append(Quote(err));
#ifdef _WIN32
        const int exitCode = std::system(("\"" + command + "\"").c_str());
#else
        const int status = std::system(command.c_str());
        const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        Result result{exitCode, Text(ReadFile(out)), Text(ReadFile(err))};
        fs::remove(Utf8Path::ToPath(out));
        fs::remove(Utf8Path::ToPath(err));
        return result;
    }

    TempDir tmp;
};

TEST_F(QuorrelConvertTest, FolderConvertsItsTraceFilesInByteOrderAndPrintsTheLog) {
    const fs::path traces = tmp.Path() / "traces";
    fs::create_directories(traces / "sub.lpt");
    WriteTrace(traces / "B.lpt");
    WriteTrace(traces / "a.lpt", {{2.0f, 1}});
    WriteBytes(Utf8Path::FromPath(traces / "c.Lpt"), {'n', 'o', 'p', 'e'});
    WriteBytes(Utf8Path::FromPath(traces / "notes.txt"), {'k', 'e', 'e', 'p'});
    WriteTrace(traces / "a.lpt.bak");
    WriteTrace(traces / "sub.lpt" / "deep.lpt");

    const Result r = Run({"traces/"});

    const std::string shown = Upper("traces/");
    EXPECT_EQ(r.out, "Loading: traces/B.lpt...Done\nSaving: " + shown +
                         "B.csv...Done\n\n"
                         "Loading: traces/a.lpt...Done\nSaving: " +
                         shown +
                         "A.csv...Done\n\n"
                         "Loading: traces/c.Lpt...Fail!\n\n"
                         "\n3 file(s) processed with 1 error(s). Operation Completed.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(traces / "B.csv")), CsvText::Format(kPoints));
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(traces / "A.csv")), CsvText::Format({{2.0f, 1}}));
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(traces / "notes.txt")), "keep");
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(traces / "c.Lpt")), "nope");
    EXPECT_FALSE(fs::exists(traces / "C.csv"));
    EXPECT_FALSE(fs::exists(traces / "A.LPT.csv"));
    EXPECT_FALSE(fs::exists(traces / "sub.lpt" / "DEEP.csv"));
}

TEST_F(QuorrelConvertTest, ReaderMessagesGoToStandardErrorAndAnEmptyFolderIsReported) {
    fs::create_directory(tmp.Path() / "empty");
    WriteTrace(tmp.Path() / "good.lpt");
    WriteTrace(tmp.Path() / "trace.dat");

    const Result r = Run({"empty", "trace.dat", "good.lpt"});

    EXPECT_EQ(r.out,
              "Loading: trace.dat...Fail!\n\n"
              "Loading: good.lpt...Done\nSaving: GOOD.csv...Done\n\n"
              "\n2 file(s) processed with 1 error(s). Operation Completed.\n");
    EXPECT_EQ(r.err,
              "quorrel-convert: no trace files (*.lpt) in folder empty\n"
              "Error: Please specify a filename\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(fs::exists(tmp.Path() / "GOOD.csv"));
}

TEST_F(QuorrelConvertTest, AllConvertedExitsZero) {
    fs::create_directory(tmp.Path() / "empty");
    WriteTrace(tmp.Path() / "one.LPT");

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

    const Result r = Run({"--output-dir", "out/", "traces/run1.lpt"});

    EXPECT_EQ(r.out,
              "Loading: traces/run1.lpt...Done\nSaving: out/RUN1.csv...Done\n\n"
              "\n1 file(s) processed with 0 error(s). Operation Completed.\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(tmp.Path() / "out" / "RUN1.csv")),
              CsvText::Format(kPoints));
    EXPECT_FALSE(fs::exists(traces / "RUN1.csv"));
}

TEST_F(QuorrelConvertTest, UsageErrorsExitTwoAndConvertNothing) {
    WriteTrace(tmp.Path() / "a.lpt");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "a.lpt"},
        {"--output-dir"},
        {"--output-dir", "missing", "a.lpt"},
        {"--output-dir", "a.lpt", "a.lpt"},  // a file, not a folder
    };
    for (const auto& args : cases) {
        std::string command;
        for (const std::string& a : args) command += a + " ";
        const Result r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_EQ(r.err.rfind("quorrel-convert: ", 0), 0u) << command;
        EXPECT_NE(r.err.find("Usage: quorrel-convert [--output-dir DIR] PATH..."),
                  std::string::npos)
            << command;
    }
    EXPECT_FALSE(fs::exists(tmp.Path() / "A.csv"));
}

TEST_F(QuorrelConvertTest, HelpAndVersionPrintOnStandardOutput) {
    const Result help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: quorrel-convert [--output-dir DIR] PATH...\n", 0), 0u);
    EXPECT_EQ(help.err, "");

    const Result version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quorrel-convert 1.0.0.1\n");
}

TEST_F(QuorrelConvertTest, TraceThatWouldBeItsOwnOutputIsLeftAlone) {
    fs::create_directory(tmp.Path() / "run.lpt");
    WriteTrace(tmp.Path() / "run.lpt" / "X.csv");
    const std::string before = ReadFile(Utf8Path::FromPath(tmp.Path() / "run.lpt" / "X.csv"));

    const Result r = Run({"run.lpt/X.csv"});

    EXPECT_EQ(r.out,
              "Loading: run.lpt/X.csv...Done\nSaving: RUN.LPT/X.csv...Fail!\n\n"
              "\n1 file(s) processed with 1 error(s). Operation Completed.\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(Utf8Path::FromPath(tmp.Path() / "run.lpt" / "X.csv")), before);
}

TEST_F(QuorrelConvertTest, TracesNamedInAnyScriptAreSavedUnderTheirOwnNames) {
    // µ, Cyrillic and CJK letters, in names inside a folder argument and in one given directly.
    const fs::path folder = tmp.Path() / Utf8Path::ToPath("Messungen µ");
    fs::create_directory(folder);
    WriteTrace(folder / Utf8Path::ToPath("µ-run.lpt"));
    WriteTrace(folder / Utf8Path::ToPath("Мера.lpt"), {{2.0f, 1}});
    WriteTrace(folder / Utf8Path::ToPath("测量.LPT"), {{3.0f, 2}});
    WriteTrace(tmp.Path() / Utf8Path::ToPath("Проба 試料.lpt"), {{4.0f, 3}});

    const Result r = Run({"Messungen µ", "Проба 試料.lpt"});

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
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 6);
}

// A folder typed in another case is listed under its own spelling, so that each trace opens as
// named; a file used as a folder is not found, as the system says.
TEST_F(QuorrelConvertTest, FolderTypedInAnotherCaseAndFileUsedAsAFolder) {
    fs::create_directory(tmp.Path() / "n5000");
    if (fs::exists(tmp.Path() / "N5000"))
        GTEST_SKIP() << "this file system does not tell case apart";
    WriteTrace(tmp.Path() / "n5000" / "run.lpt");
    WriteTrace(tmp.Path() / "x.lpt");

    const Result r = Run({"N5000", "x.lpt/"});

    EXPECT_EQ(r.out,
              "Loading: n5000/run.lpt...Done\nSaving: N5000/RUN.csv...Done\n\n"
              "Loading: x.lpt/...Fail!\n\n"
              "\n2 file(s) processed with 1 error(s). Operation Completed.\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile((tmp.Path() / "n5000" / "RUN.csv").string()), CsvText::Format(kPoints));
    EXPECT_FALSE(fs::exists(tmp.Path() / ".csv"));
    EXPECT_FALSE(fs::exists(tmp.Path() / "X.csv"));
}

}  // namespace
