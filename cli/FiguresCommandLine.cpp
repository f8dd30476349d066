/*
 * Turns the quorrel-figures arguments into a FiguresCommandLine through OptionTable. Each option's
 * take callback checks its value and writes it straight into the result, or fills in a reason and
 * returns false so that the walk ends in a usage error. Frequencies share one parser, flags share
 * one small factory, and the mask file is loaded as soon as its option is met. The one rule that
 * spans options, that --normalize-to needs --carrier, is checked after the table has run.
 */
#include "cli/FiguresCommandLine.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/DecimalNumber.h"
#include "analysis/FrequencyNotation.h"

namespace quorrel {

const char* FiguresCommandLine::Usage() {
    return "Usage: quorrel-figures [--carrier HZ] [--band F1:F2]... [--spot HZ]...\n"
           "                       [--spurs] [--spur-threshold DB] [--omit-spurs]\n"
           "                       [--mask FILE] [--normalize-to HZ]\n"
           "                       [--format table|csv|json] [--jobs N] PATH...\n"
           "Prints the figures of phase-noise traces (.lpt): the level at spot offsets, and over\n"
           "each band the integrated phase noise, the RMS phase jitter, the RMS time jitter and\n"
           "the residual FM. Between two points the level is a straight line against log f.\n"
           "\n"
           "A PATH is a trace file, or a folder that stands for the files directly inside it\n"
           "whose names end in .lpt (in any case), in name order.\n"
           "\n"
           "  --carrier HZ      the carrier frequency, for the time jitter\n"
           "  --band F1:F2      integrate from F1 to F2 Hz, clipped to the trace (repeats;\n"
           "                    default: the whole trace)\n"
           "  --spot HZ         give the level at HZ (repeats; default: each power of ten\n"
           "                    from 1 Hz to 100 MHz within the trace)\n"
           "  --spurs           list each trace's spurs: runs of points at least the\n"
           "                    threshold above the median level of the points within a\n"
           "                    fifth of a decade around them\n"
           "  --spur-threshold DB\n"
           "                    the height above that level a spur needs, dB (default 10)\n"
           "  --omit-spurs      take every figure from the trace with each spur replaced\n"
           "                    by the straight line (in log f) between its neighbours\n"
           "  --mask FILE       judge each trace against the limit mask in FILE: lines\n"
           "                    OFFSET,LIMIT (Hz, dBc/Hz), a straight line in log f between\n"
           "                    them; '#' starts a comment line\n"
           "  --normalize-to HZ shift every level by 20 log10(HZ / carrier) and take the\n"
           "                    jitter at HZ (needs --carrier)\n"
           "  --format FORMAT   table (the default), csv or json\n"
           "  --jobs N          read and figure traces on N threads (default: the number of\n"
           "                    cores); the report is the same for any N\n"
           "  --help            print this text and exit\n"
           "  --version         print the version and exit\n"
           "\n"
           "Frequencies are numbers such as 1000, 1e6 or 12.5, or take the suffix k, M or G\n"
           "(12k, 1.875M, 20M).\n"
           "\n"
           "Exit status: 0 when every trace gave its figures (and passed its mask), 1 when any\n"
           "could not be read or gave none, 2 for a usage error, 3 when every trace gave its\n"
           "figures and any failed its mask.\n";
}

FiguresCommandLine FiguresCommandLine::Parse(int argc, const char* const* argv) {
    FiguresCommandLine line;
    // A value that must be a frequency: false, with the error, otherwise.
    const auto frequency = [](std::string_view value, double& hz, std::string& error) {
        // Suffixed forms such as 12k are left to FrequencyNotation, and any value it rejects gets
        // one shared message for every frequency option.
        const std::optional<double> parsed = FrequencyNotation::Parse(value);
        if (!parsed) {
            error = "not a frequency in Hz (such as 1000, 1e6, 12k, 1.875M)";
            return false;
        }
        hz = *parsed;
        return true;
    };
    // flag(x) returns a take callback bound to x. Since takesValue is false, it ignores the value
    // and only sets x, so repeating --spurs changes nothing.
    const auto flag = [](bool& set) {
        return [&set](std::string_view, std::string&) {
            set = true;
            return true;
        };
    };
    const std::vector<OptionTable::Option> options = {
        {.name = "--spurs", .takesValue = false, .take = flag(line.listSpurs)},
        {.name = "--omit-spurs", .takesValue = false, .take = flag(line.omitSpurs)},
        {.name = "--carrier",
         .take =
             [&](std::string_view value, std::string& error) {
                 double hz = 0;
                 if (!frequency(value, hz, error)) return false;
                 // Zero and negative carriers are refused, and the message reads "--carrier '0':
                 // the carrier must be above 0 Hz".
                 if (hz <= 0) {
                     error = "the carrier must be above 0 Hz";
                     return false;
                 }
                 // The check after parsing tests carrierHz to tell whether --carrier was given.
                 line.request.carrierHz = hz;
                 return true;
             }},
        {.name = "--band",
         .take =
             [&line](std::string_view value, std::string& error) {
                 const auto edges = FrequencyNotation::ParseEdges(value);
                 if (!edges) {
                     error = "a band is F1:F2, two frequencies in Hz";
                     return false;
                 }
                 const auto [from, to] = *edges;
                 // Equal edges, as in 1k:1k, fail just as reversed ones do. Accepted bands are
                 // kept in the order given, repeats included.
                 if (!(from < to)) {
                     error = "F1 must be below F2";
                     return false;
                 }
                 line.request.bands.push_back({from, to});
                 return true;
             }},
        {.name = "--spot",
         .take =
             [&](std::string_view value, std::string& error) {
                 double hz = 0;
                 if (!frequency(value, hz, error)) return false;
                 // There is no bound on the value here: any value FrequencyNotation accepts
                 // becomes a spot, and spots keep their order and their repeats.
                 line.request.spotsHz.push_back(hz);
                 return true;
             }},
        {.name = "--format",
         .take =
             [&line](std::string_view value, std::string& error) {
                 // Matching is exact, so "CSV" or "Json" is refused. A later --format replaces an
                 // earlier one.
                 if (value == "table") {
                     line.format = FiguresFormat::Table;
                 } else if (value == "csv") {
                     line.format = FiguresFormat::Csv;
                 } else if (value == "json") {
                     line.format = FiguresFormat::Json;
                 } else {
                     error = "the format is table, csv or json";
                     return false;
                 }
                 return true;
             }},
        {.name = "--spur-threshold",
         .take =
             [&line](std::string_view value, std::string& error) {
                 // The threshold is read as a plain number, not a frequency, so it takes no k, M
                 // or G suffix.
                 const std::optional<double> db = DecimalNumber::Parse(value);
                 if (!db) {
                     error = "not a number of dB (such as 10 or 6.5)";
                     return false;
                 }
                 line.spurThresholdDb = *db;
                 return true;
             }},
        {.name = "--mask",
         .take =
             [&line](std::string_view value, std::string& error) {
                 // The mask file is read while the arguments are parsed, so a file that Load
                 // cannot read or accept becomes a usage error carrying Load's reason. maskPath is
                 // set only after a load succeeds, and a later --mask replaces both fields.
                 line.mask = LimitMask::Load(std::string(value), error);
                 if (!line.mask) return false;
                 line.maskPath = value;
                 return true;
             }},
        {.name = "--normalize-to",
         .take =
             [&](std::string_view value, std::string& error) {
                 double hz = 0;
                 if (!frequency(value, hz, error)) return false;
                 // This follows the same rule as --carrier, since the shift of 20 log10(HZ /
                 // carrier) needs a positive frequency.
                 if (hz <= 0) {
                     error = "the frequency must be above 0 Hz";
                     return false;
                 }
                 line.normalizeToHz = hz;
                 return true;
             }},
        OptionTable::JobsOption(line.jobs),
    };
    // Paths are collected in the order given, and an empty argument fails with "an empty PATH".
    OptionTable::Parsed parsed = OptionTable::Parse(argc, argv, options, "an empty PATH");
    line.action = parsed.action;
    line.error = std::move(parsed.error);
    line.paths = std::move(parsed.paths);
    // The check runs after every argument has been read, so --normalize-to may come before
    // --carrier. Help, version and earlier usage errors are left as they are.
    if (line.action == Action::Run && line.normalizeToHz && !line.request.carrierHz) {
        line.action = Action::UsageError;
        line.error = "--normalize-to needs --carrier";
    }
    return line;
}

}  // namespace quorrel
