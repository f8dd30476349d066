/*
 * Turns the viewer's argument list into a ViewerCommandLine: positional words become traces or a
 * single workspace, the viewer's options are checked and stored, and Qt's own options are skipped
 * for Qt to take. Parse walks the words once, recording each setting as it comes, then checks the
 * rules that tie options together, such as --normalize-to needing --carrier. Any problem ends the
 * walk with a UsageError and a message; --help ends it with Help at once.
 */
#include "viewer/ViewerCommandLine.h"

#include <QRegularExpression>

#include "viewer/FrequencyText.h"
#include "viewer/PlotExport.h"

namespace quorrel {

namespace {

// How many words Qt's own option `arg` takes up ("-style fusion": 2, "-style=fusion" or
// "-reverse": 1); 0 when it is none of Qt's options.
int QtOptionWords(const QString& arg) {
    // Qt options that take a value, either in the next word or after '='.
    static const QStringList withValue = {
        QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),    QStringLiteral("-style"),
        QStringLiteral("-stylesheet"),      QStringLiteral("-session"),
        QStringLiteral("-display"),         QStringLiteral("-geometry"),
        QStringLiteral("-title"),           QStringLiteral("-name"),
        QStringLiteral("-visual"),          QStringLiteral("-fontengine")};
    static const QStringList flags = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                      QStringLiteral("-nograb"),  QStringLiteral("-dograb"),
                                      QStringLiteral("-sync"),    QStringLiteral("-testability")};
    // Double-dash words are the viewer's own, never Qt's.
    if (arg.startsWith(QLatin1String("--"))) return 0;
    const QString name = arg.section(QLatin1Char('='), 0, 0);
    // With '=' the value is in the same word, so one word; otherwise the value is the next word,
    // so two.
    if (withValue.contains(name)) return name.size() < arg.size() ? 1 : 2;
    // The debugger option counts only in its '=' form.
    if (flags.contains(arg) || arg.startsWith(QLatin1String("-qmljsdebugger="))) return 1;
    return 0;
}

}  // namespace

const char* ViewerCommandLine::Usage() {
    return "Usage: quorrel-view [OPTIONS] [WORKSPACE.json] [TRACE...]\n"
           "       quorrel-view --export OUT.png|OUT.svg|OUT.pdf [--size WxH] [--page A4|Letter]\n"
           "                    [--title TEXT] [OPTIONS] [WORKSPACE.json] [TRACE...]\n"
           "Shows phase-noise traces (.lpt) on the standard plot, with their figures beside it.\n"
           "A workspace (File > Save Workspace) opens its traces, band, carrier and view; the\n"
           "options and traces given with it come on top.\n"
           "\n"
           "  --export OUT     draw the plot into OUT with no display, and exit\n"
           "  --size WxH       a PNG's or SVG's size in pixels (default 1200x750); text and\n"
           "                   lines grow with it beyond 1200x750\n"
           "  --page A4|Letter a PDF's page, landscape (default A4)\n"
           "  --title TEXT     a title over the plot\n"
           "  --band F1:F2     take the figures from F1 to F2 Hz and shade the band\n"
           "  --carrier HZ     the carrier frequency, for the time jitter\n"
           "  --normalize-to HZ  show the traces and their figures as at this carrier\n"
           "                   (needs --carrier)\n"
           "  --mask FILE      judge every trace against the limit mask in FILE\n"
           "  --marker HZ      a marker at this offset on the first trace (up to eight)\n"
           "  --reference TRACE  the trace (as given, or its file's name) the others are\n"
           "                   compared with\n"
           "  --difference     show every other trace less the reference\n"
           "  --smoothing 1|2|5  smooth the curves over this percentage of a decade\n"
           "  --help           print this text and exit\n"
           "\n"
           "Frequencies are numbers such as 1000, 1e6 or 12.5, or take the suffix k, M or G\n"
           "(12k, 1.875M, 20M), with or without the unit (12kHz, \"1.5 MHz\").\n"
           "\n"
           "Exit status of --export: 0 when every trace opened and the plot was written, 1 when\n"
           "a trace (a workspace's too) or the workspace failed or the plot could not be\n"
           "written, 2 for a usage error.\n";
}

