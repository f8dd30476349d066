// Runs the quorrel-figures program itself on traces made for each test, and reads its report back
// in each format.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "analysis/CarrierNormalisation.h"
#include "analysis/FiguresWriter.h"
#include "analysis/LimitMask.h"
#include "analysis/SpurFinder.h"
#include "analysis/TraceFigures.h"
#include "tests/cli/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

// Flat -100 dBc/Hz from 1 kHz to 1 MHz, and -20 dB a decade from -60 at 1 kHz to 100 kHz.
const std::vector<TracePoint> kFlat = {{1000.0f, -100000}, {1.0e6f, -100000}};
// A fall of 40 dB over two decades, which is -20 dB a decade.
const std::vector<TracePoint> kFalling = {{1000.0f, -60000}, {1.0e5f, -100000}};

// Each test starts with four files: two good two-point traces, a one-point trace that gives no
// figures, and a text file named like a trace.
class QuorrelFiguresTest : public ::testing::Test {
protected:
    QuorrelFiguresTest() {
        Write("flat.lpt", kFlat);
        Write("falling.lpt", kFalling);
        Write("one.lpt", {{1000.0f, -90000}});
        // A file with the trace extension that holds text, so loading it fails.
        WriteBytes(tmp / "bad.lpt", {'n', 'o', 't', ' ', 'a', ' ', 't', 'r', 'a', 'c', 'e'});
    }

    // Writes `points` as a single-block trace named `name` inside the test folder.
    void Write(const std::string& name, const std::vector<TracePoint>& points) {
        struct TraceBuilder::Block block;
        block.points = points;
        TraceBuilder().Block(block).Write(tmp / name);
    }

    // Runs quorrel-figures in the test folder, so bare file names in `args` resolve there.
    ProgramRun::Result Run(const std::vector<std::string>& args) {
        return ProgramRun::Run(QUORREL_FIGURES_PROGRAM, tmp.Path(), args);
    }

    TempDir tmp;
};

// Splits on '\n' with getline. A final newline adds no empty line, but blank lines in between are
// kept as "", which the table tests depend on.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Splits at every comma with no regard for quotes, so n commas give n + 1 cells and a quoted
// reason holding commas spans several cells.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos;) {
        cells.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    cells.push_back(line.substr(start));
    return cells;
}

// A CSV cell read back as a double; the text must be a whole number.
double Read(const std::string& cell) {
    // strtod leaves `end` just after the last character it read.
    char* end = nullptr;
    const double value = std::strtod(cell.c_str(), &end);
    // An empty cell, or text left after the number such as "1e3x", fails the expectation. The
    // parsed prefix is still returned, so the caller's comparison runs as well.
    EXPECT_TRUE(!cell.empty() && *end == '\0') << "'" << cell << "'";
    return value;
}

TEST_F(QuorrelFiguresTest, JsonGivesEveryFigureInFullPrecisionAndEachFailureWithItsReason) {
    // Three traces in order: one with figures, one with too few points, and one that cannot be
    // read.
    const auto r = Run({"--format", "json", "--carrier", "100M", "--band", "1k:1M", "--band",
                        "2M:3M", "--spot", "10k", "flat.lpt", "one.lpt", "bad.lpt"});
    // One or more traces without figures gives exit code 1.
    EXPECT_EQ(r.exitCode, 1);
    const Json report = Json::parse(r.out);  // standard output is the report and nothing else
    ASSERT_TRUE(report.is_array());
    // Failed traces still get an entry each, in argument order.
    ASSERT_EQ(report.size(), 3u);
    // Written trace by trace, it is laid out as the whole document would be.
    EXPECT_EQ(r.out, nlohmann::ordered_json::parse(r.out).dump(2) + "\n");

    // Mirrors the command line, so the library computes the figures the JSON must carry.
    FigureRequest request;
    request.bands = {{1e3, 1e6}, {2e6, 3e6}};
    request.spotsHz = {1e4};
    request.carrierHz = 1e8;
    // The expected report comes from the same TraceFigures code, so the program's numbers can be
    // matched exactly.
    const TraceReport expected = TraceFigures::Compute(kFlat, request);
    const BandFigures& figures = expected.bands[0];

    // Json equality ignores key order in objects. Each figure is spliced in as the dump of the
    // computed double, so the match is to the last bit.
    const Json& flat = report[0];
    // The second band, 2 to 3 MHz, lies past the trace's last point at 1 MHz, so all its figures
    // are null and its error is "outside the trace".
    EXPECT_EQ(flat, Json::parse(R"({"file": "flat.lpt", "points": 2, "first_hz": 1000,
        "last_hz": 1000000, "error": null, "spot": [{"offset_hz": 10000, "dbc_hz": -100}],
        "bands": [{"from_hz": 1000, "to_hz": 1000000, "integrated_dbc": )" +
                                Json(*figures.integratedDbc).dump() + R"(, "phase_rad": )" +
                                Json(*figures.phaseRad).dump() + R"(, "phase_deg": )" +
                                Json(*figures.phaseDeg).dump() + R"(, "jitter_s": )" +
                                Json(*figures.jitterS).dump() + R"(, "residual_fm_hz": )" +
                                Json(*figures.residualFmHz).dump() +
                                R"(, "error": null},
        {"from_hz": 2000000, "to_hz": 3000000, "integrated_dbc": null, "phase_rad": null,
         "phase_deg": null, "jitter_s": null, "residual_fm_hz": null,
         "error": "outside the trace"}]})"));
    // The figures themselves, as a reader of the JSON would check them.
    EXPECT_NEAR(flat["bands"][0]["integrated_dbc"].get<double>(), -40.0043, 5e-5);
    // -100 dBc/Hz over 999000 Hz is 9.99e-5, or -40.0043 dBc. The phase is sqrt(2 × 9.99e-5) =
    // 0.0141351 rad.
    EXPECT_NEAR(flat["bands"][0]["phase_rad"].get<double>(), 0.0141351, 5e-8);

    const Json& one = report[1];
    // The point count is given even when no figure could be computed.
    EXPECT_EQ(one["points"], 1);
    EXPECT_EQ(one["error"], "fewer than 2 points");
    // The spot is still listed at the asked offset, with a null level.
    EXPECT_EQ(one["spot"], Json::parse(R"([{"offset_hz": 10000, "dbc_hz": null}])"));
    ASSERT_EQ(one["bands"].size(), 2u);
    // Every band of the trace carries the trace's own reason.
    EXPECT_EQ(one["bands"][0]["error"], "fewer than 2 points");
    EXPECT_TRUE(one["bands"][0]["phase_rad"].is_null());

    const Json& bad = report[2];
    EXPECT_EQ(bad["file"], "bad.lpt");
    // A file that could not be read has null for everything measured.
    EXPECT_TRUE(bad["points"].is_null() && bad["first_hz"].is_null());
    ASSERT_TRUE(bad["error"].is_string());
    EXPECT_FALSE(bad["error"].get<std::string>().empty());

    // One line per failure, in argument order; the reason on standard error is the same text as in
    // the JSON.
    EXPECT_EQ(r.err,
              "quorrel-figures: one.lpt: fewer than 2 points\n"
              "quorrel-figures: bad.lpt: " +
                  bad["error"].get<std::string>() + "\n");
}

