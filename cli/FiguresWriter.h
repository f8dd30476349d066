#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FiguresCommandLine.h"
#include "TraceFigures.h"

// Writes the report of a quorrel-figures run to standard output: a block per trace (table), a
// row per trace and band (csv), or one array of an object per trace (json). Numbers are written
// in the shortest form that reads back as the same double.
class FiguresWriter {
public:
    // `spotColumns`: the offsets that name the CSV's L_<offset>_hz columns.
    FiguresWriter(FiguresCommandLine::Format format, std::FILE* out,
                  std::vector<double> spotColumns);
    ~FiguresWriter();

    // One trace. `loaded` false: the file could not be read, and `report` holds only the
    // reason and what was asked for.
    void Add(const std::string& file, const TraceReport& report, bool loaded);

    // Writes what is still held; false when standard output refused any of the report.
    bool Finish();

    // `value` in the shortest form that reads back the same ("1000", "1e+07", "-40.0043...").
    static std::string Number(double value);

private:
    void AddTable(const std::string& file, const TraceReport& report, bool loaded);
    void AddCsv(const std::string& file, const TraceReport& report, bool loaded);
    void AddJson(const std::string& file, const TraceReport& report, bool loaded);

    struct JsonArray;  // the JSON document, built whole and written by Finish()

    FiguresCommandLine::Format format_;
    std::FILE* out_;
    std::vector<double> spotColumns_;
    bool first_ = true;
    std::unique_ptr<JsonArray> json_;
};
