#include "convert/PreparedTraces.h"

#include <new>
#include <string_view>
#include <utility>

#include "core/CTraceData.h"
#include "core/CsvText.h"
#include "core/FileLookup.h"
#include "core/NotEnoughMemory.h"
#include "core/WarningHook.h"

namespace quorrel {

namespace {
// Memory a worker leaves free beyond twice what its file takes, for the run's own work.
constexpr std::size_t kHeadroom = std::size_t{1} << 20;
// The most one file's work takes: a block's arrays and points (32,000 points at most) and its
// CSV text (up to 100 bytes a line), a worker's stack, and room to spare.
constexpr std::size_t kFileRoom = std::size_t{6} << 20;
}  // namespace

PreparedTraces::PreparedTraces(const std::vector<std::string>& paths, unsigned workers)
    // One more than the workers, so that each has a file to go on with while the run saves.
    : mostSpare_(std::size_t{workers} + 2),
      work_(
          paths.size(), workers, std::size_t{workers} + 1,
          [this, &paths](std::size_t index) { return Prepare(paths[index]); },
          // Memory running short ends the work ahead: the run does the rest itself.
          [](const Trace& trace) { return trace.outOfMemory; }, kFileRoom) {}

void PreparedTraces::Recycle(std::string&& csv) {
    try {
        if (work_.Stopped()) return;
        std::lock_guard lock(spareMutex_);
        if (spare_.size() < mostSpare_) spare_.push_back(std::move(csv));
    } catch (const std::bad_alloc&) {  // not kept: it goes
    }
}

std::optional<PreparedTraces::Trace> PreparedTraces::Take(std::size_t index) {
    std::optional<Trace> trace;
    while (next_ <= index) {
        trace = work_.Take();
        ++next_;
    }
    if (next_ != index + 1) return std::nullopt;  // asked again for a file already taken
    return trace;
}

bool PreparedTraces::StillCurrent(const Trace& trace, const std::string& path) {
    if (!trace.ready || path != trace.path) return false;
    const std::optional<FileStamp> now = FileStamp::Of(path);
    return now && *now == trace.stamp;
}

PreparedTraces::Trace PreparedTraces::Prepare(const std::string& chosen) {
    Trace trace;
    try {
        if (chosen.empty()) return trace;
        // The reader's messages are the run's to show at their place: a file that raises one
        // is left for the run.
        bool warned = false;
        const WarningHook::Scoped quiet(
            [&warned](std::string_view, std::string_view) { warned = true; });
        trace.path = FileLookup::Resolve(chosen).value_or(chosen);
        const std::optional<FileStamp> before = FileStamp::Of(trace.path);
        if (!before) return trace;
        CTraceData data;
        trace.current = chosen;  // the reader upper-cases it in place
        if (!data.LoadTrace(trace.current.data())) {
            trace.outOfMemory = data.LastError() == kNotEnoughMemory;
            return trace;
        }
        if (warned || FileStamp::Of(trace.path) != before) return trace;
        {
            std::lock_guard lock(spareMutex_);
            if (!spare_.empty()) {
                trace.csv = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        CsvText::Format(data.points, trace.csv);
        trace.points = std::move(data.points);
        trace.stamp = *before;
        trace.ready = true;
        // The run must still find room for a file's work of its own: the work ahead gives way
        // where it would leave less.
        if (!RoomFor(2 * (trace.csv.capacity() + trace.points.capacity() * sizeof(TracePoint)) +
                     kHeadroom)) {
            trace = Trace{};
            trace.outOfMemory = true;
        }
    } catch (const std::bad_alloc&) {
        trace = Trace{};
        trace.outOfMemory = true;
    }
    if (trace.outOfMemory) {
        std::lock_guard lock(spareMutex_);
        spare_ = std::vector<std::string>();
    }
    return trace;
}

}  // namespace quorrel
