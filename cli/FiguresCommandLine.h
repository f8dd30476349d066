#pragma once

#include <string>
#include <vector>

#include "FiguresFormat.h"
#include "TraceFigures.h"

// The arguments of quorrel-figures:
// [--carrier HZ] [--band F1:F2]... [--spot HZ]... [--format table|csv|json] PATH...
class FiguresCommandLine {
public:
    enum class Action { Run, Help, Version, UsageError };

    static FiguresCommandLine Parse(int argc, const char* const* argv);

    // The usage text, ending in a line feed.
    static const char* Usage();

    Action action = Action::Run;
    std::string error;  // for UsageError: what was wrong, one line without its line feed
    FiguresFormat format = FiguresFormat::Table;
    FigureRequest request;
    std::vector<std::string> paths;
};
