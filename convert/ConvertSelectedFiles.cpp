#include "ConvertSelectedFiles.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "CTraceData.h"
#include "ConvertHost.h"
#include "FileLookup.h"
#include "FolderListings.h"
#include "OutputNaming.h"
#include "PreparedTraces.h"
#include "RunLog.h"
#include "Utf8Path.h"
#include "WarningHook.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLoading[] = "Loading: ";
constexpr char kSaving[] = "Saving: ";
constexpr char kLoadDone[] = "...Done\r\n";
constexpr char kSaveDone[] = "...Done\r\n\r\n";
constexpr char kFail[] = "...Fail!\r\n\r\n";
constexpr char kSelectionCancelled[] = "0 file(s) processed. Operation Aborted!\r\n";
constexpr char kCompleted[] = "\r\n%d file(s) processed with %d error(s). Operation Completed.\r\n";
constexpr char kAborted[] = "\r\n%d file(s) processed with %d error(s). Operation Aborted!\r\n";

// A key under which every spelling of one output file compares equal: the real folder, found
// through links and aliases, and the file name. A link at the name itself is not followed, as
// the save replaces such a link.
std::string OutputKey(const std::string& path) {
    const fs::path where = Utf8Path::ToPath(path);
    const fs::path folder = where.has_parent_path() ? where.parent_path() : fs::path(".");
    std::error_code ec;
    fs::path real = fs::canonical(folder, ec);
    if (ec) real = fs::absolute(folder, ec).lexically_normal();
    std::string key = Utf8Path::FromPath(real / where.filename());
#ifdef _WIN32
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
#endif
    return key;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(Utf8Path::ToPath(a), Utf8Path::ToPath(b), ec);
}

constexpr char kOwnTrace[] = "the output would be the trace itself";
constexpr char kTakenInRun[] = "another trace of this run was saved under this name";
constexpr char kNoMemory[] = "not enough memory";

// Shows the log. A host that cannot show it for want of memory shows it whole at the next step.
void Show(ConvertHost& host, const RunLog& log) noexcept {
    try {
        host.ShowLog(log.Text());
    } catch (const std::bad_alloc&) {
    }
}

// Tells the host why a step failed; a report that cannot be made for want of memory is dropped.
void Report(ConvertHost& host, const std::string& path, const std::string& reason) noexcept {
    try {
        host.ReportFailure(path, reason);
    } catch (const std::bad_alloc&) {
    }
}

// Tells the host which trace loaded; a report that cannot be made for want of memory is dropped.
void ReportLoaded(ConvertHost& host, const std::string& path) noexcept {
    try {
        host.ReportLoaded(path);
    } catch (const std::bad_alloc&) {
    }
}

// True when saving to `target` would write over the trace file at `tracePath`: the target is the
// trace's own name, or another name of the trace's file. A symbolic link elsewhere that points
// to the trace is not: the save replaces the link.
bool IsTraceItself(const std::string& target, const std::string& tracePath) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(Utf8Path::ToPath(target), ec))) {
        return SameFile(target, tracePath);
    }
    return OutputKey(target) == OutputKey(tracePath);
}

// Writes the trace to `target`, refusing to write over the trace file it came from; `csv`, when
// given, is its text made ahead. On failure `reason` says why.
bool SaveUnlessSource(const CTraceData& trace, const std::string& target,
                      const std::string& tracePath, std::string& reason,
                      const std::string* csv = nullptr) {
    if (IsTraceItself(target, tracePath)) {
        reason = kOwnTrace;
        return false;
    }
    if (csv != nullptr ? trace.SaveCsv(target.c_str(), *csv) : trace.SaveCsv(target.c_str())) {
        return true;
    }
    reason = trace.LastError();
    return false;
}

// Loads the trace at `current` on the run's thread. While work goes on ahead, a load that memory
// fails is tried again once the work ahead has let go of what it holds; the reader's messages of
// the first try are held back until it stands, then shown in their order.
bool LoadHere(CTraceData& trace, std::string& current, PreparedTraces* ahead) {
    if (ahead == nullptr || ahead->Workers() == 0) return trace.LoadTrace(current.data());
    const std::string given = current;
    std::vector<std::pair<std::string, std::string>> messages;
    bool lost = false;  // a message that could not be held
    bool loaded;
    {
        const WarningHook::Scoped hold([&](std::string_view text, std::string_view caption) {
            try {
                messages.emplace_back(text, caption);
            } catch (const std::bad_alloc&) {
                lost = true;
            }
        });
        loaded = trace.LoadTrace(current.data());
    }
    if (!loaded && (lost || trace.LastError() == kNoMemory)) {
        ahead->Stop();
        current = given;
        return trace.LoadTrace(current.data());
    }
    for (const auto& [text, caption] : messages) WarningHook::Show(text, caption);
    return loaded;
}

}  // namespace

void ConvertSelectedFiles(ConvertHost& host) {
    ConvertSelectedFiles(host, ConvertOptions{});
}

