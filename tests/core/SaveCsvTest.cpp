#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CTraceData.h"
#include "TempDir.h"
#include "TraceBuilder.h"
#include "Utf8Path.h"
#include "WarningHook.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(Utf8Path::FromPath(entry.path().filename()));
    }
    return names;
}

class SaveCsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousHook_ = WarningHook::Install(
            [this](std::string_view text, std::string_view) { shown.emplace_back(text); });
    }
    void TearDown() override { WarningHook::Install(previousHook_); }

    TempDir dir;
    CTraceData trace;
    std::vector<std::string> shown;

private:
    WarningHook::Handler previousHook_;
};

TEST_F(SaveCsvTest, WritesTheHeaderAndOneCrLfLinePerPoint) {
    trace.points = {{1000.0f, -98765}, {0.1f, 5}, {1.0e10f, 0}, {-2.5f, -1}};
    ASSERT_TRUE(trace.SaveCsv((dir / "out.csv").c_str()));
    EXPECT_EQ(ReadFile(dir / "out.csv"),
              "X (Hz),Y (dB/Hz)\r\n"
              "1000.000000, -98.765000\r\n"
              "0.100000, 0.005000\r\n"
              "10000000000.000000, 0.000000\r\n"
              "-2.500000, -0.001000\r\n");
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"out.csv"});
}

TEST_F(SaveCsvTest, EmptyTraceGivesTheHeaderLineAlone) {
    ASSERT_TRUE(trace.SaveCsv((dir / "out.csv").c_str()));
    EXPECT_EQ(ReadFile(dir / "out.csv"), "X (Hz),Y (dB/Hz)\r\n");
}

TEST_F(SaveCsvTest, WritingOverAnExistingFileReplacesItsContentEntirely) {
    WriteBytes(dir / "out.csv", std::vector<unsigned char>(100000, 'x'));
    trace.points = {{1.0f, 1}};
    ASSERT_TRUE(trace.SaveCsv((dir / "out.csv").c_str()));
    EXPECT_EQ(ReadFile(dir / "out.csv"), "X (Hz),Y (dB/Hz)\r\n1.000000, 0.001000\r\n");
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"out.csv"});
}

TEST_F(SaveCsvTest, BareFileNameIsTakenRelativeToTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const bool saved = trace.SaveCsv("out.csv");
    fs::current_path(before);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(dir / "out.csv"), "X (Hz),Y (dB/Hz)\r\n");
}

TEST_F(SaveCsvTest, TargetThatCannotBeWrittenFailsSilentlyAndLeavesNothing) {
    fs::create_directory(dir.Path() / "folder.csv");
    trace.points = {{1.0f, 1}};
    const std::string cases[] = {
        "",
        dir / "folder.csv",
        dir / "missing/out.csv",
        dir / "out.csv/",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(trace.SaveCsv(path.c_str()));
    }
    EXPECT_FALSE(trace.SaveCsv(nullptr));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"folder.csv"});
    EXPECT_TRUE(fs::is_empty(dir.Path() / "folder.csv"));
}

TEST_F(SaveCsvTest, ReadOnlyTargetIsLeftAlone) {
    WriteBytes(dir / "out.csv", {'o', 'l', 'd'});
    fs::permissions(dir.Path() / "out.csv",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    trace.points = {{1.0f, 1}};
    const std::string target = dir / "out.csv";
#ifndef _WIN32
    if (geteuid() == 0) {
        // Root may write any file: save as an ordinary user instead, in a child process, into a
        // folder that user may write to.
        fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            _exit(trace.SaveCsv(target.c_str()) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a read-only target was replaced";
    } else
#endif
    {
        EXPECT_FALSE(trace.SaveCsv(target.c_str()));
    }
    fs::permissions(dir.Path() / "out.csv", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ReadFile(dir / "out.csv"), "old");
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"out.csv"});
}

TEST_F(SaveCsvTest, SymbolicLinkIsFollowed) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need administrator rights or developer mode on Windows";
#else
    WriteBytes(dir / "real.csv", {'o', 'l', 'd'});
    fs::create_symlink("real.csv", dir.Path() / "link.csv");
    ASSERT_TRUE(trace.SaveCsv((dir / "link.csv").c_str()));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.csv"));
    EXPECT_EQ(ReadFile(dir / "real.csv"), "X (Hz),Y (dB/Hz)\r\n");
#endif
}

TEST_F(SaveCsvTest, DeviceIsWrittenInPlaceNotReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/null is a Unix device file";
#else
    trace.points = {{1.0f, 1}};
    EXPECT_TRUE(trace.SaveCsv("/dev/null"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
#endif
}

// A disk that fills up while the file is written: the child process may write only a few bytes
// to any file. The error shows while writing (a large trace) or only when the buffered bytes are
// flushed and the file is closed (a small one).
TEST_F(SaveCsvTest, WriteFailureIsReportedAndTheTargetStaysAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "a full disk is simulated with fork and a file size limit, which Windows lacks";
#else
    struct Case {
        int points;
        rlim_t limit;
    };
    for (const Case& c : {Case{32000, 65536}, Case{5, 60}}) {
        SCOPED_TRACE(c.points);
        WriteBytes(dir / "out.csv", {'o', 'l', 'd'});
        trace.points = TraceBuilder::Curve(c.points);
        const std::string target = dir / "out.csv";
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {c.limit, c.limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
            _exit(trace.SaveCsv(target.c_str()) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the failure was reported as success";
        EXPECT_TRUE(ReadFile(target) == "old") << "the target was changed";
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"out.csv"});
    }
#endif
}

}  // namespace
