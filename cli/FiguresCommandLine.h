#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TraceFigures.h"

// The arguments of quorrel-figures:
// [--carrier HZ] [--band F1:F2]... [--spot HZ]... [--format table|csv|json] PATH...
class FiguresCommandLine {
public:
    enum class Action { Run, Help, Version, UsageError };
    enum class Format { Table, Csv, Json };

    static FiguresCommandLine Parse(int argc, const char* const* argv);

    // The usage text, ending in a line feed.
    static const char* Usage();

    // A frequency in Hz as written on the command line: a plain or exponent number ("1e6",
    // "12.5"), or one with the suffix k, M or G ("12k", "1.875M"). None for anything else, and
    // for a negative or non-finite value.
    static std::optional<double> ParseFrequency(std::string_view text);

    Action action = Action::Run;
    std::string error;  // for UsageError: what was wrong, one line without its line feed
    Format format = Format::Table;
    FigureRequest request;
    std::vector<std::string> paths;
};
