// What quorrel-convert and quorrel-figures make of PATHs that cannot be examined, and of folder
// entries with a trace's name that are no regular files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Utf8Path.h"
#include "tests/cli/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorrel {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
using Outcome = ProgramRun::Finished;

// Runs `program` with `args` in `folder`, as the unprivileged user 65534 when `asNobody` and
// root runs the test.
Outcome Spawn(const char* program, const std::vector<std::string>& args, const fs::path& folder,
              bool asNobody = false) {
    return ProgramRun::Spawn(program, args, {.folder = folder, .asNobody = asNobody});
}

void WriteTrace(const fs::path& path) {
    struct TraceBuilder::Block block;
    block.points = {{10.0f, -80000}, {1000.0f, -98765}};
    TraceBuilder().Block(block).Write(Utf8Path::FromPath(path));
}

// A PATH that cannot be examined gives the system's reason in both programs, exit 1, and the
// convert log of a file that failed to load.
TEST(TraceSelectionTest, APathThatCannotBeExaminedGivesTheSystemsReason) {
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
    fs::create_directory(dir.Path() / "closed");
    fs::create_directory(dir.Path() / "closed" / "inner");
    // Nobody may enter it: its owner when the test runs as a user, the user 65534 under root.
    fs::permissions(dir.Path() / "closed", fs::perms::owner_read | fs::perms::others_read);
    struct Reopen {
        fs::path folder;
        ~Reopen() { fs::permissions(folder, fs::perms::owner_all); }
    } reopen{dir.Path() / "closed"};
    fs::create_symlink("loop", dir.Path() / "loop");
    WriteTrace(dir.Path() / "good.lpt");
    struct Case {
        std::string path;
        const char* reason;
        bool asNobody = false;
    };
    const std::vector<Case> cases = {
        {"missing", "No such file or directory"},
        {"missing/run.lpt", "No such file or directory"},
        {"loop", "Too many levels of symbolic links"},
        {"loop/run.lpt", "Too many levels of symbolic links"},
        {"closed/inner", "Permission denied", true},
        {std::string(300, 'n'), "File name too long"},
        {"good.lpt/x", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 20));
        fs::remove(dir.Path() / "GOOD.csv");  // one the user 65534 could not replace
        const Outcome convert =
            Spawn(QUORREL_CONVERT_PROGRAM, {c.path, "good.lpt"}, dir.Path(), c.asNobody);
        ASSERT_TRUE(WIFEXITED(convert.status));
        EXPECT_EQ(WEXITSTATUS(convert.status), 1);
        EXPECT_EQ(convert.err, "quorrel-convert: " + c.path + ": " + c.reason + "\n");
        // The log is that of any file that fails to load.
        EXPECT_EQ(convert.out.substr(0, convert.out.find("Loading: good.lpt...")),
                  "Loading: " + c.path + "...Fail!\n\n");
        EXPECT_NE(convert.out.find("2 file(s) processed with 1 error(s). Operation Completed.\n"),
                  std::string::npos);

        const Outcome figures = Spawn(QUORREL_FIGURES_PROGRAM, {c.path}, dir.Path(), c.asNobody);
        ASSERT_TRUE(WIFEXITED(figures.status));
        EXPECT_EQ(WEXITSTATUS(figures.status), 1);
        EXPECT_EQ(figures.err, "quorrel-figures: " + c.path + ": " + c.reason + "\n");
    }
}

// Entries of a folder with a trace's name that are no regular files are listed in name order
// with the traces, each failing with its reason; nothing waits for the pipe's writer.
TEST(TraceSelectionTest, FolderEntriesThatAreNoRegularFilesFailWithTheirReasons) {
    TempDir dir;
    const fs::path folder = dir.Path() / "traces";
    fs::create_directory(folder);
    WriteTrace(folder / "b.lpt");
    fs::create_symlink("nowhere", folder / "a.lpt");
    fs::create_symlink("c.LPT", folder / "c.LPT");
    ASSERT_EQ(mkfifo((folder / "d.lpt").c_str(), 0644), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (folder / "e.lpt").string();
    if (socketPath.size() >= sizeof address.sun_path) GTEST_SKIP() << "socket path too long";
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(folder / "f.lpt");  // a folder is no trace and is passed over
    struct Entry {
        const char* name;
        const char* reason;
    };
    const std::vector<Entry> entries = {
        {"a.lpt", "No such file or directory"},
        {"c.LPT", "Too many levels of symbolic links"},
        {"d.lpt", "not a regular file: a pipe (FIFO)"},
        {"e.lpt", "not a regular file: a socket"},
    };
    std::string convertErr, figuresErr;
    for (const Entry& e : entries) {
        convertErr += std::string("quorrel-convert: traces/") + e.name + ": " + e.reason + "\n";
        figuresErr += std::string("quorrel-figures: traces/") + e.name + ": " + e.reason + "\n";
    }

    const Outcome convert = Spawn(QUORREL_CONVERT_PROGRAM, {"traces"}, dir.Path());
    ASSERT_TRUE(WIFEXITED(convert.status));
    EXPECT_EQ(WEXITSTATUS(convert.status), 1);
    EXPECT_EQ(convert.out,
              "Loading: traces/a.lpt...Fail!\n\n"
              "Loading: traces/b.lpt...Done\nSaving: TRACES/B.csv...Done\n\n"
              "Loading: traces/c.LPT...Fail!\n\n"
              "Loading: traces/d.lpt...Fail!\n\n"
              "Loading: traces/e.lpt...Fail!\n\n"
              "\n5 file(s) processed with 4 error(s). Operation Completed.\n");
    EXPECT_EQ(convert.err, convertErr);

    const Outcome figures = Spawn(QUORREL_FIGURES_PROGRAM, {"traces"}, dir.Path());
    ASSERT_TRUE(WIFEXITED(figures.status));
    EXPECT_EQ(WEXITSTATUS(figures.status), 1);
    EXPECT_EQ(figures.err, figuresErr);
    close(sock);
}
#endif

}  // namespace

}  // namespace quorrel