ConvertSummary ConvertSelectedFiles(ConvertHost& host, const ConvertOptions& options) {
    ConvertSummary summary;
    const FolderListings::Scope listings;  // each folder read once in the run
    RunLog log;
    bool ready = log.Start();
    Show(host, log);

    std::optional<std::vector<std::string>> selection;
    std::string noMemory;
    if (ready) {
        try {
            noMemory = kNoMemory;
            selection = host.AskOpenFiles();
        } catch (const std::bad_alloc&) {
            ready = false;
        }
    }
    // Without memory for its closing texts and its selection the run could not tell its outcome:
    // it ends before it begins, with nothing logged.
    if (!ready) {
        summary.aborted = true;
        summary.outOfMemory = true;
        return summary;
    }
    if (!selection) {
        log.Replace(kSelectionCancelled);
        Show(host, log);
        summary.aborted = true;
        return summary;
    }

    // Automatically named outputs written so far, with the trace each came from: another trace
    // whose name maps onto one of them (run.lpt and run.lpt2, or RUN.lpt and run.lpt where case
    // tells names apart) must not replace a CSV of this run.
    std::map<std::string, std::string> written;

    // With automatic naming, traces are loaded and formatted ahead on worker threads; the run
    // still takes every step at its place, and loads itself whatever a worker could not.
    std::optional<PreparedTraces> ahead;
    if (options.jobs > 1 && selection->size() > 1) {
        try {
            if (host.NoPrompt()) ahead.emplace(*selection, options.jobs);
        } catch (const std::bad_alloc&) {
            ahead.reset();
        }
    }

    for (std::size_t index = 0; index < selection->size(); ++index) {
        const std::string& chosen = (*selection)[index];
        if (chosen.empty()) break;
        ++summary.filesProcessed;
        // How far this file's text in the log has come, for closing it when memory runs out.
        enum class Step { BeforeLoad, Loading, Loaded, Saving } step = Step::BeforeLoad;
        std::string outputPath;  // as a failure report names it
        try {
            log.Open(kLoading, chosen);
            step = Step::Loading;
            Show(host, log);

            // The reader upper-cases the path in place; `chosen` keeps the name as the user gave
            // it.
            std::string current = chosen;
            std::optional<PreparedTraces::Trace> prepared;
            if (ahead) prepared = ahead->Take(index);
            const std::optional<std::string> known = host.KnownLoadFailure(chosen);
            bool loaded;
            if (!known && prepared &&
                PreparedTraces::StillCurrent(*prepared,
                                             FileLookup::Resolve(chosen).value_or(chosen))) {
                // What the load would give now: the worker's points and path.
                host.Trace().points = std::move(prepared->points);
                current = std::move(prepared->current);
                loaded = true;
            } else {
                prepared.reset();
                loaded = !known && LoadHere(host.Trace(), current, ahead ? &*ahead : nullptr);
            }
            if (!loaded) {
                log.Close(kFail);
                Show(host, log);
                Report(host, chosen, known ? *known : host.Trace().LastError());
                ++summary.errorCount;
                continue;
            }
            log.Close(kLoadDone);
            step = Step::Loaded;
            Show(host, log);
            ReportLoaded(host, chosen);

            const std::string tracePath = FileLookup::Resolve(chosen).value_or(chosen);
            bool saved;
            std::string reason;
            const auto save = [&](const std::string& target) {
                const std::string* csv = prepared ? &prepared->csv : nullptr;
                bool done = SaveUnlessSource(host.Trace(), target, tracePath, reason, csv);
                // The memory that the work ahead holds is the run's first: it is let go, and the
                // save tried again.
                if (!done && reason == kNoMemory && ahead && ahead->Workers() > 0) {
                    ahead->Stop();
                    done = SaveUnlessSource(host.Trace(), target, tracePath, reason, csv);
                }
                return done;
            };
            if (host.NoPrompt()) {
                const std::string automatic = OutputNaming::Automatic(current);
                std::string shown;
                std::string target;
                if (options.outputFolder.empty()) {
                    shown = automatic;
                    target = OutputNaming::BesideTrace(tracePath, automatic);
                } else {
                    shown =
                        OutputNaming::Join(options.outputFolder, OutputNaming::FileName(automatic));
                    target = shown;
                }
                outputPath = shown;
                log.Open(kSaving, shown);
                step = Step::Saving;
                const std::string key = OutputKey(target);
                const auto earlier = written.find(key);
                if (earlier != written.end() && !SameFile(earlier->second, tracePath)) {
                    saved = false;
                    reason = kTakenInRun;
                } else {
                    // Recorded before the save, so that no CSV is written that the run could not
                    // remember for want of memory.
                    const auto [entry, added] = written.try_emplace(key, tracePath);
                    saved = save(target);
                    if (!saved && added) written.erase(entry);
                }
            } else {
                // A prompted run takes one file at a time.
                if (ahead) ahead->Stop();
                const std::string title = "Save conversion for '" + current + "' as ...";
                const std::optional<std::string> target = host.AskSaveFile(title);
                if (!target) {
                    if (host.AskAbort()) {
                        summary.aborted = true;
                        break;
                    }
                    continue;
                }
                outputPath = *target;
                log.Open(kSaving, OutputNaming::FileName(*target));
                step = Step::Saving;
                saved = save(*target);
            }
            log.Close(saved ? kSaveDone : kFail);
            if (!saved) ++summary.errorCount;
            Show(host, log);
            if (!saved) Report(host, outputPath, reason);
            if (prepared && ahead) ahead->Recycle(std::move(prepared->csv));
        } catch (const std::bad_alloc&) {
            // The file at hand fails: its open text is closed as a failure, or a failed step is
            // logged where none was open yet.
            if (step == Step::BeforeLoad) {
                log.Close(kLoading, kFail);
            } else if (step == Step::Loaded) {
                log.Close(kSaving, kFail);
            } else {
                log.Close(kFail);
            }
            ++summary.errorCount;
            Show(host, log);
            Report(host, outputPath.empty() ? chosen : outputPath, noMemory);
        }
    }

    char line[RunLog::kSummaryRoom];
    std::snprintf(line, sizeof line, summary.aborted ? kAborted : kCompleted,
                  summary.filesProcessed, summary.errorCount);
    log.End(line);
    Show(host, log);
    return summary;
}
