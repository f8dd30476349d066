#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "convert/FileStamp.h"
#include "core/OrderedWork.h"
#include "core/TracePoint.h"

namespace quorrel {

// The traces of a Convert run loaded and made into CSV text ahead, on worker threads, while the
// run saves the ones before them; a few files at most are held ahead. A worker shows nothing and
// decides nothing: what it made is used only where it is what the run would get itself at that
// point, and every file it could not load cleanly (a failed load, one of the reader's messages,
// memory that ran out) is left for the run to load at its place, as a run without workers does.
class PreparedTraces {
public:
    struct Trace {
        bool ready = false;        // false: the run loads this file itself
        bool outOfMemory = false;  // memory ran short: the work ahead ends there
        std::string current;       // the path as the reader left it (upper-cased)
        std::string path;          // the file that was read, as FileLookup resolved it
        FileStamp stamp;           // that file's stamp before and after it was read
        std::vector<TracePoint> points;
        std::string csv;  // CsvText::Format(points)
    };

    // Starts up to `workers` threads over `paths`, the run's selection in its order, which must
    // outlast this.
    PreparedTraces(const std::vector<std::string>& paths, unsigned workers);

    // The work done ahead for the file at `index` of the selection, taken in increasing order;
    // the files passed over are let go. Nothing when no work goes on ahead or no worker had
    // started the file: the run then loads it itself, and no worker will.
    std::optional<Trace> Take(std::size_t index);

    // True when `trace` is what loading the file at `path` (as FileLookup resolves the selected
    // name now) would give at this moment: the same file, not changed since the worker read it.
    static bool StillCurrent(const Trace& trace, const std::string& path);

    // Gives back the memory of a text the run has saved, for a worker to use again: texts of
    // new memory each cost the system a fault for every page.
    void Recycle(std::string&& csv);

    // Ends the work ahead for the rest of the run, as a prompt does. Memory running short on a
    // worker ends it too, and lets go of everything made ahead.
    void Stop() { work_.Stop(); }

    // The threads working ahead; 0 once stopped.
    std::size_t Workers() const { return work_.Workers(); }

private:
    Trace Prepare(const std::string& chosen);

    std::mutex spareMutex_;
    std::vector<std::string> spare_;  // texts given back, kept for their memory
    const std::size_t mostSpare_;
    OrderedWork<Trace> work_;  // last: its workers use the members above
    std::size_t next_ = 0;     // the index the next Take of work_ gives
};

}  // namespace quorrel
