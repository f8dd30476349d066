#include "convert/ConvertSelectedFiles.h"

#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "convert/OutputNaming.h"
#include "convert/PreparedTraces.h"
#include "convert/RunLog.h"
#include "convert/RunObserver.h"
#include "convert/RunQuestions.h"
#include "core/CTraceData.h"
#include "core/FileLookup.h"
#include "core/FolderListings.h"
#include "core/NotEnoughMemory.h"
#include "core/Utf8Path.h"
#include "core/WarningHook.h"

namespace quorrel {

namespace {

namespace fs = std::filesystem;

constexpr char kOwnTrace[] = "the output would be the trace itself";
constexpr char kTakenInRun[] = "another trace of this run was saved under this name";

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
                      const std::string& tracePath, std::string& reason, const std::string* csv) {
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
    if (!loaded && (lost || trace.LastError() == kNotEnoughMemory)) {
        ahead->Stop();
        current = given;
        return trace.LoadTrace(current.data());
    }
    for (const auto& [text, caption] : messages) WarningHook::Show(text, caption);
    return loaded;
}

// One run, from the selection to the summary.
class Run {
public:
    Run(RunQuestions& questions, RunObserver& observer, const ConvertOptions& options)
        : questions_(questions), observer_(observer), options_(options) {}

    ConvertSummary Go();

private:
    enum class Next { File, Summary };
    // How far a file's text in the log has come, for closing it when memory runs out.
    enum class Stage { BeforeLoad, Loading, Loaded, Saving };
    // The file at hand.
    struct File {
        File(const std::string& given, std::size_t at) : chosen(given), index(at) {}

        const std::string& chosen;  // as the user gave it
        std::size_t index;          // in the selection
        // What a worker made of it ahead, when the run takes that in place of loading it.
        std::optional<PreparedTraces::Trace> prepared;
        std::string current;  // as the reader left it: upper-cased
        Stage stage = Stage::BeforeLoad;
        int line = 0;            // of the step at hand
        std::string outputPath;  // as a failure report names it
    };

    Next Convert(File& file);
    bool Load(File& file);
    Next Save(File& file);
    // Names the output automatically, logs it and saves under it; false with `reason` on failure.
    bool SaveAutomatic(File& file, const std::string& tracePath, std::string& reason);
    // Saves the file's trace to `target`, with the text made ahead where there is one.
    bool SaveTo(const File& file, const std::string& target, const std::string& tracePath,
                std::string& reason);
    // The file at hand fails for want of memory: its open text is closed as a failure, or a
    // failed step is logged where none was open yet.
    void FailForMemory(File& file) noexcept;

    // Opens the file's step of `kind`. A load's text is told at once; a save's is told with its
    // outcome, once the file is written.
    void Open(File& file, RunStep::Kind kind, std::string_view path, Stage stage);
    // Tells the observer what the log gained since it was last told.
    void TellAppended() noexcept;
    void TellStep(RunStep::Kind kind, std::string_view path, bool succeeded,
                  std::string_view reason, int line) noexcept;
    void End() noexcept;

