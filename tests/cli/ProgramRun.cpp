#include "ProgramRun.h"

#include <cstdlib>

#include "TraceBuilder.h"
#include "Utf8Path.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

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
    const int exitCode = std::system(("\"" + command + "\"").c_str());
#else
    const int status = std::system(command.c_str());
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    Result result{exitCode, Text(ReadFile(out)), Text(ReadFile(err))};
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return result;
}
