#include "FiguresCommandLine.h"

#include <optional>
#include <string>
#include <string_view>

#include "DecimalNumber.h"
#include "FrequencyNotation.h"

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
    auto fail = [&line](std::string message) {
        line.action = Action::UsageError;
        line.error = std::move(message);
        return line;
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (arg.empty()) return fail("an empty PATH");
            line.paths.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            line.action = Action::Help;
            return line;
        }
        if (arg == "--version") {
            line.action = Action::Version;
            return line;
        }
        if (arg == "--spurs") {
            line.listSpurs = true;
            continue;
        }
        if (arg == "--omit-spurs") {
            line.omitSpurs = true;
            continue;
        }

        // The options that take a value, as "--name VALUE" or "--name=VALUE".
        const std::string_view name = arg.substr(0, arg.find('='));
        if (name != "--carrier" && name != "--band" && name != "--spot" && name != "--format" &&
            name != "--spur-threshold" && name != "--mask" && name != "--normalize-to" &&
            name != "--jobs") {
            return fail("unknown option '" + std::string(arg) + "'");
        }
        std::string_view value;
        if (name.size() < arg.size()) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return fail(std::string(name) + " needs a value");
        }
        const std::string quoted = std::string(name) + " '" + std::string(value) + "': ";

        if (name == "--format") {
            if (value == "table") {
                line.format = FiguresFormat::Table;
            } else if (value == "csv") {
                line.format = FiguresFormat::Csv;
            } else if (value == "json") {
                line.format = FiguresFormat::Json;
            } else {
                return fail(quoted + "the format is table, csv or json");
            }
        } else if (name == "--jobs") {
            const std::optional<unsigned> jobs = JobCount::Parse(value);
            if (!jobs) {
                return fail(quoted + "a number of threads from 1 to " +
                            std::to_string(JobCount::kMax));
            }
            line.jobs = *jobs;
        } else if (name == "--spur-threshold") {
            const std::optional<double> db = DecimalNumber::Parse(value);
            if (!db) return fail(quoted + "not a number of dB (such as 10 or 6.5)");
            line.spurThresholdDb = *db;
        } else if (name == "--mask") {
            std::string error;
            line.mask = LimitMask::Load(std::string(value), error);
            if (!line.mask) return fail(quoted + error);
            line.maskPath = value;
        } else if (name == "--band") {
            const auto edges = FrequencyNotation::ParseEdges(value);
            if (!edges) return fail(quoted + "a band is F1:F2, two frequencies in Hz");
            const auto [from, to] = *edges;
            if (!(from < to)) return fail(quoted + "F1 must be below F2");
            line.request.bands.push_back({from, to});
        } else {
            const std::optional<double> hz = FrequencyNotation::Parse(value);
            if (!hz) return fail(quoted + "not a frequency in Hz (such as 1000, 1e6, 12k, 1.875M)");
            if (name == "--spot") {
                line.request.spotsHz.push_back(*hz);
            } else if (name == "--normalize-to") {
                if (*hz <= 0) return fail(quoted + "the frequency must be above 0 Hz");
                line.normalizeToHz = *hz;
            } else if (*hz <= 0) {
                return fail(quoted + "the carrier must be above 0 Hz");
            } else {
                line.request.carrierHz = *hz;
            }
        }
    }
    if (line.paths.empty()) return fail("no PATH given");
    if (line.normalizeToHz && !line.request.carrierHz)
        return fail("--normalize-to needs --carrier");
    return line;
}