TEST_F(QuorrelFiguresTest, CsvHasARowPerTraceAndBandAndAColumnPerDecade) {
    // With no --spot, one L column per decade from 1 Hz to 100 MHz follows the band figures.
    const auto r = Run({"--format", "csv", "--band", "1k:10k", "--band", "50k:1G", "falling.lpt",
                        "flat.lpt", "bad.lpt"});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> lines = Lines(r.out);
    // A header, two rows each for falling and flat, and two failure rows for bad: 7 lines.
    ASSERT_EQ(lines.size(), 7u);
    // 21 columns; error is last.
    EXPECT_EQ(lines[0],
              "file,points,first_hz,last_hz,from_hz,to_hz,integrated_dbc,phase_rad,phase_deg,"
              "jitter_s,residual_fm_hz,L_1_hz,L_10_hz,L_100_hz,L_1000_hz,L_10000_hz,L_100000_hz,"
              "L_1000000_hz,L_10000000_hz,L_100000000_hz,error");
    std::vector<std::vector<std::string>> rows;
    // Rows 1 to 4 are the two readable traces, each with both bands.
    for (std::size_t i = 1; i < 5; ++i) {
        rows.push_back(Cells(lines[i]));
        ASSERT_EQ(rows.back().size(), 21u) << lines[i];
        EXPECT_EQ(rows.back()[20], "");  // every figure given
    }

    // falling.lpt over 1 kHz..10 kHz: the figures read back as the very doubles computed.
    const BandFigures band = TraceFigures::Band(kFalling, {1e3, 1e4}, std::nullopt);
    const std::vector<std::string>& first = rows[0];
    EXPECT_EQ(first[0], "falling.lpt");
    EXPECT_EQ(first[1], "2");
    EXPECT_EQ(Read(first[2]), 1e3);
    EXPECT_EQ(Read(first[3]), 1e5);
    EXPECT_EQ(Read(first[4]), 1e3);
    EXPECT_EQ(Read(first[5]), 1e4);
    // Exact equality: the CSV writes enough digits for each double to read back unchanged.
    EXPECT_EQ(Read(first[6]), *band.integratedDbc);
    EXPECT_EQ(Read(first[7]), *band.phaseRad);
    EXPECT_EQ(Read(first[8]), *band.phaseDeg);
    EXPECT_EQ(first[9], "");  // no carrier, no time jitter
    EXPECT_EQ(Read(first[10]), *band.residualFmHz);
    EXPECT_EQ(first[11] + first[12] + first[13], "");  // 1, 10, 100 Hz: below the trace
    // -60 at 1 kHz, -80 at 10 kHz and -100 at 100 kHz, following the -20 dB a decade.
    EXPECT_EQ(Read(first[14]), -60);
    EXPECT_EQ(Read(first[15]), -80);
    EXPECT_EQ(Read(first[16]), -100);
    // 1 MHz and above lie past the trace's end at 100 kHz.
    EXPECT_EQ(first[17] + first[18] + first[19], "");

    // The second band is clipped to the trace's end; its spot cells repeat the trace's.
    EXPECT_EQ(Read(rows[1][4]), 5e4);
    EXPECT_EQ(Read(rows[1][5]), 1e5);
    // Cells 11 to 19 are the nine L columns.
    EXPECT_EQ(std::vector(rows[1].begin() + 11, rows[1].begin() + 20),
              std::vector(first.begin() + 11, first.begin() + 20));

    // Rows 2 and 3 are flat.lpt's two bands.
    EXPECT_EQ(rows[2][0], "flat.lpt");
    // flat.lpt ends at 1 MHz, so its second band runs from 50 kHz to 1 MHz. An empty carrier
    // matches the run, which gave no --carrier.
    EXPECT_EQ(Read(rows[3][10]), *TraceFigures::Band(kFlat, {5e4, 1e6}, {}).residualFmHz);

    // A trace that cannot be read: a row per band with the band, no figure and the reason, quoted
    // where it holds a comma.
    const std::string prefix = "quorrel-figures: bad.lpt: ";
    // falling and flat give no line, so standard error holds only bad.lpt's line.
    ASSERT_TRUE(r.err.starts_with(prefix)) << r.err;
    // Strips the prefix and the final newline, leaving the reason.
    std::string reason = r.err.substr(prefix.size(), r.err.size() - prefix.size() - 1);
    // A reason holding a comma is quoted in CSV.
    if (reason.find(',') != std::string::npos) reason = '"' + reason + '"';
    // After file, three empty cells for points, first_hz and last_hz, then the band. Fifteen
    // commas leave cells 6 to 19 empty and reach the error cell at index 20.
    EXPECT_EQ(lines[5], "bad.lpt,,,,1000,10000" + std::string(15, ',') + reason);
    // 1e9 prints as "1e+09".
    EXPECT_EQ(lines[6], "bad.lpt,,,,50000,1e+09" + std::string(15, ',') + reason);
}

