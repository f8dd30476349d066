#pragma once

#include <string>
#include <vector>

#include "core/TracePoint.h"

namespace quorrel {

// The trace held in memory: the points of the last block that a load accepted.
class CTraceData {
public:
    CTraceData() = default;
    ~CTraceData() = default;

    // Reads a binary trace file. `path` is upper-cased in place (ASCII letters only) and must
    // contain ".LPT"; the file that is opened is the one the caller named, found without regard
    // to case where the name as given does not exist; it must be a regular file. Returns true when
    // at least one valid block was read and every valid block's arrays are whole in the file;
    // `points` then holds the last valid block. A failed load leaves `points` as it was, except
    // that a memory failure leaves the last valid block met before it.
    bool LoadTrace(char* path);

    // Writes `points` as CSV ("X (Hz),Y (dB/Hz)" and one "%f, %f" line per point, CR LF line
    // ends). The target is replaced only once the whole file is written; false on any failure.
    bool SaveCsv(const char* path) const;
    // The same with `csv`, the text CsvText::Format made of `points` beforehand.
    bool SaveCsv(const char* path, const std::string& csv) const;

    // Why the last LoadTrace or SaveCsv failed, worded for a user ("No such file or directory",
    // "the file header is not a trace's: ..."); empty after a success.
    const std::string& LastError() const { return lastError_; }

    std::vector<TracePoint> points;

private:
    bool Save(const char* path, const std::string* csv) const;

    mutable std::string lastError_;
};

}  // namespace quorrel
