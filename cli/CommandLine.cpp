/*
 * Describes and parses the quorrel-convert arguments. Parse gives OptionTable::Parse a table of
 * two options whose take callbacks write straight into the CommandLine it returns. Once the
 * arguments are known to ask for a run, it checks the output folder.
 */
#include "cli/CommandLine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Utf8Path.h"

namespace quorrel {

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
    // Both options write into line by reference, so the table is only usable inside this call.
    // needsText makes "--output-dir=" fail with the missing message instead of leaving the CSVs
    // beside the traces.
    const std::vector<OptionTable::Option> options = {
        {.name = "--output-dir",
         .take =
             [&line](std::string_view value, std::string&) {
                 line.outputDir = value;
                 return true;
             },
         .missing = "--output-dir needs a folder",
         .needsText = true},
        OptionTable::JobsOption(line.jobs, "--jobs needs a number"),
    };
    OptionTable::Parsed parsed =
        OptionTable::Parse(argc, argv, options, "an empty PATH names no file");
    line.action = parsed.action;
    line.error = std::move(parsed.error);
    line.paths = std::move(parsed.paths);
    // Help, version and usage errors skip the folder check. For example, "--output-dir nowhere
    // --help" still prints help.
    if (line.action != Action::Run) return line;
    if (!line.outputDir.empty()) {
        // The error_code form never throws. A path that cannot be examined counts as no folder, as
        // does one that names a file, which gives "--output-dir: no such folder: run1.lpt".
        std::error_code ec;
        if (!std::filesystem::is_directory(Utf8Path::ToPath(line.outputDir), ec)) {
            line.action = Action::UsageError;
            line.error = "--output-dir: no such folder: " + line.outputDir;
        }
    }
    return line;
}

}  // namespace quorrel