// The figures of a trace at the widest levels a file can hold, and of bands thousands of decades
// below the trace's peak, in each format: the integrated phase noise exact, and a figure beyond a
// double's range given as none with the reason, never as inf, 0 or a bare null.
TEST_F(QuorrelFiguresTest, ExtremeFiguresAreExactOrNamedWithTheirReasonInEveryFormat) {
    // The highest level a file holds, 2147483.647 dB, at 1 Hz, falling to 0 at 2 Hz: a fall of
    // 2147483.647 dB over one octave.
    Write("high.lpt", {{1.0f, std::numeric_limits<std::int32_t>::max()}, {2.0f, 0}});
    // A drop of 3000 dB over one decade up to 100 Hz, then flat at -3000 dB.
    Write("cliff.lpt", {{10.0f, 0}, {100.0f, -3000000}, {1000.0f, -3000000}});
    // high.lpt has figures only in the first band. cliff.lpt starts at 10 Hz, so its first band is
    // outside, and the other two straddle its corner at 100 Hz.
    const std::vector<std::string> bands = {"--band", "1:1.5",  "--band",
                                            "99:101", "--band", "99.999:100.001"};
    // Over 1 to 1.5 Hz of a fall of 2147483.647 dB an octave; near 100 Hz on the cliff, the
    // closed forms 1e-300 ((v - 100) + 100 ((100/u)^299 - 1)/299), as dBc.
    const double slope = 2147483.647 / (10 * std::log10(2.0)) - 1;  // -(p + 1)
    // The level falls as f^-p with p = 2147483.647 / (10 log10 2). Integrating from 1 to 1.5 gives
    // (1 − 1.5^-(p−1)) / (p − 1), added to the 1 Hz level in dB. The result, about 2147483.647 −
    // 10 log10(p − 1), is far beyond a double's range once turned back into a power.
    const double high = 2147483.647 + 10 * std::log10(-std::expm1(-slope * std::log(1.5)) / slope);
    // Below 100 Hz the density is 1e-300 × (f/100)^-300. Integrating from u to 100 gives 1e-300 ×
    // 100((100/u)^299 − 1)/299, and the flat part adds 1e-300 × (v − 100). For 99:101 this is
    // about -2991.3 dBc, and for 99.999:100.001 about -3027 dBc, both still within a double.
    const auto cliff = [](double u, double v) {
        return -3000 + 10 * std::log10((v - 100) + 100 * std::expm1(299 * std::log(100 / u)) / 299);
    };
    const std::string beyond =
        "too large for a double: phase (rad), phase (deg), jitter (s), residual FM (Hz)";
    const struct {
        std::string file;
        double dbc;
        std::string reason;
    } expected[] = {
        {"high.lpt", high, beyond},
        {"cliff.lpt", cliff(99, 101), ""},
        {"cliff.lpt", cliff(99.999, 100.001), ""},
    };

    // A carrier is given so that jitter is computed too and joins the figures that overflow for
    // high.lpt.
    std::vector<std::string> args = {"--carrier", "1G"};
    args.insert(args.end(), bands.begin(), bands.end());
    args.insert(args.end(), {"high.lpt", "cliff.lpt"});
    // The same run in all three formats must give the same three numbers and reasons.
    for (const char* format : {"table", "csv", "json"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> withFormat = {"--format", format};
        withFormat.insert(withFormat.end(), args.begin(), args.end());
        const auto r = Run(withFormat);
        // A figure out of range is not a failure of the trace: exit 0 and nothing on standard
        // error.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Neither an infinity nor a NaN may appear in any format.
        for (const char* never : {"inf", "nan"}) {
            EXPECT_EQ(r.out.find(never), std::string::npos) << never << " in\n" << r.out;
        }

        // The rows of the figures: high.lpt 1 to 1.5 Hz, cliff.lpt at 99:101 and 99.999:100.001.
        std::vector<double> dbc;
        std::vector<std::string> reasons;
        if (std::string(format) == "json") {
            const Json report = Json::parse(r.out);
            // Pairs of trace and band: high.lpt's first band, and cliff.lpt's second and third.
            for (const auto& [trace, band] : {std::pair{0, 0}, {1, 1}, {1, 2}}) {
                const Json& figures = report[trace]["bands"][band];
                dbc.push_back(figures["integrated_dbc"].get<double>());
                reasons.push_back(figures["error"].is_null() ? ""
                                                             : figures["error"].get<std::string>());
                // Only high.lpt's figures overflow, so only its phase and residual FM are null.
                EXPECT_EQ(figures["phase_rad"].is_null(), trace == 0);
                EXPECT_EQ(figures["residual_fm_hz"].is_null(), trace == 0);
            }
        } else if (std::string(format) == "csv") {
            const std::vector<std::string> lines = Lines(r.out);
            for (std::size_t line : {1, 5, 6}) {
                const std::vector<std::string> cells = Cells(lines.at(line));
                dbc.push_back(Read(cells.at(6)));
                // The reason holds commas: the quoted field is the rest of the line.
                const std::size_t quote = lines[line].find('"');
                // The quoted field runs from just after the opening quote to the last character,
                // which is the closing quote. Unquoted reasons are empty here, so the last cell
                // serves.
                reasons.push_back(
                    quote == std::string::npos
                        ? cells.back()
                        : lines[line].substr(quote + 1, lines[line].size() - quote - 2));
                // The phase cell is empty only on high.lpt's row.
                EXPECT_EQ(cells.at(7).empty(), line == 1);  // phase_rad
            }
        } else {
            // The band rows of the table: "from to integrated ..." and the reason in brackets.
            for (const std::string& line : Lines(r.out)) {
                std::istringstream row(line);
                double from = 0, to = 0, integrated = 0;
                // Keeps only lines that start with three numbers and whose first is a band start.
                // Headings and two-number spot rows are skipped.
                if (!(row >> from >> to >> integrated) ||
                    !(from == 1 || from == 99 || from == 99.999))
                    continue;
                dbc.push_back(integrated);
                // The reason, when there is one, sits in brackets that close the line.
                const std::size_t open = line.find('(');
                reasons.push_back(
                    open == std::string::npos ? "" : line.substr(open + 1, line.size() - open - 2));
            }
        }
        // Exactly one row per expected figure, in every format.
        ASSERT_EQ(dbc.size(), 3u) << r.out;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(dbc[i], expected[i].dbc, 1e-6) << i;
            EXPECT_EQ(reasons[i], expected[i].reason) << i;
        }
    }
}

