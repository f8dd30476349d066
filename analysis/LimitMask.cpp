#include "LimitMask.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "DecimalNumber.h"
#include "FrequencyNotation.h"
#include "NotRegularFile.h"
#include "Utf8Path.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    const std::size_t from = text.find_first_not_of(" \t");
    if (from == text.npos) return {};
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

}  // namespace

std::optional<LimitMask> LimitMask::Parse(std::string_view text, std::string& error) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<MaskPoint> points;
    for (std::size_t number = 1;; ++number) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = Trimmed(line);
        const std::string at = "line " + std::to_string(number) + ": ";
        if (!line.empty() && line.front() != '#') {
            const std::size_t comma = line.find(',');
            if (comma == line.npos || line.find(',', comma + 1) != line.npos) {
                error = at + "a mask line is OFFSET,LIMIT, two fields and one comma";
                return std::nullopt;
            }
            const std::optional<double> offset =
                FrequencyNotation::Parse(Trimmed(line.substr(0, comma)));
            if (!offset) {
                error = at + "the offset is not a frequency in Hz (such as 1000, 1e6, 12k, 1.875M)";
                return std::nullopt;
            }
            if (!(*offset > 0)) {
                error = at + "the offset must be above 0 Hz";
                return std::nullopt;
            }
            if (!points.empty() && !(*offset > points.back().offsetHz)) {
                error = at + "the offset must be above the one on the line before";
                return std::nullopt;
            }
            const std::optional<double> limit =
                DecimalNumber::Parse(Trimmed(line.substr(comma + 1)));
            if (!limit) {
                error = at + "the limit is not a number in dBc/Hz (such as -80 or -112.5)";
                return std::nullopt;
            }
            points.push_back({*offset, *limit});
        }
        if (end == text.npos) break;
        text.remove_prefix(end + 1);
    }
    if (points.size() < 2) {
        error = "a mask needs at least two points";
        return std::nullopt;
    }
    return LimitMask(std::move(points));
}

LimitMask::LimitMask(std::vector<MaskPoint> points) : points_(std::move(points)) {
    for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
        const MaskPoint& a = points_[i];
        const MaskPoint& b = points_[i + 1];
        slopes_.push_back((b.limitDbcHz - a.limitDbcHz) / std::log(b.offsetHz / a.offsetHz));
    }
}

std::optional<LimitMask> LimitMask::Load(const std::string& path, std::string& error) {
    const std::filesystem::path file = Utf8Path::ToPath(path);
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(file, code);
    if (status.type() == std::filesystem::file_type::not_found) {
        error = "no such file";
        return std::nullopt;
    }
    if (!code && !std::filesystem::is_regular_file(status)) {
        error = NotRegularFile::kReason;
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        error = "the file cannot be read";
        return std::nullopt;
    }
    return Parse(text, error);
}

double LimitMask::Limit(std::size_t i, double offsetHz) const {
    const MaskPoint& a = points_[i];
    const MaskPoint& b = points_[i + 1];
    if (offsetHz == a.offsetHz) return a.limitDbcHz;
    if (offsetHz == b.offsetHz) return b.limitDbcHz;
    return a.limitDbcHz + slopes_[i] * std::log(offsetHz / a.offsetHz);
}

std::optional<double> LimitMask::LimitAt(double offsetHz) const {
    if (!(offsetHz >= points_.front().offsetHz && offsetHz <= points_.back().offsetHz)) {
        return std::nullopt;
    }
    const auto above =
        std::upper_bound(points_.begin(), points_.end(), offsetHz,
                         [](double f, const MaskPoint& point) { return f < point.offsetHz; });
    return Limit(
        std::min(static_cast<std::size_t>(above - points_.begin()) - 1, points_.size() - 2),
        offsetHz);
}

template <typename LevelOf>
MaskVerdict LimitMask::JudgeLevels(const std::vector<TracePoint>& points, LevelOf level) const {
    MaskVerdict verdict;
    std::size_t segment = 0;  // the one that held the point before: offsets mostly increase
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double offset = points[k].xHz;
        if (!(offset >= points_.front().offsetHz && offset <= points_.back().offsetHz)) continue;
        if (offset < points_[segment].offsetHz) segment = 0;
        while (offset > points_[segment + 1].offsetHz) ++segment;
        const double margin = Limit(segment, offset) - level(k);
        if (margin < 0) {
            verdict.pass = false;
            ++verdict.pointsOver;
        }
        if (!verdict.worstMarginDb || margin < *verdict.worstMarginDb ||
            (margin == *verdict.worstMarginDb && offset < *verdict.worstOffsetHz)) {
            verdict.worstMarginDb = margin;
            verdict.worstOffsetHz = offset;
        }
    }
    return verdict;
}

MaskVerdict LimitMask::Judge(const std::vector<TracePoint>& points, double shiftDb) const {
    return JudgeLevels(points,
                       [&](std::size_t k) { return points[k].yMilliDbHz / 1000.0 + shiftDb; });
}

MaskVerdict LimitMask::Judge(const std::vector<TracePoint>& points,
                             const std::vector<double>& levelsDbcHz) const {
    return JudgeLevels(points, [&](std::size_t k) { return levelsDbcHz[k]; });
}
