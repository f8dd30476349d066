#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorrel {

class CTraceData;

// What a Convert run asks of the front end that hosts it (the window, the command line, a test):
// the trace to work on, the naming mode, and the three questions to the user.
class RunQuestions {
public:
    // The front end's one trace object; every load and save of the run goes through it.
    virtual CTraceData& Trace() = 0;

    // True for automatic naming; read anew for every file.
    virtual bool NoPrompt() = 0;

    // Asks for the trace files to convert: the full paths in the order listed, or nullopt when
    // the user cancelled.
    virtual std::optional<std::vector<std::string>> AskOpenFiles() = 0;

    // Asks for an output file under `title`: the chosen path (its folder is where the file goes,
    // its name is what the log shows), or nullopt when the user cancelled.
    virtual std::optional<std::string> AskSaveFile(const std::string& title) = 0;

    // "Would you like to abort?": true for Yes.
    virtual bool AskAbort() = 0;

    // Why the trace at `path` cannot be loaded, where the front end already knows (a PATH that
    // cannot be examined): the run then logs its load as failed without trying it, with this
    // reason.
    virtual std::optional<std::string> KnownLoadFailure(const std::string& path) {
        (void)path;
        return std::nullopt;
    }

protected:
    ~RunQuestions() = default;
};

}  // namespace quorrel