TEST_F(QuorrelFiguresTest, TableShowsEachTraceInItsOwnBlockWithUnits) {
    // The table is the default format. one.lpt has no figures, so the exit code is 1.
    const auto r = Run({"--carrier", "1G", "flat.lpt", "one.lpt"});
    EXPECT_EQ(r.exitCode, 1);
    // The band row matches the library's band from 1 kHz to 1 MHz with the 1 GHz carrier.
    const BandFigures band = TraceFigures::Band(kFlat, {1e3, 1e6}, 1e9);
    const std::vector<std::string> lines = Lines(r.out);
    // flat.lpt: name, points, spot heading, four spot rows, band heading, band row; then a blank
    // line; then one.lpt's three lines. 13 in all.
    ASSERT_EQ(lines.size(), 13u) << r.out;
    EXPECT_EQ(lines[0], "flat.lpt");
    EXPECT_EQ(lines[1], "  points: 2, from 1000 Hz to 1e+06 Hz");
    EXPECT_EQ(lines[2], "  offset (Hz)  L (dBc/Hz)");
    // Spot rows are right-aligned under their headings.
    EXPECT_EQ(lines[3], "         1000        -100");
    EXPECT_EQ(lines[6], "        1e+06        -100");
    const std::vector<std::string> heading = {"from (Hz)",       "to (Hz)",     "integrated (dBc)",
                                              "phase (rad)",     "phase (deg)", "jitter (s)",
                                              "residual FM (Hz)"};
    // Each title is searched for after the previous one, so the headings must appear in this
    // order.
    std::size_t at = 0;
    for (const std::string& title : heading) {
        at = lines[7].find(title, at);
        ASSERT_NE(at, std::string::npos) << title;
    }
    std::istringstream row(lines[8]);
    std::vector<double> values;
    for (double v; row >> v;) values.push_back(v);
    // Exact equality: the table prints each figure with enough digits to read back as the same
    // double.
    EXPECT_EQ(values, (std::vector<double>{1e3, 1e6, *band.integratedDbc, *band.phaseRad,
                                           *band.phaseDeg, *band.jitterS, *band.residualFmHz}));
    // Right-aligned: every row of the grid ends in the same column.
    EXPECT_EQ(lines[7].size(), lines[8].size());
    // A blank line parts one trace's block from the next.
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "one.lpt");
    EXPECT_EQ(lines[11], "  points: 1, from 1000 Hz to 1000 Hz");
    // A trace without figures says why in place of its grid.
    EXPECT_EQ(lines[12], "  no figures: fewer than 2 points");
}

