#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// The parse the command-line programs share, over a table of their options: "--name VALUE" or
// "--name=VALUE" for an option that takes a value, "--" before PATHs that begin with '-', and
// --help (or -h) and --version anywhere. Everything else is a PATH. The first problem ends the
// parse as a usage error.
namespace OptionTable {

enum class Action { Run, Help, Version, UsageError };

struct Option {
    std::string_view name;  // "--jobs"
    bool takesValue = true;
    // Takes the value (empty for an option without one); false with what is wrong with the
    // value, which the parse quotes after "NAME 'VALUE': ".
    std::function<bool(std::string_view value, std::string& error)> take;
    // The error when the value is missing; "NAME needs a value" when empty.
    std::string_view missing = {};
    // An empty value counts as a missing one.
    bool needsText = false;
};

struct Parsed {
    Action action = Action::Run;
    std::string error;  // for UsageError: what was wrong, one line without its line feed
    std::vector<std::string> paths;
};

// "--jobs N": the number of threads, from 1 to JobCount::kMax, into `jobs`; `missing` as Option
// takes it.
Option JobsOption(unsigned& jobs, std::string_view missing = {});

// Reads argv[1] on. A run needs at least one PATH; an empty PATH is the error `emptyPath`.
Parsed Parse(int argc, const char* const* argv, const std::vector<Option>& options,
             std::string_view emptyPath);

}  // namespace OptionTable

}  // namespace quorrel
