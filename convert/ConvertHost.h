#pragma once

#include <optional>
#include <string>
#include <vector>

class CTraceData;

// What a Convert run needs from the front end that hosts it (the window, the command line, a
// test): the trace, the naming mode, the log display and the three questions to the user.
class ConvertHost {
public:
    virtual ~ConvertHost() = default;

    // The front end's one trace object; every load and save of the run goes through it.
    virtual CTraceData& Trace() = 0;

    // True for automatic naming; read anew for every file.
    virtual bool NoPrompt() = 0;

    // Shows the whole run log. Text is appended to it between calls, except when a cancelled
    // selection replaces it.
    virtual void ShowLog(const std::string& runLog) = 0;

    // Asks for the trace files to convert: the full paths in the order listed, or nullopt when
    // the user cancelled.
    virtual std::optional<std::vector<std::string>> AskOpenFiles() = 0;

    // Asks for an output file under `title`: the chosen path (its folder is where the file goes,
    // its name is what the log shows), or nullopt when the user cancelled.
    virtual std::optional<std::string> AskSaveFile(const std::string& title) = 0;

    // "Would you like to abort?": true for Yes.
    virtual bool AskAbort() = 0;

    // Why the trace at `path` cannot be loaded, where the front end already knows: the run then
    // logs its load as failed without trying it, and reports this reason.
    virtual std::optional<std::string> KnownLoadFailure(const std::string& path) {
        (void)path;
        return std::nullopt;
    }

    // The trace at `path` has loaded: called right after the log that ends in its "...Done" was
    // shown. `path` is as given, while the log shows its control characters escaped.
    virtual void ReportLoaded(const std::string& path) { (void)path; }

    // Why the step just logged as "...Fail!" failed: `path` is the trace (a failed load) or the
    // output (a failed save: as the log shows it when named automatically, the chosen path when
    // asked for; the trace when memory ran out before the output was named); `reason` is worded
    // for a user. `path` is as given, while the log shows its control characters escaped. Called
    // right after the log that ends in that "...Fail!" was shown. The log's text never carries
    // the reason.
    virtual void ReportFailure(const std::string& path, const std::string& reason) {
        (void)path;
        (void)reason;
    }
};
