#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/FiguresFormat.h"
#include "analysis/LimitMask.h"
#include "analysis/SpurFinder.h"
#include "analysis/TraceFigures.h"
#include "cli/OptionTable.h"
#include "convert/JobCount.h"

namespace quorrel {

// The arguments of quorrel-figures:
// [--carrier HZ] [--band F1:F2]... [--spot HZ]... [--spurs] [--spur-threshold DB] [--omit-spurs]
// [--mask FILE] [--normalize-to HZ] [--format table|csv|json] [--jobs N] PATH...
class FiguresCommandLine {
public:
    using Action = OptionTable::Action;

    static FiguresCommandLine Parse(int argc, const char* const* argv);

    // The usage text, ending in a line feed.
    static const char* Usage();

    Action action = Action::Run;
    std::string error;  // for UsageError: what was wrong, one line without its line feed
    FiguresFormat format = FiguresFormat::Table;
    FigureRequest request;
    bool listSpurs = false;  // --spurs
    bool omitSpurs = false;  // --omit-spurs: figures from the trace with its spurs mended
    double spurThresholdDb = SpurFinder::kDefaultThresholdDb;
    std::optional<LimitMask> mask;        // read from --mask FILE while parsing
    std::string maskPath;                 // FILE as given; empty without --mask
    std::optional<double> normalizeToHz;  // --normalize-to HZ; only ever with a carrier
    unsigned jobs = JobCount::Default();  // threads that read and figure traces ahead
    std::vector<std::string> paths;
};

}  // namespace quorrel
