#include "core/CsvText.h"

#include <cstring>

#include "core/FixedFormat.h"

namespace quorrel {

namespace {

constexpr char kHeader[] = "X (Hz),Y (dB/Hz)\r\n";
// Longest data line: two numbers, ", " and CR LF.
constexpr std::size_t kMaxLine = 2 * FixedFormat::kMaxLength + 4;
// A typical line ("12345.678711, -123.456000" and CR LF) is under 32 bytes.
constexpr std::size_t kTypicalLine = 32;

}  // namespace

std::string CsvText::Format(const std::vector<TracePoint>& points) {
    std::string text;
    Format(points, text);
    return text;
}

void CsvText::Format(const std::vector<TracePoint>& points, std::string& text) {
    text.clear();
    text.reserve(sizeof kHeader - 1 + points.size() * kTypicalLine);
    text.append(kHeader, sizeof kHeader - 1);

    // Lines are written into a block on the stack and appended a block at a time.
    char block[16384];
    char* const flushAt = block + sizeof block - kMaxLine;
    char* end = block;
    for (const TracePoint& p : points) {
        end = FixedFormat::Float(end, p.xHz);
        std::memcpy(end, ", ", 2);
        end = FixedFormat::Milli(end + 2, p.yMilliDbHz);
        std::memcpy(end, "\r\n", 2);
        end += 2;
        if (end > flushAt) {
            text.append(block, end);
            end = block;
        }
    }
    text.append(block, end);
}

}  // namespace quorrel
