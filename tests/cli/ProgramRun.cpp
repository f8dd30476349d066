#include "tests/cli/ProgramRun.h"

#include <cstdlib>

#include "core/Utf8Path.h"
#include "tests/support/TraceBuilder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/TempDir.h"
#endif

namespace quorrel {

namespace fs = std::filesystem;

namespace {

// The text a program wrote to standard output or error: on Windows the C runtime writes each "\n"
// there as "\r\n", which is the same text.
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

}  // namespace

std::string ProgramRun::Quote(const std::string& arg) {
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

ProgramRun::Result ProgramRun::Run(const std::string& program, const fs::path& dir,
                                   const std::vector<std::string>& args) {
    const std::string out = Utf8Path::FromPath(dir / "stdout.txt");
    const std::string err = Utf8Path::FromPath(dir / "stderr.txt");
#ifdef _WIN32
    std::string command = "cd /d ";
#else
    std::string command = "cd ";
#endif
    command.append(Quote(Utf8Path::FromPath(dir))).append(" && ");
    command.append(Quote(program));
    for (const std::string& arg : args) command.append(" ").append(Quote(arg));
    command.append(" >").append(Quote(out)).append(" 2>").append(Quote(err));
#ifdef _WIN32
    // Wine's command interpreter now and then returns without having started the command at all
    // (no output file exists then): such a run is tried again, a run that happened never is.
    int exitCode = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        exitCode = std::system(("\"" + command + "\"").c_str());
        if (fs::exists(dir / "stdout.txt")) break;
    }
#else
    const int status = std::system(command.c_str());
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    Result result{exitCode, Text(ReadFile(out)), Text(ReadFile(err))};
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return result;
}

#ifndef _WIN32
ProgramRun::Finished ProgramRun::Spawn(const std::string& program,
                                       const std::vector<std::string>& args, const Start& start) {
    TempDir streams;
    const std::string outPath = streams / "out";
    const std::string errPath = streams / "err";
    const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = start.oneStream ? outFd : open(errPath.c_str(), O_WRONLY | O_CREAT, 0644);
    int pipeFds[2] = {-1, -1};
    if (start.readerGone) {
        if (pipe(pipeFds) != 0) return {-1, "", ""};
        // The reader is gone before the program starts: every write it makes fails, whatever the
        // two processes' timing.
        close(pipeFds[0]);
    }
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
        if (chdir(start.folder.c_str()) != 0) _exit(120);
        dup2(start.readerGone ? pipeFds[1] : outFd, 1);
        dup2(errFd, 2);
        if (start.readerGone) close(pipeFds[1]);
        if (start.addressSpace != RLIM_INFINITY) {
            const rlimit noCore = {0, 0};
            const rlimit space = {start.addressSpace, start.addressSpace};
            if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_AS, &space) != 0) {
                _exit(121);
            }
        }
        if (start.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(122);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (start.readerGone) close(pipeFds[1]);
    close(outFd);
    if (!start.oneStream) close(errFd);
    int status = -1;
    if (child > 0) waitpid(child, &status, 0);
    return {status, ReadFile(outPath), start.oneStream ? "" : ReadFile(errPath)};
}
#endif

}  // namespace quorrel
