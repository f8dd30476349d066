// quorrel-convert on one thread and on several: the same batch gives the same log, the same
// messages in the same places, the same files and the same exit status; a kill leaves only whole
// CSVs; an address space that one thread does with is enough for several.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/CsvText.h"
#include "core/Utf8Path.h"
#include "tests/cli/ProgramRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace quorrel {

namespace fs = std::filesystem;

namespace {

std::vector<TracePoint> Points(int count, int salt) {
    return TraceBuilder::Curve(count, 10.0, 1.0e7, -80.0 - salt, -160.0 + salt);
}

void WriteTrace(const fs::path& path, const std::vector<TracePoint>& points) {
    struct TraceBuilder::Block block;
    block.points = points;
    TraceBuilder().Block(block).Write(Utf8Path::FromPath(path));
}

// "t100.lpt" and on, for the `i`-th trace of a folder.
[[maybe_unused]] std::string TraceName(int i) {  // the tests that use it need fork
    char name[32];
    std::snprintf(name, sizeof name, "t%d.lpt", 100 + i);
    return name;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file under `root`, by its path below it, with its bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[Utf8Path::FromPath(fs::relative(entry.path(), root))] = ReadAll(entry.path());
        }
    }
    return files;
}

// A batch with something of everything a run meets: traces large and small (so that workers
// finish out of order), traces that fail to load, a name the reader refuses with its message, two
// traces that map onto one CSV (the earlier one large), a trace that an earlier save of the run
// replaces, a trace typed in another case, a path that cannot be examined, and the folder itself
// typed in another case.
std::vector<std::string> MakeBatch(const fs::path& root) {
    const fs::path batch = root / "batch";
    fs::create_directories(batch);
    for (int i = 0; i < 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "run%d.lpt", 10 + i);
        WriteTrace(batch / name, Points(i % 3 == 0 ? 32000 : 16, i));
    }
    std::ofstream(batch / "no-extension.dat") << "a name without the extension";
    std::ofstream(batch / "bad-header.lpt") << "not a trace at all, only its extension";
    {
        struct TraceBuilder::Block block;
        block.points = Points(100, 1);
        std::vector<unsigned char> bytes = TraceBuilder().Block(block).Bytes();
        bytes.resize(bytes.size() - 50);  // the Y array cut off by the end of the file
        std::ofstream(batch / "cut-off.lpt", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    WriteTrace(batch / "dup.lpt", Points(32000, 2));    // DUP.csv: the earlier one, and slow
    WriteTrace(batch / "dup.lpt2", Points(16, 3));      // DUP.csv too, named later: must fail
    WriteTrace(batch / "a.lpt.lpt", Points(32000, 4));  // saved as A.LPT.csv ...
    WriteTrace(batch / "A.LPT.csv", Points(16, 5));     // ... over this trace, loaded after it
#ifndef _WIN32
    mkfifo((batch / "pipe.lpt").c_str(), 0644);
#endif
    return {"BATCH",
            "batch/no-extension.dat",  // the reader's "Please specify a filename"
            "batch/dup.lpt2",
            "batch/a.lpt.lpt",
            "batch/A.LPT.csv",
            "batch/RUN13.LPT",  // run13.lpt, typed in another case
            "missing/x.lpt",
            "batch/run19.lpt"};  // again: its own CSV of this run, written anew
}

struct Outcome {
    int exitCode = -1;
    std::string out, err;
    std::string together;  // standard output and standard error in one stream, in their order
    std::map<std::string, std::string> files;
};

Outcome ConvertWith(int jobs) {
    Outcome outcome;
    {
        TempDir dir;
        std::vector<std::string> args = MakeBatch(dir.Path());
        args.insert(args.begin(), {"--jobs", std::to_string(jobs)});
        const ProgramRun::Result r = ProgramRun::Run(QUORREL_CONVERT_PROGRAM, dir.Path(), args);
        outcome.exitCode = r.exitCode;
        outcome.out = r.out;
        outcome.err = r.err;
        outcome.files = Files(dir.Path());
    }
#ifndef _WIN32
    TempDir dir;
    std::vector<std::string> args = MakeBatch(dir.Path());
    args.insert(args.begin(), {"--jobs", std::to_string(jobs)});
    outcome.together =
        ProgramRun::Spawn(QUORREL_CONVERT_PROGRAM, args, {.folder = dir.Path(), .oneStream = true})
            .out;
#endif
    return outcome;
}

TEST(ConvertJobsTest, AnyNumberOfThreadsGivesTheSameLogMessagesFilesAndExitStatus) {
    const Outcome one = ConvertWith(1);
    EXPECT_EQ(one.exitCode, 1);
#ifndef _WIN32
    // The batch meets what it was made for where case tells names apart; on Windows it meets
    // other cases, and the runs must agree all the same.
    EXPECT_NE(one.out.find("Saving: BATCH/DUP.csv...Fail!"), std::string::npos) << one.out;
    EXPECT_NE(one.err.find("another trace of this run was saved under this name"),
              std::string::npos)
        << one.err;
    EXPECT_NE(one.err.find("Error: Please specify a filename\n"), std::string::npos) << one.err;
    EXPECT_NE(one.out.find("Loading: batch/A.LPT.csv...Fail!"), std::string::npos) << one.out;
    EXPECT_EQ(one.files.at("batch/DUP.csv"), CsvText::Format(Points(32000, 2)));
    EXPECT_EQ(one.files.at("batch/RUN19.csv"), CsvText::Format(Points(32000, 9)));
#endif

    for (const int jobs : {2, 8, 8}) {
        SCOPED_TRACE("--jobs " + std::to_string(jobs));
        const Outcome many = ConvertWith(jobs);
        EXPECT_EQ(many.exitCode, one.exitCode);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        EXPECT_EQ(many.together, one.together);
        EXPECT_EQ(many.files.size(), one.files.size());
        EXPECT_TRUE(many.files == one.files);
    }
}

TEST(ConvertJobsTest, FiguresGiveTheSameReportInTheSameOrderOnAnyNumberOfThreads) {
    TempDir dir;
    const std::vector<std::string> batch = MakeBatch(dir.Path());
    const auto run = [&](const std::string& jobs) {
        std::vector<std::string> args = {"--format", "json", "--jobs", jobs};
        args.insert(args.end(), batch.begin(), batch.end());
        return ProgramRun::Run(QUORREL_FIGURES_PROGRAM, dir.Path(), args);
    };
    const ProgramRun::Result one = run("1");
    EXPECT_EQ(one.exitCode, 1);
#ifndef _WIN32  // there the folder is listed under the spelling typed, "BATCH"
    EXPECT_NE(one.err.find("quorrel-figures: batch/bad-header.lpt: "), std::string::npos);
#endif
    for (const char* jobs : {"2", "8", "8"}) {
        SCOPED_TRACE(jobs);
        const ProgramRun::Result many = run(jobs);
        EXPECT_EQ(many.exitCode, one.exitCode);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
    }
}

TEST(ConvertJobsTest, JobsMustBeAWholeNumberOfThreads) {
    TempDir dir;
    for (const char* value : {"0", "-1", "x", "", "1.5", "257"}) {
        for (const char* program : {QUORREL_CONVERT_PROGRAM, QUORREL_FIGURES_PROGRAM}) {
            const ProgramRun::Result r =
                ProgramRun::Run(program, dir.Path(), {"--jobs", value, "a.lpt"});
            EXPECT_EQ(r.exitCode, 2) << value;
            EXPECT_NE(r.err.find(": --jobs '" + std::string(value) + "': "), std::string::npos)
                << r.err;
        }
    }
}

#ifndef _WIN32

TEST(ConvertJobsTest, AKillLeavesOnlyWholeCsvs) {
    TempDir dir;
    const fs::path traces = dir.Path() / "traces";
    const fs::path out = dir.Path() / "out";
    fs::create_directories(traces);
    fs::create_directories(out);
    constexpr int kTraces = 60;
    for (int i = 0; i < kTraces; ++i) {
        WriteTrace(traces / TraceName(i), Points(32000, i % 9));
    }
    std::vector<std::string> words = {QUORREL_CONVERT_PROGRAM, "--jobs",     "8",
                                      "--output-dir",          out.string(), traces.string()};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Killed once a few CSVs stand, while the run is on its way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           std::distance(fs::directory_iterator(out), fs::directory_iterator()) < 5) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    int whole = 0;
    for (const auto& [name, bytes] : Files(out)) {
        ASSERT_EQ(name.size(), std::string("T100.csv").size()) << name;
        const int i = std::stoi(name.substr(1, 3)) - 100;
        EXPECT_TRUE(bytes == CsvText::Format(Points(32000, i % 9))) << name << " is not whole";
        ++whole;
    }
    EXPECT_GE(whole, 5);
    EXPECT_TRUE(WIFSIGNALED(status) || whole == kTraces);
}

