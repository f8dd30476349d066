/*
 * Walks argv once, left to right, sorting each argument into a path or an option looked up by name
 * in the caller's table. An option's value comes after "=" or from the next argument. The first
 * problem stops the walk and returns a UsageError with no paths. --help and --version also stop it
 * at once, so they win over anything after them but not over an error before them.
 */
#include "cli/OptionTable.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "convert/JobCount.h"

namespace quorrel {

namespace OptionTable {

Option JobsOption(unsigned& jobs, std::string_view missing) {
    return {.name = "--jobs",
            .take =
                [&jobs](std::string_view value, std::string& error) {
                    const std::optional<unsigned> parsed = JobCount::Parse(value);
                    if (!parsed) {
                        error = "a number of threads from 1 to " + std::to_string(JobCount::kMax);
                        return false;
                    }
                    jobs = *parsed;
                    return true;
                },
            .missing = missing};
}

Parsed Parse(int argc, const char* const* argv, const std::vector<Option>& options,
             std::string_view emptyPath) {
    Parsed parsed;
    const auto fail = [&parsed](std::string message) {
        parsed.action = Action::UsageError;
        parsed.error = std::move(message);
        parsed.paths.clear();
        return parsed;
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is shorter than two characters and so is taken as a path. Only an empty
        // argument is refused here.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (arg.empty()) return fail(std::string(emptyPath));
            parsed.paths.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.action = Action::Help;
            return parsed;
        }
        if (arg == "--version") {
            parsed.action = Action::Version;
            return parsed;
        }

        // "--jobs=4" splits into the name --jobs and the value 4. A flag given a value, such as
        // "--spurs=1", reads as an unknown option.
        const std::string_view name = arg.substr(0, arg.find('='));
        const auto option = std::find_if(options.begin(), options.end(),
                                         [name](const Option& o) { return o.name == name; });
        const bool inline_value = name.size() < arg.size();
        if (option == options.end() || (!option->takesValue && inline_value)) {
            return fail("unknown option '" + std::string(arg) + "'");
        }
        std::string_view value;
        const std::string missing = option->missing.empty() ? std::string(name) + " needs a value"
                                                            : std::string(option->missing);
        if (!option->takesValue) {
            // a flag: nothing to read
        } else if (inline_value) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return fail(missing);
        }
        if (option->takesValue && option->needsText && value.empty()) return fail(missing);
        std::string error;
        if (!option->take(value, error)) {
            // The message names the option and the value as given, followed by the callback's
            // reason.
            return fail(std::string(name) + " '" + std::string(value) + "': " + error);
        }
    }
    // Options alone, even valid ones, are a usage error when no path is given.
    if (parsed.paths.empty()) return fail("no PATH given");
    return parsed;
}

}  // namespace OptionTable

}  // namespace quorrel
