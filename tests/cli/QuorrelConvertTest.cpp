// Runs the quorrel-convert program itself on traces made for each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CsvText.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "TraceBuilder.h"

namespace fs = std::filesystem;

namespace {

using Result = ProgramRun::Result;

const std::vector<TracePoint> kPoints = {{1000.0f, -98765}, {10.0f, -80000}};

void WriteTrace(const fs::path& path, const std::vector<TracePoint>& points = kPoints) {
    struct TraceBuilder::Block block;
    block.points = points;
    TraceBuilder().Block(block).Write(path.string());
}

class QuorrelConvertTest : public ::testing::Test {
protected:
    // Runs the program in the temporary folder with `args`.
    Result Run(const std::vector<std::string>& args) {
        return ProgramRun::Run(QUORREL_CONVERT_PROGRAM, tmp.Path(), args);
    }

    TempDir tmp;
};

TEST_F(QuorrelConvertTest, FolderConvertsItsTraceFilesInByteOrderAndPrintsTheLog) {
    const fs::path traces = tmp.Path() / "traces";
    fs::create_directories(traces / "sub.lpt");
    WriteTrace(traces / "B.lpt");
    WriteTrace(traces / "a.lpt", {{2.0f, 1}});
    WriteBytes((traces / "c.Lpt").string(), {'n', 'o', 'p', 'e'});
    WriteBytes((traces / "notes.txt").string(), {'k', 'e', 'e', 'p'});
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
    EXPECT_EQ(ReadFile((traces / "B.csv").string()), CsvText::Format(kPoints));
    EXPECT_EQ(ReadFile((traces / "A.csv").string()), CsvText::Format({{2.0f, 1}}));
    EXPECT_EQ(ReadFile((traces / "notes.txt").string()), "keep");
    EXPECT_EQ(ReadFile((traces / "c.Lpt").string()), "nope");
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
    EXPECT_EQ(ReadFile((tmp.Path() / "out" / "RUN1.csv").string()), CsvText::Format(kPoints));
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
    const std::string before = ReadFile((tmp.Path() / "run.lpt" / "X.csv").string());

    const Result r = Run({"run.lpt/X.csv"});

    EXPECT_EQ(r.out,
              "Loading: run.lpt/X.csv...Done\nSaving: RUN.LPT/X.csv...Fail!\n\n"
              "\n1 file(s) processed with 1 error(s). Operation Completed.\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile((tmp.Path() / "run.lpt" / "X.csv").string()), before);
}

}  // namespace
