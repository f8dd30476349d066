/*
 * These tests pin down what CTraceData::SaveCsv writes, how it reports success and failure through
 * LastError, and that a failed, refused or killed save leaves the folder and any existing target
 * as they were. Each test gets a fresh temporary folder, an empty trace and a WarningHook scope
 * that collects warning text into `shown`. The Unix helpers run a save in a forked child after a
 * setup step (dropping to an ordinary user, or capping memory or file size) and send the outcome
 * back through a pipe. Comparing Listing before and after shows any extra file a save leaves
 * behind. Tests that need Unix modes, links, fork or /proc skip themselves on Windows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/CTraceData.h"
#include "core/CsvText.h"
#include "core/Utf8Path.h"
#include "core/WarningHook.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#endif

namespace quorrel {

namespace {

namespace fs = std::filesystem;

// Returns only the entry names, not full paths, and does not recurse; the sorted set makes
// comparisons independent of directory order.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(Utf8Path::FromPath(entry.path().filename()));
    }
    return names;
}

struct Outcome {
    bool saved;
    std::string reason;
};

// LastError is read straight after the call, so the reason always belongs to this save and not an
// earlier one.
Outcome Save(const CTraceData& trace, const std::string& path) {
    const bool saved = trace.SaveCsv(path.c_str());
    return {saved, trace.LastError()};
}

class SaveCsvTest : public ::testing::Test {
protected:
    // The callback captures `this` and keeps only the warning text; TearDown removes the hook
    // before the fixture's members are destroyed.
    void SetUp() override {
        hook_.emplace(
            [this](std::string_view text, std::string_view) { shown.emplace_back(text); });
    }
    void TearDown() override { hook_.reset(); }

    TempDir dir;
    CTraceData trace;
    std::vector<std::string> shown;

private:
    std::optional<WarningHook::Scoped> hook_;
};

TEST_F(SaveCsvTest, WritesTheHeaderAndOneCrLfLinePerPoint) {
    // Worked values: Y is an integer printed divided by 1000, so -98765 gives -98.765000, 5 gives
    // 0.005000 and -1 gives -0.001000; X prints with six decimals, so 1.0e10f, which a float holds
    // exactly, gives 10000000000.000000.
    trace.points = {{1000.0f, -98765}, {0.1f, 5}, {1.0e10f, 0}, {-2.5f, -1}};
    ASSERT_TRUE(trace.SaveCsv((dir / "out.csv").c_str()));
    EXPECT_EQ(ReadFile(dir / "out.csv"),
              "X (Hz),Y (dB/Hz)\r\n"
              "1000.000000, -98.765000\r\n"
              "0.100000, 0.005000\r\n"
              "10000000000.000000, 0.000000\r\n"
              "-2.500000, -0.001000\r\n");
    // The folder must hold the target alone, with no extra file left by the save.
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"out.csv"});
}

TEST_F(SaveCsvTest, EmptyTraceGivesTheHeaderLineAlone) {
    ASSERT_TRUE(trace.SaveCsv((dir / "out.csv").c_str()));
    EXPECT_EQ(ReadFile(dir / "out.csv"), "X (Hz),Y (dB/Hz)\r\n");
}

TEST_F(SaveCsvTest, WritingOverAnExistingFileReplacesItsContentEntirely) {
    // The old content is far longer than the new, so any old bytes kept past the new end would
    // show in the comparison.
    WriteBytes(dir / "out.csv", std::vector<unsigned char>(100000, 'x'));
    trace.points = {{1.0f, 1}};
    ASSERT_TRUE(trace.SaveCsv((dir / "out.csv").c_str()));
    EXPECT_EQ(ReadFile(dir / "out.csv"), "X (Hz),Y (dB/Hz)\r\n1.000000, 0.001000\r\n");
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"out.csv"});
}

TEST_F(SaveCsvTest, BareFileNameIsTakenRelativeToTheCurrentFolder) {
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is restored before any check runs.
    fs::current_path(dir.Path());
    const bool saved = trace.SaveCsv("out.csv");
    fs::current_path(before);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(dir / "out.csv"), "X (Hz),Y (dB/Hz)\r\n");
}

TEST_F(SaveCsvTest, LongestNameTheFileSystemAllowsSaves) {
    // 251 characters plus ".csv" make a 255-byte name; the second save replaces a file of that
    // length, and the listing shows that no other name was left behind.
    const std::string name = std::string(251, 'n') + ".csv";
    trace.points = {{1.0f, 1}};
    ASSERT_TRUE(trace.SaveCsv((dir / name).c_str())) << trace.LastError();
    ASSERT_TRUE(trace.SaveCsv((dir / name).c_str())) << trace.LastError();
    EXPECT_EQ(ReadFile(dir / name), CsvText::Format(trace.points));
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{name});
}

#ifndef _WIN32

// Used as both uid and gid when a root process drops its rights.
constexpr uid_t kOrdinaryUser = 65534;

// Saves in a child process, after `prepare` has run there, and hands back the outcome.
Outcome SaveInChild(CTraceData& trace, const std::string& path,
                    const std::function<bool()>& prepare) {
    // Protocol: the first byte is '1' for saved, '0' for failed or '2' when prepare failed, and
    // any bytes after it are the LastError text. A failure here returns saved=true so the caller's
    // EXPECT_FALSE reports it.
    int channel[2];
    if (pipe(channel) != 0) return {true, "no pipe"};
    const pid_t child = fork();
    // The child has its own copy of memory, so whatever prepare changes in the trace never reaches
    // the parent.
    if (child == 0) {
        close(channel[0]);
        char result = '2';
        std::string reason;
        if (prepare()) {
            result = trace.SaveCsv(path.c_str()) ? '1' : '0';
            reason = trace.LastError();
        }
        if (write(channel[1], &result, 1) != 1 ||
            write(channel[1], reason.data(), reason.size()) < 0) {
            // _exit leaves the child without running the exit handlers and destructors it
            // inherited from the test process.
            _exit(3);
        }
        _exit(0);
    }
    // The parent must close its own write end; otherwise read would never see end of file once the
    // child exits.
    close(channel[1]);
    std::string received;
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that died before writing, or could not prepare, is reported as saved so the test
    // fails rather than passing by accident.
    if (received.empty() || received[0] == '2') return {true, "the child could not prepare"};
    return {received[0] == '1', received.substr(1)};
}

// Root may write any file: saves that depend on permissions run as an ordinary user instead.
Outcome SaveAsOrdinaryUser(CTraceData& trace, const std::string& path) {
    // A process that is not root already lacks the rights being tested, so it saves in place.
    if (geteuid() != 0) return Save(trace, path);
    // The group is changed first, because once setuid has dropped root the process may no longer
    // change its group.
    return SaveInChild(trace, path,
                       [] { return setgid(kOrdinaryUser) == 0 && setuid(kOrdinaryUser) == 0; });
}

// Makes a unix socket file at `path`.
void MakeSocket(const std::string& path) {
    // bind creates the socket file; closing the descriptor afterwards leaves the file behind in
    // the folder.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, which is why the length must be strictly less.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// Limits the child's address space to what it uses now and a little more.
bool LimitMemory() {
    // The first field of /proc/self/statm is the process's total size in pages; for example 50000
    // pages of 4096 bytes plus 8 MiB caps the address space at about 203 MiB.
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    // An unreadable statm makes prepare fail, which the child reports as '2'.
    if (pages == 0) return false;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (8 << 20);
    const rlimit memory = {limit, limit};
    return setrlimit(RLIMIT_AS, &memory) == 0;
}

constexpr bool kSanitized = kAddressSanitizer;
#endif  // _WIN32

TEST_F(SaveCsvTest, FailedSaveSaysWhyAndChangesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "its cases are Unix files and permissions; FailedSaveOnWindowsSaysWhy has the "
                    "ones Windows knows";
#else
    // The folder becomes 0755 so that an ordinary user in a child process can still enter it and
    // reach readonly.csv and locked.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    fs::create_directory(dir.Path() / "folder.csv");
    fs::create_directory(dir.Path() / "locked");
    // Without write bits no new entry can be made inside locked, even where the path itself
    // resolves.
    fs::permissions(dir.Path() / "locked",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    WriteBytes(dir / "file.txt", {'f'});
    WriteBytes(dir / "readonly.csv", {'o', 'l', 'd'});
    // The default replace option leaves the file at exactly 0444.
    fs::permissions(dir.Path() / "readonly.csv",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(mkfifo((dir / "fifo.csv").c_str(), 0666), 0);
    MakeSocket(dir / "socket.csv");
    const std::set<std::string> before = Listing(dir.Path());
    trace.points = {{1.0f, 1}};

    // itIs saves in this process, ordinaryUser drops root in a child first, and lowMemory fills
    // the child's trace with two million points before capping its address space.
    enum class As { itIs, ordinaryUser, lowMemory };
    struct Case {
        std::string path;
        As as;
        std::string reason;
    };
    const Case cases[] = {
        {"", As::itIs, "No such file or directory"},
        {dir / "missing/out.csv", As::itIs, "No such file or directory"},
        {dir / "file.txt/out.csv", As::itIs, "Not a directory"},
        {dir / "folder.csv", As::itIs, "Is a directory"},
        {dir / "out.csv/", As::itIs, "Is a directory"},
        {dir / std::string(256, 'n'), As::itIs, "File name too long"},
        {dir / "fifo.csv", As::itIs, "not a regular file: a pipe (FIFO)"},
        {"/dev/null", As::itIs, "not a regular file: a device"},
        {dir / "socket.csv", As::itIs, "not a regular file: a socket"},
        {dir / "readonly.csv", As::ordinaryUser, "Permission denied"},
        {dir / "locked/out.csv", As::ordinaryUser, "Permission denied"},
        {dir / "out.csv", As::lowMemory, "not enough memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome outcome;
        if (c.as == As::ordinaryUser) {
            outcome = SaveAsOrdinaryUser(trace, c.path);
        } else if (c.as == As::lowMemory) {
            if (kSanitized) continue;  // the sanitizer's allocator ends the process instead
            outcome = SaveInChild(trace, c.path, [this] {
                trace.points = TraceBuilder::Curve(2'000'000);
                return LimitMemory();
            });
        } else {
            outcome = Save(trace, c.path);
        }
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.reason, c.reason);
    }
    // A null name cannot be written as a std::string case, so it is checked on its own.
    EXPECT_FALSE(trace.SaveCsv(nullptr));
    EXPECT_EQ(trace.LastError(), "no file name was given");

    // Failures are reported through LastError only; none of them may raise a warning.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Listing(dir.Path()), before);
    EXPECT_TRUE(fs::is_empty(dir.Path() / "folder.csv"));
    EXPECT_TRUE(fs::is_empty(dir.Path() / "locked"));
    EXPECT_EQ(ReadFile(dir / "readonly.csv"), "old");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A save that succeeds clears the reason of the one before.
    EXPECT_TRUE(trace.SaveCsv((dir / "out.csv").c_str()));
    EXPECT_EQ(trace.LastError(), "");
#endif
}

#ifdef _WIN32
// The failures of the Unix table above that Windows knows too. A read-only file is one that the
// saving user may not write, as the leg that runs this suite under Wine runs it as an ordinary
// user.
TEST_F(SaveCsvTest, FailedSaveOnWindowsSaysWhy) {
    fs::create_directory(dir.Path() / "folder.csv");
    WriteBytes(dir / "readonly.csv", {'o', 'l', 'd'});
    // Clearing the write bits is what makes the file read-only on Windows.
    fs::permissions(dir.Path() / "readonly.csv",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::set<std::string> before = Listing(dir.Path());
    trace.points = {{1.0f, 1}};
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"", "No such file or directory"},
        {dir / "missing/out.csv", "No such file or directory"},
        {dir / "folder.csv", "Is a directory"},
        {dir / "readonly.csv", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome outcome = Save(trace, c.path);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.reason, c.reason);
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Listing(dir.Path()), before);
    EXPECT_TRUE(fs::is_empty(dir.Path() / "folder.csv"));
    EXPECT_EQ(ReadFile(dir / "readonly.csv"), "old");
    fs::permissions(dir.Path() / "readonly.csv", fs::perms::owner_write, fs::perm_options::add);
}
#endif

TEST_F(SaveCsvTest, LinkAtTheNameIsReplacedAndWhatItNamedIsUntouched) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need administrator rights or developer mode on Windows";
#else
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out / "sub");
    WriteBytes(dir / "victim.txt", {'v'});
    ASSERT_EQ(mkfifo((out / "fifo").c_str(), 0666), 0);
    trace.points = {{1.0f, 1}};
    const std::string csv = CsvText::Format(trace.points);

    // Link targets: a file outside the folder, a name that does not exist, a FIFO, a device and a
    // folder; the link must be replaced and none of them written.
    for (const char* pointsTo : {"../victim.txt", "missing.txt", "fifo", "/dev/null", "sub"}) {
        SCOPED_TRACE(pointsTo);
        fs::create_symlink(pointsTo, out / "RUN.csv");
        EXPECT_TRUE(trace.SaveCsv((out / "RUN.csv").c_str())) << trace.LastError();
        EXPECT_FALSE(fs::is_symlink(out / "RUN.csv"));
        EXPECT_EQ(ReadFile((out / "RUN.csv").string()), csv);
        EXPECT_EQ(Listing(out), (std::set<std::string>{"RUN.csv", "fifo", "sub"}));
        // The name is removed so that the next create_symlink does not fail on an existing entry.
        fs::remove(out / "RUN.csv");
    }
    EXPECT_EQ(ReadFile(dir / "victim.txt"), "v");
    EXPECT_TRUE(fs::is_empty(out / "sub"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // Links among the folders of the path are followed.
    fs::create_directory_symlink("out", dir.Path() / "linked");
    ASSERT_TRUE(trace.SaveCsv((dir / "linked/A.csv").c_str())) << trace.LastError();
    EXPECT_EQ(ReadFile((out / "A.csv").string()), csv);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "linked"));
#endif
}

#ifndef _WIN32
// lstat describes a link itself rather than what it names; on failure the check is recorded and a
// zeroed stat is returned.
struct stat Status(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}
#endif

TEST_F(SaveCsvTest, ReplacedFileKeepsItsModeOwnerAndHardLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "a file's Unix mode and owner, read with lstat, do not exist on Windows";
#else
    trace.points = {{1.0f, 1}};
    const std::string csv = CsvText::Format(trace.points);
    const bool root = geteuid() == 0;

    // An unusual mode, kept whatever the umask.
    const std::string modeCsv = dir / "mode.csv";
    WriteBytes(modeCsv, {'o', 'l', 'd'});
    // 0604 is not a mode a usual umask would give a new file, so keeping it shows the mode was
    // carried over.
    ASSERT_EQ(chmod(modeCsv.c_str(), 0604), 0);
    ASSERT_TRUE(trace.SaveCsv(modeCsv.c_str())) << trace.LastError();
    EXPECT_EQ(Status(modeCsv).st_mode & 07777, 0604u);

    // A second hard link keeps sharing the content.
    const std::string linked = dir / "linked.csv";
    WriteBytes(linked, {'o', 'l', 'd'});
    fs::create_hard_link(linked, dir.Path() / "twin.csv");
    ASSERT_TRUE(trace.SaveCsv(linked.c_str())) << trace.LastError();
    EXPECT_EQ(ReadFile(dir / "twin.csv"), csv);
    // Both names still share one inode, so the named file was not swapped for a new one.
    EXPECT_EQ(Status(linked).st_ino, Status(dir / "twin.csv").st_ino);

    // Another user's file that root converts stays that user's.
    if (root) {
        const std::string theirs = dir / "theirs.csv";
        WriteBytes(theirs, {'o', 'l', 'd'});
        ASSERT_EQ(chown(theirs.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
        ASSERT_EQ(chmod(theirs.c_str(), 0640), 0);
        ASSERT_TRUE(trace.SaveCsv(theirs.c_str())) << trace.LastError();
        EXPECT_EQ(Status(theirs).st_uid, kOrdinaryUser);
        EXPECT_EQ(Status(theirs).st_gid, kOrdinaryUser);
        EXPECT_EQ(Status(theirs).st_mode & 07777, 0640u);
        EXPECT_EQ(ReadFile(theirs), csv);
    }
    // mode.csv, linked.csv and twin.csv, plus theirs.csv under root; any extra entry would be a
    // file left by a save.
    EXPECT_EQ(Listing(dir.Path()).size(), root ? 4u : 3u);
    if (!root) GTEST_SKIP() << "another user's file can be made only by root";
#endif
}

// A folder that refuses a new file, or a file whose owner the saving user cannot give a new
// one: the writable file is written in place.
TEST_F(SaveCsvTest, WritableFileThatARenameCouldNotKeepIsWrittenInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder that refuses new files and another owner's file are Unix permissions";
#else
    // 0711 lets the ordinary user pass through the folder to reach each case's file.
    fs::permissions(dir.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    trace.points = {{1.0f, 1}};
    struct Case {
        const char* folder;
        mode_t folderMode;
        bool rootOnly;  // the file belongs to root, and an ordinary user saves it
    };
    // locked (0555) refuses new entries; shared (0777) holds a file root made, which an ordinary
    // user may write but not give back to root as a new file.
    for (const Case& c : {Case{"locked", 0555, false}, Case{"shared", 0777, true}}) {
        SCOPED_TRACE(c.folder);
        if (c.rootOnly && geteuid() != 0) continue;
        const fs::path folder = dir.Path() / c.folder;
        const std::string target = (folder / "out.csv").string();
        fs::create_directory(folder);
        WriteBytes(target, {'o', 'l', 'd'});
        ASSERT_EQ(chmod(target.c_str(), 0666), 0);
        // The folder mode is set last, after the file inside it was created.
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const struct stat before = Status(target);

        const Outcome outcome = SaveAsOrdinaryUser(trace, target);

        EXPECT_TRUE(outcome.saved) << outcome.reason;
        EXPECT_EQ(ReadFile(target), CsvText::Format(trace.points));
        // The same inode and owner show that the existing file was written over, not replaced.
        EXPECT_EQ(Status(target).st_ino, before.st_ino);
        EXPECT_EQ(Status(target).st_uid, before.st_uid);
        EXPECT_EQ(Listing(folder), std::set<std::string>{"out.csv"});
        // The folder is made writable again before the next case or cleanup.
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
    if (geteuid() != 0) GTEST_SKIP() << "a file of another owner can be made only by root";
#endif
}

// A disk that fills up while the file is written: the child process may write only a few bytes
// to any file, so the error shows in the first write (a small trace) or after several (a large
// one). A file with a second hard link is written in place: the limit is known before the first
// byte changes, and it fails all the same with the old content.
TEST_F(SaveCsvTest, WriteFailureIsReportedAndTheTargetStaysAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "a full disk is simulated with fork and a file size limit, which Windows lacks";
#else
    struct Case {
        int points;
        rlim_t limit;
        bool hardLinked;
    };
    // The header alone is 18 bytes and every point line is at least 20, so five points exceed 60
    // bytes; 32000 points far exceed 65536, so the limit is met only after several writes.
    for (const Case& c : {Case{32000, 65536, false}, Case{5, 60, false}, Case{5, 60, true}}) {
        SCOPED_TRACE(testing::Message() << c.points << (c.hardLinked ? " in place" : ""));
        const std::string target = dir / "out.csv";
        WriteBytes(target, {'o', 'l', 'd'});
        if (c.hardLinked) fs::create_hard_link(target, dir.Path() / "twin.csv");
        trace.points = TraceBuilder::Curve(c.points);

        const Outcome outcome = SaveInChild(trace, target, [&c] {
            // With SIGXFSZ ignored, a write past the size limit fails with "File too large"
            // instead of ending the child.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {c.limit, c.limit};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        });

        EXPECT_FALSE(outcome.saved) << "the failure was reported as success";
        EXPECT_EQ(outcome.reason, "File too large");
        EXPECT_TRUE(ReadFile(target) == "old") << "the target was changed";
        if (!c.hardLinked) {
            EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"out.csv"});
        } else {
            EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"out.csv", "twin.csv"}));
        }
    }
#endif
}

#ifdef __linux__
// Whether the process `pid` holds open a file inside `folder` other than `except`.
bool HoldsNewFileIn(pid_t pid, const fs::path& folder, const std::string& except) {
    std::error_code ec;
    // The trailing slash keeps a sibling folder whose name only starts the same way from matching.
    const std::string prefix = folder.string() + "/";
    // If the process is gone the error code leaves the iteration empty and the function returns
    // false.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(entry.path(), ec).string();
        if (!ec && target.rfind(prefix, 0) == 0 && target != except) return true;
    }
    return false;
}
#endif

#if defined(__linux__) || defined(_WIN32)
TEST_F(SaveCsvTest, SaveKilledMidWriteLeavesNoFileBehind) {
#ifdef _WIN32
    GTEST_SKIP() << "the save is killed mid-write in a forked child and watched through /proc";
#else
    const std::string target = dir / "out.csv";
    WriteBytes(target, {'o', 'l', 'd'});
    // Two million points keep each save busy long enough to be caught part-way through.
    trace.points = TraceBuilder::Curve(2'000'000);
    const std::string csv = CsvText::Format(trace.points);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child saves again and again until the parent kills it.
        for (;;) trace.SaveCsv(target.c_str());
    }
    // Kill it while it writes a file of the folder.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The poll waits until the child holds open some file in the folder other than the target, or
    // until 20 seconds pass; the child is killed either way.
    while (!HoldsNewFileIn(child, dir.Path(), target) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"out.csv"});
    const std::string left = ReadFile(target);
    // The target may hold only the old bytes or the complete new text, never a partial file.
    EXPECT_TRUE(left == "old" || left == csv) << left.size() << " bytes";
#endif
}
#endif

}  // namespace

}  // namespace quorrel
