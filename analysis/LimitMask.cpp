#include "analysis/LimitMask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "analysis/DecimalNumber.h"
#include "analysis/FrequencyNotation.h"
#include "core/NotRegularFile.h"
#include "core/Utf8Path.h"

namespace quorrel {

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
        lows_.push_back(std::min(a.limitDbcHz, b.limitDbcHz));
        highs_.push_back(std::max(a.limitDbcHz, b.limitDbcHz));
        sizes_.push_back(std::max(std::abs(a.limitDbcHz), std::abs(b.limitDbcHz)));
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

template <typename LevelOf, typename RoughLevelOf>
MaskVerdict LimitMask::JudgeLevels(const std::vector<TracePoint>& points, LevelOf level,
                                   RoughLevelOf roughLevel) const {
    // Each point inside the mask, with the segment that holds it (offsets mostly increase, so
    // the one that held the point before is looked at first) and its level to within a few
    // parts in 1e16, which the slack below more than covers.
    const auto eachInside = [&](auto&& take) {
        std::size_t segment = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double offset = points[k].xHz;
            if (!(offset >= points_.front().offsetHz && offset <= points_.back().offsetHz)) {
                continue;
            }
            if (offset < points_[segment].offsetHz) segment = 0;
            while (offset > points_[segment + 1].offsetHz) ++segment;
            take(segment, offset, k, roughLevel(k));
        }
    };
    // What rounding may take from or add to the limit at a point, against its segment's ends.
    const auto slack = [&](std::size_t segment, double levelDb) {
        return 1e-12 * (sizes_[segment] + std::abs(levelDb));
    };

    // No margin is above its segment's highest limit less the level, so neither is the worst.
    double worstAtMost = std::numeric_limits<double>::infinity();
    eachInside([&](std::size_t segment, double, std::size_t, double levelDb) {
        worstAtMost = std::min(worstAtMost, highs_[segment] - levelDb + slack(segment, levelDb));
    });
    // A point whose margin is, by its segment's lowest limit, plainly above 0 and above that
    // bound is neither over nor the worst: most points of a trace, spared the logarithm.
    const double above = std::max(worstAtMost, 0.0);
    MaskVerdict verdict;
    eachInside([&](std::size_t segment, double offset, std::size_t k, double roughDb) {
        if (lows_[segment] - roughDb - slack(segment, roughDb) > above) return;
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
    });
    return verdict;
}

MaskVerdict LimitMask::Judge(const std::vector<TracePoint>& points, double shiftDb) const {
    const auto level = [&](std::size_t k) { return points[k].yMilliDbHz / 1000.0 + shiftDb; };
    const auto byOffset = [](const TracePoint& a, const TracePoint& b) { return a.xHz < b.xHz; };
    if (!std::is_sorted(points.begin(), points.end(), byOffset)) {
        return JudgeLevels(points, level,
                           [&](std::size_t k) { return points[k].yMilliDbHz * 0.001 + shiftDb; });
    }

    // Offsets in order, as a trace's are: each segment's points are a run of the trace, and the
    // highest level of each run bounds the worst margin from above. A run's points then need the
    // limit itself (a logarithm) only where they come near that bound or above the limit.
    const std::size_t segments = points_.size() - 1;
    std::vector<std::size_t> ends(segments + 1);  // segment s holds the points ends[s] .. ends[s+1]
    ends[0] =
        static_cast<std::size_t>(std::partition_point(points.begin(), points.end(),
                                                      [&](const TracePoint& p) {
                                                          return p.xHz < points_.front().offsetHz;
                                                      }) -
                                 points.begin());
    double worstAtMost = std::numeric_limits<double>::infinity();
    for (std::size_t s = 0; s < segments; ++s) {
        const double to = points_[s + 1].offsetHz;
        ends[s + 1] = static_cast<std::size_t>(
            std::partition_point(points.begin() + static_cast<std::ptrdiff_t>(ends[s]),
                                 points.end(), [&](const TracePoint& p) { return p.xHz <= to; }) -
            points.begin());
        std::int32_t highest = std::numeric_limits<std::int32_t>::min();
        for (std::size_t k = ends[s]; k < ends[s + 1]; ++k) {
            highest = std::max(highest, points[k].yMilliDbHz);
        }
        if (ends[s] == ends[s + 1]) continue;
        const double levelDb = highest * 0.001 + shiftDb;
        worstAtMost = std::min(
            worstAtMost, highs_[s] - levelDb + 1e-12 * (sizes_[s] + std::abs(levelDb)) + 1e-300);
    }
    const double above = std::max(worstAtMost, 0.0);

    MaskVerdict verdict;
    for (std::size_t s = 0; s < segments; ++s) {
        // Levels below `floor` (thousandths of dB) lie so far under the segment's lowest limit
        // that the test below would pass them over: an integer comparison does it for them. The
        // distance kept from that test's edge covers its slack and the rounding of a level.
        const double edgeDb = lows_[s] - above;
        const double keptDb = 1e-6 * (1 + std::abs(edgeDb) + std::abs(shiftDb) + sizes_[s]);
        const double floorMilli = std::floor((edgeDb - keptDb - shiftDb) * 1000) - 1;
        const std::int32_t floor =
            !(floorMilli > std::numeric_limits<std::int32_t>::min())
                ? std::numeric_limits<std::int32_t>::min()
                : static_cast<std::int32_t>(
                      std::min<double>(floorMilli, std::numeric_limits<std::int32_t>::max()));
        for (std::size_t k = ends[s]; k < ends[s + 1]; ++k) {
            if (points[k].yMilliDbHz < floor) continue;
            const double roughDb = points[k].yMilliDbHz * 0.001 + shiftDb;
            if (lows_[s] - roughDb - 1e-12 * (sizes_[s] + std::abs(roughDb)) > above) continue;
            const double offset = points[k].xHz;
            const double margin = Limit(s, offset) - level(k);
            if (margin < 0) {
                verdict.pass = false;
                ++verdict.pointsOver;
            }
            if (!verdict.worstMarginDb || margin < *verdict.worstMarginDb) {
                verdict.worstMarginDb = margin;
                verdict.worstOffsetHz = offset;
            }
        }
    }
    return verdict;
}

MaskVerdict LimitMask::Judge(const std::vector<TracePoint>& points,
                             const std::vector<double>& levelsDbcHz) const {
    const auto level = [&](std::size_t k) { return levelsDbcHz[k]; };
    return JudgeLevels(points, level, level);
}

}  // namespace quorrel