    RunQuestions& questions_;
    RunObserver& observer_;
    const ConvertOptions& options_;
    RunLog log_;
    ConvertSummary summary_;
    // Automatically named outputs written so far, with the trace each came from: another trace
    // whose name maps onto one of them (run.lpt and run.lpt2, or RUN.lpt and run.lpt where case
    // tells names apart) must not replace a CSV of this run.
    std::map<std::string, std::string> written_;
    // With automatic naming, traces loaded and formatted ahead on worker threads; the run still
    // takes every step at its place, and loads itself whatever a worker could not.
    std::optional<PreparedTraces> ahead_;
};

ConvertSummary Run::Go() {
    // The reader's messages belong to this run while it goes on.
    const WarningHook::Scoped warnings([this](std::string_view text, std::string_view caption) {
        try {
            observer_.Warning(text, caption);
        } catch (const std::bad_alloc&) {
        }
    });
    const FolderListings::Scope listings;  // each folder read once in the run
    bool ready = log_.Start();
    try {
        observer_.RunStarted();
    } catch (const std::bad_alloc&) {
    }

    std::optional<std::vector<std::string>> selection;
    if (ready) {
        try {
            selection = questions_.AskOpenFiles();
        } catch (const std::bad_alloc&) {
            ready = false;
        }
    }
    // Without memory for its closing texts and its selection the run could not tell its outcome:
    // it ends before it begins, with nothing logged.
    if (!ready) {
        summary_.aborted = true;
        summary_.outOfMemory = true;
        End();
        return summary_;
    }
    if (!selection) {
        log_.Cancelled();
        TellAppended();
        summary_.aborted = true;
        End();
        return summary_;
    }

    // The workers read the selection: they end before it goes, however the run ends.
    struct EndAhead {
        std::optional<PreparedTraces>& ahead;
        ~EndAhead() { ahead.reset(); }
    } endAhead{ahead_};
    if (options_.jobs > 1 && selection->size() > 1) {
        try {
            if (questions_.NoPrompt()) ahead_.emplace(*selection, options_.jobs);
        } catch (const std::bad_alloc&) {
            ahead_.reset();
        }
    }
    for (std::size_t index = 0; index < selection->size(); ++index) {
        const std::string& chosen = (*selection)[index];
        if (chosen.empty()) break;
        ++summary_.filesProcessed;
        File file{chosen, index};
        if (Convert(file) == Next::Summary) break;
    }
    log_.End(summary_.filesProcessed, summary_.errorCount, summary_.aborted);
    TellAppended();
    End();
    return summary_;
}

Run::Next Run::Convert(File& file) {
    try {
        if (!Load(file)) return Next::File;
        return Save(file);
    } catch (const std::bad_alloc&) {
        FailForMemory(file);
        return Next::File;
    }
}

bool Run::Load(File& file) {
    Open(file, RunStep::Kind::Load, file.chosen, Stage::Loading);
    TellAppended();
    // The reader upper-cases the path in place; `chosen` keeps the name as the user gave it.
    file.current = file.chosen;
    CTraceData& trace = questions_.Trace();
    if (ahead_) file.prepared = ahead_->Take(file.index);
    const std::optional<std::string> known = questions_.KnownLoadFailure(file.chosen);
    bool loaded;
    if (!known && file.prepared &&
        PreparedTraces::StillCurrent(*file.prepared,
                                     FileLookup::Resolve(file.chosen).value_or(file.chosen))) {
        // What the load would give now: the worker's points and path.
        trace.points = std::move(file.prepared->points);
        file.current = std::move(file.prepared->current);
        loaded = true;
    } else {
        file.prepared.reset();
        loaded = !known && LoadHere(trace, file.current, ahead_ ? &*ahead_ : nullptr);
    }
    log_.Close(RunStep::Kind::Load, loaded);
    if (loaded) {
        file.stage = Stage::Loaded;
    } else {
        ++summary_.errorCount;
    }
    TellAppended();
    TellStep(RunStep::Kind::Load, file.chosen, loaded,
             loaded  ? ""
             : known ? *known
                     : trace.LastError(),
             file.line);
    return loaded;
}

Run::Next Run::Save(File& file) {
    const std::string tracePath = FileLookup::Resolve(file.chosen).value_or(file.chosen);
    bool saved;
    std::string reason;
    if (questions_.NoPrompt()) {
        saved = SaveAutomatic(file, tracePath, reason);
    } else {
        // A prompted run takes one file at a time.
        if (ahead_) ahead_->Stop();
        const std::string title = "Save conversion for '" + file.current + "' as ...";
        const std::optional<std::string> target = questions_.AskSaveFile(title);
        if (!target) {
            if (!questions_.AskAbort()) return Next::File;
            summary_.aborted = true;
            return Next::Summary;
        }
        file.outputPath = *target;
        Open(file, RunStep::Kind::Save, OutputNaming::FileName(*target), Stage::Saving);
        saved = SaveTo(file, *target, tracePath, reason);
    }
    log_.Close(RunStep::Kind::Save, saved);
    if (!saved) ++summary_.errorCount;
    TellAppended();
    TellStep(RunStep::Kind::Save, file.outputPath, saved, reason, file.line);
    if (file.prepared && ahead_) ahead_->Recycle(std::move(file.prepared->csv));
    return Next::File;
}

bool Run::SaveTo(const File& file, const std::string& target, const std::string& tracePath,
                 std::string& reason) {
    const std::string* csv = file.prepared ? &file.prepared->csv : nullptr;
    if (SaveUnlessSource(questions_.Trace(), target, tracePath, reason, csv)) return true;
    // The memory that the work ahead holds is the run's first: it is let go, and the save tried
    // again.
    if (reason != kNotEnoughMemory || !ahead_ || ahead_->Workers() == 0) return false;
    ahead_->Stop();
    return SaveUnlessSource(questions_.Trace(), target, tracePath, reason, csv);
}

bool Run::SaveAutomatic(File& file, const std::string& tracePath, std::string& reason) {
    const std::string automatic = OutputNaming::Automatic(file.current);
    std::string target;
    if (options_.outputFolder.empty()) {
        file.outputPath = automatic;
        target = OutputNaming::BesideTrace(tracePath, automatic);
    } else {
        file.outputPath =
            OutputNaming::Join(options_.outputFolder, OutputNaming::FileName(automatic));
        target = file.outputPath;
    }
    Open(file, RunStep::Kind::Save, file.outputPath, Stage::Saving);
    const std::string key = OutputKey(target);
    const auto earlier = written_.find(key);
    if (earlier != written_.end() && !SameFile(earlier->second, tracePath)) {
        reason = kTakenInRun;
        return false;
    }
    // Recorded before the save, so that no CSV is written that the run could not remember for
    // want of memory.
    const auto [entry, added] = written_.try_emplace(key, tracePath);
    const bool saved = SaveTo(file, target, tracePath, reason);
    if (!saved && added) written_.erase(entry);
    return saved;
}

void Run::FailForMemory(File& file) noexcept {
    RunStep::Kind kind = RunStep::Kind::Load;
    switch (file.stage) {
        case Stage::BeforeLoad:
            file.line = log_.Line();
            log_.FailUnopened(kind);
            break;
        case Stage::Loading:
            log_.Close(kind, false);
            break;
        case Stage::Loaded:
            kind = RunStep::Kind::Save;
            file.line = log_.Line();
            log_.FailUnopened(kind);
            break;
        case Stage::Saving:
            kind = RunStep::Kind::Save;
            log_.Close(kind, false);
            break;
    }
    ++summary_.errorCount;
    TellAppended();
    const std::string& path = file.outputPath.empty() ? file.chosen : file.outputPath;
    TellStep(kind, path, false, kNotEnoughMemory, file.line);
}

void Run::Open(File& file, RunStep::Kind kind, std::string_view path, Stage stage) {
    const int line = log_.Line();
    log_.Open(kind, path);
    file.line = line;
    file.stage = stage;
}

void Run::TellAppended() noexcept {
    const std::string_view text = log_.Untold();
    if (text.empty()) return;
    try {
        observer_.Appended(text);
        log_.MarkTold();
    } catch (const std::bad_alloc&) {
        // Told again, with what follows, at the next text.
    }
}

void Run::TellStep(RunStep::Kind kind, std::string_view path, bool succeeded,
                   std::string_view reason, int line) noexcept {
    try {
        observer_.StepEnded(RunStep{kind, path, succeeded, reason, line});
    } catch (const std::bad_alloc&) {
    }
}

void Run::End() noexcept {
    try {
        observer_.RunEnded(summary_);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

ConvertSummary ConvertSelectedFiles(RunQuestions& questions, RunObserver& observer,
                                    const ConvertOptions& options) {
    return Run(questions, observer, options).Go();
}

}  // namespace quorrel
