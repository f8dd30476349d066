#include "CommandLine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "Utf8Path.h"

const char* CommandLine::Usage() {
    return "Usage: quorrel-convert [--output-dir DIR] [--jobs N] PATH...\n"
           "Converts binary trace files (.lpt) into CSV files, one after another, and prints\n"
           "the run log.\n"
           "\n"
           "A PATH is a trace file, or a folder that stands for the files directly inside it\n"
           "whose names end in .lpt (in any case), in name order. Each CSV is named after its\n"
           "trace in upper case with .csv in place of the last extension (run1.lpt gives\n"
           "RUN1.csv) and goes beside the trace, or into DIR.\n"
           "\n"
           "  --output-dir DIR  write every CSV into DIR, an existing folder\n"
           "  --jobs N          load and format traces ahead on N threads (default: the\n"
           "                    number of cores); the log and the CSVs are the same for any N\n"
           "  --help            print this text and exit\n"
           "  --version         print the version and exit\n"
           "\n"
           "Exit status: 0 when no file failed, 1 when any did, 2 for a usage error.\n";
}

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine line;
    auto fail = [&line](std::string message) {
        line.action = Action::UsageError;
        line.error = std::move(message);
        return line;
    };
    bool outputDirGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.empty()) return fail("an empty PATH names no file");
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.paths.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            line.action = Action::Help;
            return line;
        } else if (arg == "--version") {
            line.action = Action::Version;
            return line;
        } else if (arg == "--output-dir" || arg.starts_with("--output-dir=")) {
            if (arg == "--output-dir") {
                if (i + 1 >= argc) return fail("--output-dir needs a folder");
                line.outputDir = argv[++i];
            } else {
                line.outputDir = std::string(arg.substr(std::string_view("--output-dir=").size()));
            }
            if (line.outputDir.empty()) return fail("--output-dir needs a folder");
            outputDirGiven = true;
        } else if (arg == "--jobs" || arg.starts_with("--jobs=")) {
            std::string_view value;
            if (arg == "--jobs") {
                if (i + 1 >= argc) return fail("--jobs needs a number");
                value = argv[++i];
            } else {
                value = arg.substr(std::string_view("--jobs=").size());
            }
            const std::optional<unsigned> jobs = JobCount::Parse(value);
            if (!jobs) {
                return fail("--jobs '" + std::string(value) + "': a number of threads from 1 to " +
                            std::to_string(JobCount::kMax));
            }
            line.jobs = *jobs;
        } else {
            return fail("unknown option '" + std::string(arg) + "'");
        }
    }
    if (line.paths.empty()) return fail("no PATH given");
    if (outputDirGiven) {
        std::error_code ec;
        if (!std::filesystem::is_directory(Utf8Path::ToPath(line.outputDir), ec)) {
            return fail("--output-dir: no such folder: " + line.outputDir);
        }
    }
    return line;
}
