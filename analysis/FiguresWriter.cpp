#include "analysis/FiguresWriter.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/ShownText.h"

namespace quorrel {

using Json = nlohmann::ordered_json;

namespace {

// Appends "," and the number, or "," alone where the figure is not given.
void AppendCell(std::string& to, const std::optional<double>& value) {
    to += ',';
    if (value) to += FiguresWriter::Number(*value);
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// A number as JSON, or null where the figure is not given or has no JSON form (inf, NaN).
Json JsonNumber(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json JsonText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Rows of cells with the first row as heading; every column right-aligned to its widest cell.
// Cells beyond `columns` in a row are notes that follow it unaligned.
std::string Grid(const std::vector<std::vector<std::string>>& rows, std::size_t columns) {
    std::vector<std::size_t> widths(columns, 0);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < columns && i < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            text += "  ";
            if (i < columns) text.append(widths[i] - row[i].size(), ' ');
            text += row[i];
        }
        text += '\n';
    }
    return text;
}

// The edges a band's figures are given for: those integrated, or those asked for where the band
// was not integrated at all.
FrequencyBand Edges(const BandFigures& band) {
    return band.integratedDbc ? band.clipped : band.requested;
}

const char* const kCsvHeading =
    "file,points,first_hz,last_hz,from_hz,to_hz,integrated_dbc,phase_rad,phase_deg,jitter_s,"
    "residual_fm_hz";

}  // namespace

FiguresWriter::FiguresWriter(FiguresFormat format, std::FILE* out, std::vector<double> spotColumns,
                             FiguresExtras extras)
    : FiguresWriter(format, out, nullptr, std::move(spotColumns), std::move(extras)) {}

FiguresWriter::FiguresWriter(FiguresFormat format, std::ostream& out,
                             std::vector<double> spotColumns, FiguresExtras extras)
    : FiguresWriter(format, nullptr, &out, std::move(spotColumns), std::move(extras)) {}

FiguresWriter::FiguresWriter(FiguresFormat format, std::FILE* file, std::ostream* stream,
                             std::vector<double> spotColumns, FiguresExtras extras)
    : format_(format),
      out_(file),
      stream_(stream),
      spotColumns_(std::move(spotColumns)),
      extras_(std::move(extras)) {
    if (format_ != FiguresFormat::Csv) return;
    std::string heading = kCsvHeading;
    for (double offset : spotColumns_) {
        char text[400];
        const auto result =
            std::to_chars(text, text + sizeof text, offset, std::chars_format::fixed);
        heading.append(",L_").append(text, result.ptr).append("_hz");
    }
    // The columns of spurs and masks follow the error, so that every other column keeps its place.
    heading += ",error";
    if (extras_.spurs) heading += ",spur_count";
    if (extras_.maskFile) {
        heading += ",mask_pass,mask_worst_margin_db,mask_worst_offset_hz,mask_points_over";
    }
    heading += '\n';
    Write(heading);
}

FiguresWriter::~FiguresWriter() {
    if (!finished_) Finish();
}

void FiguresWriter::Write(const std::string& text) {
    // Once the stream has failed (a reader that went away) nothing more is written to it.
    if (!written_) return;
    if (stream_ != nullptr) {
        written_ = static_cast<bool>(
            stream_->write(text.data(), static_cast<std::streamsize>(text.size())));
    } else if (std::fputs(text.c_str(), out_) == EOF) {
        written_ = false;
    }
}

std::string FiguresWriter::Number(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void FiguresWriter::Add(const std::string& file, const TraceReport& report, bool loaded) {
    TraceAnalysis analysis;
    analysis.report = report;
    Add(file, analysis, loaded);
}

void FiguresWriter::Add(const std::string& file, const TraceAnalysis& analysis, bool loaded) {
    switch (format_) {
        case FiguresFormat::Table:
            AddTable(file, analysis, loaded);
            break;
        case FiguresFormat::Csv:
            AddCsv(file, analysis, loaded);
            break;
        case FiguresFormat::Json:
            AddJson(file, analysis, loaded);
            break;
    }
}

void FiguresWriter::AddTable(const std::string& file, const TraceAnalysis& analysis, bool loaded) {
    const TraceReport& report = analysis.report;
    // The name as the run log shows it, control characters escaped, for the terminal's sake.
    std::string head = first_ ? "" : "\n";
    head.append(ShownText::Of(file)).append("\n");
    first_ = false;
    if (!loaded) {
        head += "  not read: " + report.error.value_or("") + "\n";
        Write(head);
        return;
    }
    head += "  points: " + std::to_string(report.points);
    if (report.firstHz) {
        head += ", from " + Number(*report.firstHz) + " Hz to " + Number(*report.lastHz) + " Hz";
    }
    head += '\n';
    if (extras_.normalizedToHz) {
        head += "  levels normalised to a carrier of " + Number(*extras_.normalizedToHz) + " Hz\n";
    }
    if (report.error) head += "  no figures: " + *report.error + "\n";
    Write(head);
    if (report.error) return;

    if (!report.spot.empty()) {
        std::vector<std::vector<std::string>> rows = {{"offset (Hz)", "L (dBc/Hz)"}};
        for (const SpotNoise& spot : report.spot) {
            rows.push_back({Number(spot.offsetHz), spot.dbcHz ? Number(*spot.dbcHz) : "-"});
        }
        Write(Grid(rows, 2));
    }
    std::vector<std::vector<std::string>> rows = {{"from (Hz)", "to (Hz)", "integrated (dBc)",
                                                   "phase (rad)", "phase (deg)", "jitter (s)",
                                                   "residual FM (Hz)"}};
    for (const BandFigures& band : report.bands) {
        const FrequencyBand edges = Edges(band);
        std::vector<std::string> row = {Number(edges.fromHz), Number(edges.toHz)};
        for (const auto& figure :
             {band.integratedDbc, band.phaseRad, band.phaseDeg, band.jitterS, band.residualFmHz}) {
            row.push_back(figure ? Number(*figure) : "-");
        }
        if (band.error) row.push_back("(" + *band.error + ")");
        rows.push_back(std::move(row));
    }
    Write(Grid(rows, 7));

    if (analysis.spurs) {
        if (analysis.spurs->empty()) {
            Write("  spurs: none\n");
        } else {
            std::vector<std::vector<std::string>> spurRows = {
                {"spur at (Hz)", "L (dBc/Hz)", "above floor (dB)", "power (dBc)"}};
            for (const Spur& spur : *analysis.spurs) {
                spurRows.push_back({Number(spur.offsetHz), Number(spur.dbcHz),
                                    Number(spur.aboveFloorDb),
                                    spur.powerDbc ? Number(*spur.powerDbc) : "-"});
            }
            Write(Grid(spurRows, 4));
        }
    }
    if (analysis.mask) {
        const MaskVerdict& verdict = *analysis.mask;
        std::string line = "  mask: pass\n";
        if (!verdict.pass) {
            line = "  mask: FAIL (worst " + Number(*verdict.worstMarginDb) + " dB at " +
                   Number(*verdict.worstOffsetHz) + " Hz, " + std::to_string(verdict.pointsOver) +
                   (verdict.pointsOver == 1 ? " point over)\n" : " points over)\n");
        }
        Write(line);
    }
}

void FiguresWriter::AddCsv(const std::string& file, const TraceAnalysis& analysis, bool loaded) {
    const TraceReport& report = analysis.report;
    // The cells every row of the trace shares: the file (its control characters escaped, as the
    // table shows it) and its range before the band, the levels at the spot columns (asked for in
    // that order) after it; last, why figures are missing.
    std::string start = CsvField(ShownText::Of(file));
    start += ',';
    if (loaded) start += std::to_string(report.points);
    AppendCell(start, report.firstHz);
    AppendCell(start, report.lastHz);
    std::string spots;
    for (std::size_t i = 0; i < spotColumns_.size(); ++i) {
        AppendCell(spots, i < report.spot.size() ? report.spot[i].dbcHz : std::nullopt);
    }
    // After the reason, the cells of spurs and mask, the same on each row of the trace.
    std::string extras;
    if (extras_.spurs) {
        extras += ',';
        if (analysis.spurs) extras += std::to_string(analysis.spurs->size());
    }
    if (extras_.maskFile) {
        const std::optional<MaskVerdict>& verdict = analysis.mask;
        extras += ',';
        if (verdict) extras += verdict->pass ? "pass" : "fail";
        AppendCell(extras, verdict ? verdict->worstMarginDb : std::nullopt);
        AppendCell(extras, verdict ? verdict->worstOffsetHz : std::nullopt);
        extras += ',';
        if (verdict) extras += std::to_string(verdict->pointsOver);
    }
    const auto appendReason = [&extras](std::string& to, const std::optional<std::string>& error) {
        to += ',';
        if (error) to += CsvField(ShownText::Of(*error));
        to += extras;
        to += '\n';
    };

    std::string lines;
    if (report.bands.empty()) {
        lines.append(start).append(",,,,,,,").append(spots);
        appendReason(lines, report.error);
    }
    for (const BandFigures& band : report.bands) {
        const FrequencyBand edges = Edges(band);
        lines += start;
        for (const auto& cell :
             {std::optional<double>(edges.fromHz), std::optional<double>(edges.toHz),
              band.integratedDbc, band.phaseRad, band.phaseDeg, band.jitterS, band.residualFmHz}) {
            AppendCell(lines, cell);
        }
        lines.append(spots);
        appendReason(lines, band.error);
    }
    Write(lines);
}

void FiguresWriter::AddJson(const std::string& file, const TraceAnalysis& analysis, bool loaded) {
    const TraceReport& report = analysis.report;
    Json trace = {{"file", file},
                  {"points", loaded ? Json(report.points) : Json(nullptr)},
                  {"first_hz", JsonNumber(report.firstHz)},
                  {"last_hz", JsonNumber(report.lastHz)},
                  {"error", JsonText(report.error)},
                  {"spot", Json::array()},
                  {"bands", Json::array()}};
    for (const SpotNoise& spot : report.spot) {
        trace["spot"].push_back({{"offset_hz", spot.offsetHz}, {"dbc_hz", JsonNumber(spot.dbcHz)}});
    }
    for (const BandFigures& band : report.bands) {
        const FrequencyBand edges = Edges(band);
        trace["bands"].push_back({{"from_hz", edges.fromHz},
                                  {"to_hz", edges.toHz},
                                  {"integrated_dbc", JsonNumber(band.integratedDbc)},
                                  {"phase_rad", JsonNumber(band.phaseRad)},
                                  {"phase_deg", JsonNumber(band.phaseDeg)},
                                  {"jitter_s", JsonNumber(band.jitterS)},
                                  {"residual_fm_hz", JsonNumber(band.residualFmHz)},
                                  {"error", JsonText(band.error)}});
    }
    if (extras_.normalizedToHz) trace["normalized_to_hz"] = *extras_.normalizedToHz;
    if (extras_.spurs) {
        trace["spurs"] = analysis.spurs ? Json::array() : Json(nullptr);
        for (const Spur& spur : analysis.spurs.value_or(std::vector<Spur>{})) {
            trace["spurs"].push_back({{"offset_hz", spur.offsetHz},
                                      {"dbc_hz", spur.dbcHz},
                                      {"above_floor_db", spur.aboveFloorDb},
                                      {"power_dbc", JsonNumber(spur.powerDbc)}});
        }
    }
    if (extras_.maskFile) {
        const std::optional<MaskVerdict>& verdict = analysis.mask;
        trace["mask"] = {
            {"file", *extras_.maskFile},
            {"pass", verdict ? Json(verdict->pass) : Json(nullptr)},
            {"worst_margin_db", JsonNumber(verdict ? verdict->worstMarginDb : std::nullopt)},
            {"worst_offset_hz", JsonNumber(verdict ? verdict->worstOffsetHz : std::nullopt)},
            {"points_over", verdict ? Json(verdict->pointsOver) : Json(nullptr)}};
    }
    // The object as an element of the array, indented as the whole document would be; a file
    // name that is not UTF-8 is written with U+FFFD in place of its stray bytes. JSON strings
    // hold no line break, so each line of the object is one of the document.
    const std::string object = trace.dump(2, ' ', false, Json::error_handler_t::replace);
    std::string text = jsonItems_ == 0 ? "[\n  " : ",\n  ";
    for (char c : object) {
        text += c;
        if (c == '\n') text += "  ";
    }
    ++jsonItems_;
    Write(text);
}

bool FiguresWriter::Finish() {
    if (format_ == FiguresFormat::Json && !finished_) Write(jsonItems_ == 0 ? "[]\n" : "\n]\n");
    finished_ = true;
    if (stream_ != nullptr) return written_ && static_cast<bool>(stream_->flush());
    return std::fflush(out_) == 0 && written_ && !std::ferror(out_);
}

}  // namespace quorrel