TEST_F(QuorrelFiguresTest, ExitStatusSaysWhetherEveryTraceGaveItsFigures) {
    fs::create_directory(tmp.Path() / "good");
    // Upper-case extension inside a folder, still taken as a trace.
    Write("good/b.LPT", kFlat);
    Write("good/a.lpt", kFalling);
    fs::create_directory(tmp.Path() / "empty");
    // Exit 0 means every trace gave its figures; exit 1 means one or more did not.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"flat.lpt", "falling.lpt"}, 0, ""},
        {{"--band", "2M:3M", "flat.lpt"}, 0, ""},  // a band outside is no failure of the trace
        {{"good"}, 0, ""},
        {{"flat.lpt", "one.lpt"}, 1, "quorrel-figures: one.lpt: fewer than 2 points\n"},
        {{"missing.lpt"}, 1, ""},
        {{"bad.lpt", "flat.lpt"}, 1, ""},
        {{"empty", "flat.lpt"}, 0, "quorrel-figures: no trace files (*.lpt) in folder empty\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // Standard error is compared whole only where it is fully known. The reasons for missing
        // and unreadable files come from the program and are checked below.
        if (c.exitCode == 0 || !c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        // A failed load still names its file, once, with a reason after it.
        if (c.args.back() == "missing.lpt" || c.args[0] == "bad.lpt") {
            EXPECT_TRUE(r.err.starts_with("quorrel-figures: " + c.args[0] + ": ")) << r.err;
            // Some reason must follow the name.
            EXPECT_GT(r.err.size(), ("quorrel-figures: " + c.args[0] + ": \n").size());
        }
    }

    // A name's control characters reach the terminal escaped, in the report's failure line and
    // in the file column of the CSV too.
    for (const auto& [format, start] :
         {std::pair<std::string, std::string>{"table", ""}, {"csv", "file,"}}) {
        // The file does not exist, so loading fails and its name appears on standard error and in
        // the report.
        const auto escaped = Run({"--format", format, "no\x1b[2J\n.lpt"});
        EXPECT_EQ(escaped.exitCode, 1);
        EXPECT_TRUE(escaped.err.starts_with("quorrel-figures: no\\x1B[2J\\x0A.lpt: "))
            << escaped.err;
        // In CSV the name starts the second line, after the header. In the table it starts the
        // output.
        const std::size_t second = format == "csv" ? escaped.out.find('\n') + 1 : 0;
        EXPECT_TRUE(escaped.out.starts_with(start)) << escaped.out;
        // 17 is the length of the escaped name, no\x1B[2J\x0A.lpt.
        EXPECT_EQ(escaped.out.compare(second, 17, "no\\x1B[2J\\x0A.lpt"), 0) << escaped.out;
        // No raw escape byte reaches standard output in either format.
        EXPECT_EQ(escaped.out.find('\x1b'), std::string::npos) << format;
    }

    // A folder stands for its traces in byte order of their names.
    const Json folder = Json::parse(Run({"--format", "json", "good"}).out);
    // The two traces of "good", and nothing from outside it.
    ASSERT_EQ(folder.size(), 2u);
    // An empty folder gives an empty array, with a newline, in JSON.
    EXPECT_EQ(Run({"--format", "json", "empty"}).out, "[]\n");
    // "a" sorts before "b"; the upper-case extension of b.LPT does not change its place.
    EXPECT_EQ(folder[0]["file"], "good/a.lpt");
    EXPECT_EQ(folder[1]["file"], "good/b.LPT");
}

TEST_F(QuorrelFiguresTest, FrequenciesTakeTheSuffixesKMG) {
    // Covers k, M and G, plain scientific notation, a fraction with no suffix, and the
    // "--option=value" form.
    const auto r =
        Run({"--format", "json", "--spot", "12k", "--spot", "1.875M", "--spot=20M", "--spot", "1e6",
             "--spot", "2.5G", "--spot", "999.5", "--band=1.5k:0.5M", "flat.lpt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Json trace = Json::parse(r.out)[0];
    std::vector<double> offsets;
    for (const Json& spot : trace["spot"]) offsets.push_back(spot["offset_hz"].get<double>());
    // Spots keep the order given, and one beyond the trace, such as 2.5 GHz, is still listed.
    EXPECT_EQ(offsets, (std::vector<double>{12e3, 1.875e6, 20e6, 1e6, 2.5e9, 999.5}));
    // "1.5k:0.5M" gives a band from 1500 Hz to 500 kHz.
    EXPECT_EQ(trace["bands"][0]["from_hz"], 1500.0);
    EXPECT_EQ(trace["bands"][0]["to_hz"], 5e5);
}

TEST_F(QuorrelFiguresTest, UsageErrorsExitWith2AndPrintNoReport) {
    // Refused values include zero or negative carriers, lower-case m and upper-case K, inner
    // spaces, inf, a value beyond a double, a missing value that swallows the file name, units
    // after the number, bands that are empty, reversed or not in two parts, an unknown format or
    // option, and an empty path.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--carrier", "0", "flat.lpt"},
        {"--carrier", "-1k", "flat.lpt"},
        {"--carrier", "1m", "flat.lpt"},
        {"--carrier", "10K", "flat.lpt"},
        {"--carrier", "10 k", "flat.lpt"},
        {"--carrier", "inf", "flat.lpt"},
        {"--carrier", "1e400", "flat.lpt"},
        {"--carrier", "flat.lpt"},
        {"--spot", "", "flat.lpt"},
        {"--spot", "12kHz", "flat.lpt"},
        {"--spot", "-5", "flat.lpt"},
        {"--band", "2k:1k", "flat.lpt"},
        {"--band", "1k:1k", "flat.lpt"},
        {"--band", "1k", "flat.lpt"},
        {"--band", "1k:2k:3k", "flat.lpt"},
        {"--band", ":2k", "flat.lpt"},
        {"--format", "xml", "flat.lpt"},
        {"--format"},
        {"--verbose", "flat.lpt"},
        {"", "flat.lpt"},
        {"flat.lpt", ""},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto r = Run(args);
        EXPECT_EQ(r.exitCode, 2);
        // A usage error prints no report at all.
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("quorrel-figures: ")) << r.err;
        // The message is followed by a blank line and then the usage text.
        EXPECT_NE(r.err.find("\n\nUsage: quorrel-figures"), std::string::npos) << r.err;
    }
    const auto help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Help is not an error: exit 0, on standard output.
    EXPECT_TRUE(help.out.starts_with("Usage: quorrel-figures")) << help.out;
}

// The options of spurs, masks and normalisation: what a usage error says, and that they are
// taken together in any order.
TEST_F(QuorrelFiguresTest, SpurMaskAndNormalisationOptionsRefuseBadValues) {
    // Turns text into the bytes WriteBytes takes.
    auto text = [](std::string_view t) { return std::vector<unsigned char>(t.begin(), t.end()); };
    // A valid mask: a '#' comment line, then offset,level pairs in rising offset.
    WriteBytes(tmp / "mask.txt", text("# limit\n1k,-80\n100k,-120\n"));
    WriteBytes(tmp / "bad-mask.txt", text("1k,-80\n\n500,-90\n"));
    const struct {
        std::vector<std::string> args;
        std::string error;  // the first line of standard error
    } cases[] = {
        {{"--spur-threshold", "ten", "flat.lpt"},
         "--spur-threshold 'ten': not a number of dB (such as 10 or 6.5)"},
        {{"--spur-threshold", "10dB", "flat.lpt"},
         "--spur-threshold '10dB': not a number of dB (such as 10 or 6.5)"},
        {{"flat.lpt", "--spur-threshold"}, "--spur-threshold needs a value"},
        {{"--mask", "missing.txt", "flat.lpt"}, "--mask 'missing.txt': no such file"},
        {{"--mask", ".", "flat.lpt"}, "--mask '.': not a regular file"},
        {{"--mask=bad-mask.txt", "flat.lpt"},
         "--mask 'bad-mask.txt': line 3: the offset must be above the one on the line before"},
        {{"--normalize-to", "2.4G", "flat.lpt"}, "--normalize-to needs --carrier"},
        {{"--carrier", "100M", "--normalize-to", "0", "flat.lpt"},
         "--normalize-to '0': the frequency must be above 0 Hz"},
        {{"--carrier", "100M", "--normalize-to", "-2G", "flat.lpt"},
         "--normalize-to '-2G': not a frequency in Hz (such as 1000, 1e6, 12k, 1.875M)"},
        {{"--spurs=yes", "flat.lpt"}, "unknown option '--spurs=yes'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        // Only the first line is checked here; the usage text follows it.
        EXPECT_TRUE(r.err.starts_with("quorrel-figures: " + c.error + "\n")) << r.err;
    }

    // All the spur, mask and normalisation options together, in an order unlike their listing in
    // the cases above, with a negative spur threshold.
    const auto r = Run({"--normalize-to", "2.4G", "--spurs", "--spur-threshold", "-6.5",
                        "--omit-spurs", "--mask", "mask.txt", "--carrier", "100M", "flat.lpt"});
    EXPECT_EQ(r.exitCode, 3) << r.err;  // -100 dBc/Hz at 100 MHz is -72.4 at 2.4 GHz: over the mask
    // A mask failure is a verdict, not an error, so standard error stays empty.
    EXPECT_EQ(r.err, "");
}

// A synthesizer's trace: 301 points from 1 kHz to 1 MHz, 100 a decade, flat at -100 dBc/Hz to
// the loop's bandwidth at 100 kHz and -40 dB a decade beyond, with a ripple of +-0.15 dB; a spur
// 20 dB up at 10 kHz (point 100), and a run of two 12 and 16 dB up at 100 kHz (points 200, 201).
std::vector<TracePoint> Pll() {
    std::vector<TracePoint> points;
    // k runs from 0 to 300, giving 301 points.
    for (int k = 0; k <= 300; ++k) {
        // Point k is at 1000 × 10^(k/100) Hz: k = 100 is 10 kHz, k = 200 is 100 kHz, and k = 300
        // is 1 MHz.
        const double decades = k / 100.0;
        // -100 up to decade 2, then 40 dB lower each decade: -140 at 1 MHz.
        const double level = -100.0 - 40.0 * std::max(0.0, decades - 2.0);
        // The ripple, (k × 37) mod 301 − 150 thousandths of a dB, lies from -150 to 150. For k = 1
        // it is −113.
        points.push_back(
            {static_cast<float>(1000.0 * std::pow(10.0, decades)),
             static_cast<std::int32_t>(std::lround(level * 1000)) + (k * 37) % 301 - 150});
    }
    points[100].yMilliDbHz += 20000;
    // Two neighbouring raised points that the finder must report as one spur at the higher one.
    points[200].yMilliDbHz += 12000;
    points[201].yMilliDbHz += 16000;
    return points;
}

// Adds the synthesizer trace and two flat masks, loaded here with LimitMask as well so that
// expected verdicts come from the same library as the program's.
class QuorrelFiguresSpursTest : public QuorrelFiguresTest {
protected:
    QuorrelFiguresSpursTest() {
        Write("pll.lpt", pll);
        auto text = [](std::string_view t) {
            return std::vector<unsigned char>(t.begin(), t.end());
        };
        // A flat limit of -90 dBc/Hz over the whole trace.
        WriteBytes(tmp / "mask.txt", text("# the synthesizer's limit\n1k,-90\n1M,-90\n"));
        // A flat limit of -70, with a blank line between its points.
        WriteBytes(tmp / "mask70.txt", text("1k,-70\n\n1M,-70\n"));
        std::string error;
        // The masks are known to be valid, so the optional is dereferenced without a check.
        mask90 = *LimitMask::Load(tmp / "mask.txt", error);
        mask70 = *LimitMask::Load(tmp / "mask70.txt", error);
    }

    // Member initialisers run before the constructor body, so `pll` is ready when the constructor
    // writes pll.lpt.
    const std::vector<TracePoint> pll = Pll();
    std::optional<LimitMask> mask90;
    std::optional<LimitMask> mask70;
};

// Null for a figure that is absent, matching how the report writes one.
Json JsonOf(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The spurs and the verdict of the trace normalised from 100 MHz to 1 GHz, 20 dB higher: as the
// analysis gives them, to the last digit, and as they are by hand.
TEST_F(QuorrelFiguresSpursTest, JsonListsSpursAndTheVerdictOfTheNormalisedTrace) {
    const auto r = Run({"--format", "json", "--carrier", "100M", "--normalize-to", "1G", "--spurs",
                        "--mask", "mask70.txt", "pll.lpt", "one.lpt"});
    // The trace without figures wins over the mask's failure.
    EXPECT_EQ(r.exitCode, 1);  // one.lpt gives no figures, and that wins over the mask
    EXPECT_EQ(r.out, nlohmann::ordered_json::parse(r.out).dump(2) + "\n");
    const Json report = Json::parse(r.out);
    ASSERT_EQ(report.size(), 2u);
    const Json& trace = report[0];

    // The shift between the two carriers, 20 dB here, applied to every level.
    const double shift = CarrierNormalisation::ShiftDb(1e8, 1e9);
    Json spurs = Json::array();
    // 10 is the threshold the program must use when no --spur-threshold is given, for these spurs
    // to match.
    for (const Spur& spur : SpurFinder::Find(pll, 10, shift)) {
        spurs.push_back({{"offset_hz", spur.offsetHz},
                         {"dbc_hz", spur.dbcHz},
                         {"above_floor_db", spur.aboveFloorDb},
                         {"power_dbc", JsonOf(spur.powerDbc)}});
    }
    EXPECT_EQ(trace["spurs"], spurs);
    // Two spurs: point 100, and the run at points 200 and 201 counted once.
    ASSERT_EQ(trace["spurs"].size(), 2u);
    EXPECT_EQ(trace["spurs"][0]["offset_hz"], pll[100].xHz);
    EXPECT_EQ(trace["spurs"][1]["offset_hz"], pll[201].xHz);  // the run's highest point
    // The shifted level of point 100 is its measured level plus 20 dB.
    EXPECT_NEAR(trace["spurs"][0]["dbc_hz"].get<double>(), pll[100].yMilliDbHz / 1000.0 + 20,
                1e-12);
    // 20 dB above the floor, within the ripple.
    EXPECT_NEAR(trace["spurs"][0]["above_floor_db"].get<double>(), 20, 0.3);

    const MaskVerdict verdict = mask70->Judge(pll, shift);
    // Shifted, the floor is about -80. Point 100 is about -60, point 200 about -68 and point 201
    // about -64.4, so three points exceed -70.
    EXPECT_EQ(trace["mask"], Json({{"file", "mask70.txt"},
                                   {"pass", false},
                                   {"worst_margin_db", JsonOf(verdict.worstMarginDb)},
                                   {"worst_offset_hz", JsonOf(verdict.worstOffsetHz)},
                                   {"points_over", 3}}));
    // The worst is point 100, about 10 dB over.
    EXPECT_EQ(trace["mask"]["worst_offset_hz"], pll[100].xHz);
    EXPECT_EQ(trace["normalized_to_hz"], 1e9);
    EXPECT_NEAR(trace["spot"][1]["dbc_hz"].get<double>(), pll[100].yMilliDbHz / 1000.0 + 20,
                1e-12);  // 10 kHz, 20 dB higher too

    // A trace without figures has none of them either, but says what was asked.
    const Json& one = report[1];
    // A trace without figures has null spurs. Its mask entry still names the file, with every
    // result null.
    EXPECT_TRUE(one["spurs"].is_null());
    EXPECT_EQ(one["mask"], Json::parse(R"({"file": "mask70.txt", "pass": null,
        "worst_margin_db": null, "worst_offset_hz": null, "points_over": null})"));
    EXPECT_EQ(one["normalized_to_hz"], 1e9);

    // Without the options, none of the keys.
    const Json plain = Json::parse(Run({"--format", "json", "pll.lpt"}).out)[0];
    // Without the options, the keys are absent, not merely null.
    EXPECT_FALSE(plain.contains("spurs") || plain.contains("mask") ||
                 plain.contains("normalized_to_hz"));
}

// The columns of spurs and mask come after `error`, so that every other column keeps its place,
// and repeat on each band's row.
TEST_F(QuorrelFiguresSpursTest, CsvAddsSpurCountAndVerdictAfterTheError) {
    const auto r = Run({"--format", "csv", "--spot", "10k", "--band", "1k:1M", "--band", "2M:3M",
                        "--spurs", "--mask", "mask.txt", "pll.lpt", "one.lpt"});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> lines = Lines(r.out);
    // A header, two band rows for pll.lpt, and two for one.lpt.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    // With one --spot, only the 10 kHz L column appears. The spur and mask columns follow error,
    // so the earlier columns keep their indices; 18 in all.
    EXPECT_EQ(lines[0],
              "file,points,first_hz,last_hz,from_hz,to_hz,integrated_dbc,phase_rad,phase_deg,"
              "jitter_s,residual_fm_hz,L_10000_hz,error,spur_count,mask_pass,"
              "mask_worst_margin_db,mask_worst_offset_hz,mask_points_over");
    // No normalisation in this run, so the verdict is judged on the levels as measured.
    const MaskVerdict verdict = mask90->Judge(pll);
    // Against -90, points 100 (-80), 200 (-88) and 201 (-84.4) are over: two spurs, fail, the
    // worst margin and offset, and 3 points over.
    const std::string judged = ",2,fail," + FiguresWriter::Number(*verdict.worstMarginDb) + "," +
                               FiguresWriter::Number(*verdict.worstOffsetHz) + ",3";
    for (std::size_t i : {1, 2}) {
        const std::vector<std::string> cells = Cells(lines[i]);
        ASSERT_EQ(cells.size(), 18u) << lines[i];
        EXPECT_EQ(cells[0], "pll.lpt");
        // Without --omit-spurs, the spot at 10 kHz is the spur itself.
        EXPECT_EQ(Read(cells[11]), pll[100].yMilliDbHz / 1000.0);  // the spot, as measured
        EXPECT_TRUE(lines[i].ends_with(judged)) << lines[i];
    }
    // Two commas before the verdict: the error cell is empty.
    EXPECT_TRUE(lines[1].ends_with("," + judged)) << lines[1];  // every figure given
    EXPECT_TRUE(lines[2].ends_with(",outside the trace" + judged)) << lines[2];
    // The margin is the limit minus the level, so a point above the mask gives a negative margin,
    // about -10 here.
    EXPECT_EQ(Read(Cells(lines[1])[15]), -90 - pll[100].yMilliDbHz / 1000.0);
    for (std::size_t i : {3, 4}) {
        // one.lpt's rows end with its reason and five empty spur and mask cells.
        EXPECT_TRUE(lines[i].ends_with(",fewer than 2 points,,,,,")) << lines[i];
    }

    // Omitted, the spurs are still counted, and the mended trace passes with 10 kHz on its floor.
    const std::vector<std::string> mended =
        Cells(Lines(Run({"--format", "csv", "--spot", "10k", "--spurs", "--omit-spurs", "--mask",
                         "mask.txt", "pll.lpt"})
                        .out)[1]);
    ASSERT_EQ(mended.size(), 18u);
    // With spurs omitted, 10 kHz reads the floor, -100 within the ripple.
    EXPECT_NEAR(Read(mended[11]), -100, 0.2);
    // The spur count is still 2, the mask passes, and no point is over.
    EXPECT_EQ(std::vector(mended.begin() + 13, mended.end()),
              (std::vector<std::string>{"2", "pass", mended[15], mended[16], "0"}));
    // Floor levels are at most about -99.85 with the ripple, which leaves a margin to -90 of at
    // least about 9.85.
    EXPECT_GT(Read(mended[15]), 9.8);
}

TEST_F(QuorrelFiguresSpursTest, TableListsSpursUnderEachTraceAndItsVerdict) {
    // pll.lpt fails the -90 mask while flat.lpt, at -100, passes, so the exit code is 3.
    const auto r = Run({"--spurs", "--mask", "mask.txt", "--band", "1k:1M", "pll.lpt", "flat.lpt"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "");
    // No normalisation here, so spurs are found on the levels as measured.
    const std::vector<Spur> found = SpurFinder::Find(pll, 10);
    const std::vector<std::string> lines = Lines(r.out);
    // The spur table starts at its heading line.
    const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("spur at (Hz)") != l.npos;
    });
    ASSERT_NE(at, lines.end()) << r.out;
    for (const char* title : {"L (dBc/Hz)", "above floor (dB)", "power (dBc)"}) {
        EXPECT_NE(at->find(title), std::string::npos) << title;
    }
    // The heading, two spur rows, the mask line, a blank line and the next trace's name: at least
    // 6 lines.
    ASSERT_GE(lines.end() - at, 6);
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Spur rows follow the heading directly, one per spur found.
        std::istringstream row(at[1 + static_cast<std::ptrdiff_t>(i)]);
        std::vector<double> values;
        for (double v; row >> v;) values.push_back(v);
        // Each row reads back exactly as the finder's doubles.
        EXPECT_EQ(values, (std::vector<double>{found[i].offsetHz, found[i].dbcHz,
                                               found[i].aboveFloorDb, *found[i].powerDbc}));
    }
    const MaskVerdict verdict = mask90->Judge(pll);
    // The verdict line comes right after the two spur rows.
    EXPECT_EQ(at[3], "  mask: FAIL (worst " + FiguresWriter::Number(*verdict.worstMarginDb) +
                         " dB at " + FiguresWriter::Number(*verdict.worstOffsetHz) +
                         " Hz, 3 points over)");
    EXPECT_EQ(at[4], "");
    EXPECT_EQ(at[5], "flat.lpt");
    // The last trace says so even when nothing was found.
    EXPECT_EQ(lines[lines.size() - 2], "  spurs: none");
    EXPECT_EQ(lines.back(), "  mask: pass");

    const auto normalised = Run({"--carrier", "100M", "--normalize-to", "4G", "--omit-spurs",
                                 "--mask", "mask70.txt", "flat.lpt"});
    // flat.lpt has only two points, so both are over.
    EXPECT_EQ(normalised.exitCode, 3);  // -100 dBc/Hz at 100 MHz is -67.96 at 4 GHz
    EXPECT_EQ(Lines(normalised.out)[2], "  levels normalised to a carrier of 4e+09 Hz");
    EXPECT_TRUE(normalised.out.ends_with(" Hz, 2 points over)\n")) << normalised.out;
}

TEST_F(QuorrelFiguresSpursTest, ExitStatusSaysWhetherEveryTraceGaveItsFiguresAndPassedItsMask) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"--mask", "mask70.txt", "pll.lpt", "flat.lpt"}, 0},
        {{"--mask", "mask.txt", "--omit-spurs", "pll.lpt"}, 0},       // mended, it passes
        {{"--mask", "mask.txt", "--band", "20k:50k", "pll.lpt"}, 3},  // whatever the bands
        {{"--mask", "mask.txt", "pll.lpt"}, 3},
        {{"--mask", "mask70.txt", "pll.lpt", "falling.lpt"}, 3},  // one of two fails
        {{"--mask", "mask.txt", "pll.lpt", "missing.lpt"}, 1},
        {{"--mask", "mask.txt", "bad.lpt", "pll.lpt"}, 1},
        {{"--mask", "mask.txt", "pll.lpt", "one.lpt"}, 1},
        {{"--mask", "missing.txt", "pll.lpt"}, 2},
        {{"--mask", "mask.txt", "--spur-threshold", "x", "pll.lpt"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(Run(c.args).exitCode, c.exitCode);
    }
}

