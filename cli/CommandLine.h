#pragma once

#include <string>
#include <vector>

#include "cli/OptionTable.h"
#include "convert/JobCount.h"

namespace quorrel {

// The arguments of quorrel-convert: [--output-dir DIR] [--jobs N] PATH...
class CommandLine {
public:
    using Action = OptionTable::Action;

    static CommandLine Parse(int argc, const char* const* argv);

    // The usage text, ending in a line feed.
    static const char* Usage();

    Action action = Action::Run;
    std::string error;      // for UsageError: what was wrong, one line without its line feed
    std::string outputDir;  // empty: beside the traces
    unsigned jobs = JobCount::Default();
    std::vector<std::string> paths;
};

}  // namespace quorrel
