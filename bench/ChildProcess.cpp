/*
 * Runs programs with standard output sent to /dev/null and waits for each to finish. The measuring
 * Run puts PEAK_MEMORY_PROGRAM before the arguments, hands it a pipe's write end as descriptor 3,
 * and parses the number it writes there.
 */
#include "bench/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace quorrel {

namespace {

// Starts `args` with standard output on /dev/null (and `fd3`, when not -1, as its descriptor 3),
// waits for it; true when it exits 0.
bool Spawn(const std::vector<std::string>& args, int fd3) {
    std::vector<char*> argv;
    // The argv pointers point into `args`' strings, so `args` must outlive the spawn.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // dup2 leaves the copy at 3 without O_CLOEXEC, so only that end of the pipe survives the exec.
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool ChildProcess::Run(const std::vector<std::string>& args) {
    return Spawn(args, -1);
}

bool ChildProcess::Run(const std::vector<std::string>& args, long& peakKilobytes) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> measured = {PEAK_MEMORY_PROGRAM};
    measured.insert(measured.end(), args.begin(), args.end());
    const bool ran = Spawn(measured, fds[1]);
    // Without this close, an empty pipe would block read forever, because this process would still
    // hold a writer.
    close(fds[1]);
    char text[32] = {};
    const ssize_t length = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    // Nothing written, as when the spawn fails, leaves peakKilobytes untouched and returns false.
    if (length <= 0) return false;
    peakKilobytes = std::strtol(text, nullptr, 10);
    return ran;
}

double ChildProcess::ChildrenCpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace quorrel