// Standard output a pipe whose reader has gone (quorrel-figures DIR | head -1): the run goes on
// to its last trace, says once that the report could not be written, and exits 1.
TEST_F(QuorrelFiguresTest, AReaderThatGoesAwayIsToldOfAndTheRunGoesOnToItsEnd) {
#ifdef _WIN32
    // Skipped because it needs a pipe closed under a forked program.
    GTEST_SKIP() << "a reader that goes away is a pipe closed under the program, started with fork";
#else
    // 100 long names make more report than a pipe takes before the writes fail.
    fs::create_directory(tmp.Path() / "traces");
    for (int i = 0; i < 100; ++i)
        Write("traces/" + std::string(150, 'r') + std::to_string(i) + ".lpt", kFlat);
    // A file that cannot be read, sorted last by byte order, so its failure shows whether the run
    // reached the end.
    WriteBytes(tmp / "traces/zzz.lpt", {'n', 'o', 'p', 'e'});
    for (const char* format : {"table", "csv", "json"}) {
        SCOPED_TRACE(format);
        // Standard output is a pipe nobody reads, with SIGPIPE at its default.
        const ProgramRun::Finished r =
            ProgramRun::Spawn(QUORREL_FIGURES_PROGRAM, {"--format", format, "traces"},
                              {.folder = tmp.Path(), .readerGone = true});
        ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status);
        EXPECT_EQ(WEXITSTATUS(r.status), 1);
        // The last trace's failure comes first on standard error, and the write failure is
        // reported only after it.
        EXPECT_TRUE(r.err.starts_with("quorrel-figures: traces/zzz.lpt: ")) << r.err;
        EXPECT_TRUE(
            r.err.ends_with("\nquorrel-figures: cannot write the report to standard output\n"))
            << r.err;
        // Exactly two lines: the trace's failure and one line for the report, however many writes
        // failed.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
#endif
}

TEST_F(QuorrelFiguresTest, ReportThatCannotBeWrittenIsAFailure) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/full is a Unix device file";
#else
    // Writes to /dev/full fail, and standard error is thrown away, so only the exit status speaks.
    const std::string command = ProgramRun::Quote(QUORREL_FIGURES_PROGRAM) + " " +
                                ProgramRun::Quote(tmp / "flat.lpt") + " >/dev/full 2>/dev/null";
    // std::system runs the command through the shell; on POSIX its result is a wait status, read
    // with the W macros.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
#endif
}

TEST_F(QuorrelFiguresTest, JsonNamesAFileThatIsNotUtf8) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names are Unicode: a name cannot be bytes that are not UTF-8";
#else
    const std::string name = "caf\xe9.lpt";  // Latin-1, as an old folder may hold
    // The file name holds a byte that is not valid UTF-8.
    Write(name, kFlat);
    const auto r = Run({"--format", "json", name});
    // The file loads, so only the name needs care.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const Json report = Json::parse(r.out);
    EXPECT_EQ(report[0]["file"], "caf\xef\xbf\xbd.lpt");  // the stray byte as U+FFFD
    EXPECT_EQ(report[0]["points"], 2);
#endif
}

}  // namespace

}  // namespace quorrel