TEST(ConvertJobsTest, AnAddressSpaceThatOneThreadDoesWithIsEnoughForSeveral) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
    }
    TempDir dir;
    const fs::path traces = dir.Path() / "traces";
    fs::create_directories(traces);
    constexpr int kTraces = 40;  // 34 MB of CSV, far more than the limit leaves room for
    for (int i = 0; i < kTraces; ++i) {
        WriteTrace(traces / TraceName(i), Points(32000, i % 9));
    }
    const auto run = [&](int jobs, rlim_t space) {
        fs::remove_all(dir.Path() / "out");
        fs::create_directories(dir.Path() / "out");
        return ProgramRun::Spawn(QUORREL_CONVERT_PROGRAM,
                                 {"--jobs", std::to_string(jobs), "--output-dir", "out", "traces"},
                                 {.folder = dir.Path(), .addressSpace = space});
    };

    // The least address space in which one thread converts the batch, to within 256 KiB.
    rlim_t enough = rlim_t{1} << 30;
    rlim_t tooLittle = 0;
    ASSERT_EQ(run(1, enough).status, 0);
    while (enough - tooLittle > (rlim_t{256} << 10)) {
        const rlim_t middle = tooLittle + (enough - tooLittle) / 2;
        (run(1, middle).status == 0 ? enough : tooLittle) = middle;
    }
    const ProgramRun::Finished one = run(1, enough);
    ASSERT_EQ(one.status, 0) << one.err;

    // A little more room, and enough for a few threads and their files: the work ahead must
    // keep within it, or give way.
    for (const rlim_t more : {rlim_t{3} << 20, rlim_t{24} << 20}) {
        for (const int jobs : {2, 8}) {
            SCOPED_TRACE(std::to_string(jobs) + " threads, " + std::to_string(more >> 20) +
                         " MiB more");
            const ProgramRun::Finished many = run(jobs, enough + more);
            ASSERT_TRUE(WIFEXITED(many.status)) << "ended by signal " << WTERMSIG(many.status);
            EXPECT_EQ(WEXITSTATUS(many.status), 0) << many.err.substr(0, 300);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, "");
            EXPECT_EQ(Files(dir.Path() / "out").size(), static_cast<std::size_t>(kTraces));
        }
    }
}

#endif

}  // namespace

}  // namespace quorrel
