#include "ProgramRun.h"

#include <cstdlib>

#include "TraceBuilder.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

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
    const std::string out = (dir / "stdout.txt").string();
    const std::string err = (dir / "stderr.txt").string();
#ifdef _WIN32
    std::string command = "cd /d ";
#else
    std::string command = "cd ";
#endif
    command.append(Quote(dir.string())).append(" && ");
    command.append(Quote(program));
    for (const std::string& arg : args) command.append(" ").append(Quote(arg));
    command.append(" >").append(Quote(out)).append(" 2>").append(Quote(err));
#ifdef _WIN32
    const int exitCode = std::system(("\"" + command + "\"").c_str());
#else
    const int status = std::system(command.c_str());
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    Result result{exitCode, ReadFile(out), ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return result;
}