// Word 0, the program name, is skipped. A later setting of the same option replaces an earlier
// one; markers and traces add up.
ViewerCommandLine ViewerCommandLine::Parse(const QStringList& arguments) {
    ViewerCommandLine line;
    // Marks the line as a usage error with the message and returns it, ending the walk.
    const auto fail = [&line](const QString& message) {
        line.action = Action::UsageError;
        line.error = message;
        return line;
    };
    bool optionsEnded = false;
    bool sized = false, paged = false, titled = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // After --, a lone - or any word not starting with - is positional; a lone - is taken as a
        // trace.
        if (optionsEnded || arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))) {
            if (arg.isEmpty()) return fail(QStringLiteral("an empty TRACE"));
            // A .json word in any letter case is the workspace; a second one is an error, while
            // traces may repeat.
            if (arg.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) {
                if (!line.workspace.isEmpty())
                    return fail(QStringLiteral("only one WORKSPACE can be opened"));
                line.workspace = arg;
                continue;
            }
            line.traces.push_back(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Qt's own options are left to Qt, which takes them when the application starts.
        if (const int words = QtOptionWords(arg); words > 0) {
            i += words - 1;
            continue;
        }
        // Help returns at once, so errors in later words go unreported.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.action = Action::Help;
            return line;
        }
        if (arg == QLatin1String("--difference")) {
            line.difference = true;
            continue;
        }
        // The options that take a value, as "--name VALUE" or "--name=VALUE".
        const QString name = arg.section(QLatin1Char('='), 0, 0);
        if (name != QLatin1String("--export") && name != QLatin1String("--size") &&
            name != QLatin1String("--page") && name != QLatin1String("--title") &&
            name != QLatin1String("--band") && name != QLatin1String("--carrier") &&
            name != QLatin1String("--normalize-to") && name != QLatin1String("--mask") &&
            name != QLatin1String("--marker") && name != QLatin1String("--reference") &&
            name != QLatin1String("--smoothing")) {
            return fail(QStringLiteral("unknown option '%1'").arg(arg));
        }
        QString value;
        // An empty value after '=' is kept empty and left to each option's check.
        if (name.size() < arg.size()) {
            value = arg.mid(name.size() + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return fail(name + QStringLiteral(" needs a value"));
        }
        const QString quoted = QStringLiteral("%1 '%2': ").arg(name, value);

        if (name == QLatin1String("--export")) {
            if (const QString problem = PlotExport::NameProblem(value); !problem.isEmpty()) {
                return fail(quoted + problem);
            }
            line.exportPath = value;
        } else if (name == QLatin1String("--size")) {
            // One to five digits a side; any other text becomes 0x0 and goes to SizeAllowed.
            const QRegularExpressionMatch size =
                QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(value);
            const int width = size.hasMatch() ? size.captured(1).toInt() : 0;
            const int height = size.hasMatch() ? size.captured(2).toInt() : 0;
            if (!PlotExport::SizeAllowed(QSize(width, height))) {
                return fail(quoted + QStringLiteral("a size is WxH, %1 to %2 pixels a side")
                                         .arg(PlotExport::kMinSide)
                                         .arg(PlotExport::kMaxSide));
            }
            line.plot.size = QSize(width, height);
            sized = true;
        } else if (name == QLatin1String("--page")) {
            const std::optional<QPageSize::PageSizeId> page = PlotExport::PageNamed(value);
            if (!page) return fail(quoted + QStringLiteral("the page is A4 or Letter"));
            line.plot.page = *page;
            paged = true;
        } else if (name == QLatin1String("--title")) {
            line.plot.title = value;
            titled = true;
        } else if (name == QLatin1String("--band")) {
            if (!FrequencyText::ParseBand(value)) {
                return fail(
                    quoted +
                    QStringLiteral("a band is F1:F2, two frequencies in Hz with F1 below F2"));
            }
            // The band is kept as the two trimmed texts; F2 is everything after the first colon.
            line.bandFrom = value.section(QLatin1Char(':'), 0, 0).trimmed();
            line.bandTo = value.section(QLatin1Char(':'), 1).trimmed();
        } else if (name == QLatin1String("--mask")) {
            if (value.isEmpty()) return fail(quoted + QStringLiteral("an empty FILE"));
            line.maskPath = value;
        } else if (name == QLatin1String("--reference")) {
            if (value.isEmpty()) return fail(quoted + QStringLiteral("an empty TRACE"));
            line.reference = value;
        } else if (name == QLatin1String("--smoothing")) {
            // Only 1, 2 and 5 are accepted, as percentages: 2 becomes 0.02, one of the apertures
            // TraceSet offers.
            const QString percent = value.trimmed();
            if (percent != QLatin1String("1") && percent != QLatin1String("2") &&
                percent != QLatin1String("5")) {
                return fail(quoted + QStringLiteral("the smoothing is 1, 2 or 5 (% of a decade)"));
            }
            line.smoothing = percent.toDouble() / 100;
        } else if (name == QLatin1String("--marker")) {
            const std::optional<double> hz = FrequencyText::Parse(value);
            if (!hz || !(*hz > 0)) {
                return fail(quoted + QStringLiteral("a marker is an offset above 0 Hz"));
            }
            // The count is checked before adding, so a ninth marker fails.
            if (line.markersHz.size() >= 8) return fail(QStringLiteral("at most eight --marker"));
            line.markersHz.push_back(*hz);
        } else if (name == QLatin1String("--normalize-to")) {
            const std::optional<double> hz = FrequencyText::Parse(value);
            if (!hz || !(*hz > 0)) {
                return fail(quoted + QStringLiteral("a frequency above 0 Hz"));
            }
            // Kept as the trimmed text, not the parsed number.
            line.normaliseTo = value.trimmed();
        } else {
            // Only --carrier is left by the name check above.
            const std::optional<double> hz = FrequencyText::Parse(value);
            if (!hz || !(*hz > 0)) {
                return fail(quoted + QStringLiteral("the carrier is a frequency above 0 Hz (such "
                                                    "as 10M, 1e8, 2.45G)"));
            }
            line.carrier = value.trimmed();
        }
    }
    // These rules span several options, so they wait until every word is read.
    if (!line.normaliseTo.isEmpty() && line.carrier.isEmpty()) {
        return fail(QStringLiteral("--normalize-to needs --carrier"));
    }
    if (line.difference && line.reference.isEmpty()) {
        return fail(QStringLiteral("--difference needs --reference"));
    }
    if (!line.exportPath.isEmpty() && line.traces.isEmpty() && line.workspace.isEmpty()) {
        return fail(QStringLiteral("--export needs a WORKSPACE or at least one TRACE"));
    }
    // Whether the export is a PDF decides whether --size or --page may be given.
    const bool pdf = PlotExport::IsPdf(line.exportPath);
    if (sized && (line.exportPath.isEmpty() || pdf)) {
        return fail(
            QStringLiteral("--size goes with --export to a PNG or SVG; a PDF takes --page"));
    }
    if (paged && !pdf) return fail(QStringLiteral("--page goes with --export to a PDF"));
    // A title is only drawn into an export.
    if (titled && line.exportPath.isEmpty())
        return fail(QStringLiteral("--title goes with --export"));
    return line;
}

}  // namespace quorrel
