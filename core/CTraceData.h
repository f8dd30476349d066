#pragma once

#include <string>
#include <vector>

#include "TracePoint.h"

// The trace held in memory: the points of the last block that a load accepted.
class CTraceData {
public:
    CTraceData() = default;
    virtual ~CTraceData() = default;

    // Reads a binary trace file. `path` is upper-cased in place (ASCII letters only) and must
    // contain ".LPT"; the file that is opened is the one the caller named, found without regard
    // to case where the name as given does not exist. Returns true when at least one valid block
    // was read. `points` changes only for a block that passed every check and whose arrays the
    // file holds whole.
    bool LoadTrace(char* path);

    // Writes `points` as CSV ("X (Hz),Y (dB/Hz)" and one "%f, %f" line per point, CR LF line
    // ends). The target is replaced only once the whole file is written; false on any failure.
    bool SaveCsv(const char* path) const;

    // Why the last LoadTrace or SaveCsv failed, worded for a user ("No such file or directory",
    // "the file header is not a trace's: ..."); empty after a success.
    const std::string& LastError() const { return lastError_; }

    std::vector<TracePoint> points;

private:
    mutable std::string lastError_;
};
