#pragma once

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/FiguresFormat.h"
#include "analysis/TraceAnalysis.h"
#include "analysis/TraceFigures.h"

namespace quorrel {

// What a report gives beyond the figures, the same for every trace.
struct FiguresExtras {
    bool spurs = false;                    // each trace's spurs (--spurs)
    std::optional<std::string> maskFile;   // each trace's verdict against this mask (--mask)
    std::optional<double> normalizedToHz;  // the carrier the levels are normalised to
};

// Writes a report of the figures of traces to a stream as it goes, each trace when it is added:
// a block per trace (table), a row per trace and band (csv), or one array of an object per trace
// (json), which stays one whole document however the run ends, once Finish() or the destructor
// has closed it. Numbers are written in the shortest form that reads back as the same double.
class FiguresWriter {
public:
    // `spotColumns`: the offsets that name the CSV's L_<offset>_hz columns.
    FiguresWriter(FiguresFormat format, std::FILE* out, std::vector<double> spotColumns,
                  FiguresExtras extras = {});
    // The same report to a C++ stream (a file, or a string kept in memory).
    FiguresWriter(FiguresFormat format, std::ostream& out, std::vector<double> spotColumns,
                  FiguresExtras extras = {});
    // Finishes the report when Finish() was not called.
    ~FiguresWriter();

    // One trace. `loaded` false: the file could not be read, and `report` holds only the
    // reason and what was asked for.
    void Add(const std::string& file, const TraceReport& report, bool loaded);
    // One trace with its spurs and its verdict, those the extras ask for (none for a trace that
    // gives no figures).
    void Add(const std::string& file, const TraceAnalysis& analysis, bool loaded);

    // Ends the report (the JSON array's close) and flushes it; false when the stream refused any
    // of the report.
    bool Finish();

    // `value` in the shortest form that reads back the same ("1000", "1e+07", "-40.0043...").
    static std::string Number(double value);

private:
    FiguresWriter(FiguresFormat format, std::FILE* file, std::ostream* stream,
                  std::vector<double> spotColumns, FiguresExtras extras);

    void AddTable(const std::string& file, const TraceAnalysis& analysis, bool loaded);
    void AddCsv(const std::string& file, const TraceAnalysis& analysis, bool loaded);
    void AddJson(const std::string& file, const TraceAnalysis& analysis, bool loaded);

    // Writes `text` unless the stream has failed before.
    void Write(const std::string& text);

    FiguresFormat format_;
    std::FILE* out_;  // one of these two
    std::ostream* stream_;
    std::vector<double> spotColumns_;
    FiguresExtras extras_;
    bool first_ = true;
    std::size_t jsonItems_ = 0;  // the objects of the JSON array written so far
    bool written_ = true;        // every write so far was taken
    bool finished_ = false;
};

}  // namespace quorrel
