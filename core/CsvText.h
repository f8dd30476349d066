#pragma once

#include <string>
#include <vector>

#include "core/TracePoint.h"

namespace quorrel {

// The bytes of a CSV file for a trace: the header line "X (Hz),Y (dB/Hz)", then one "%f, %f"
// line per point, every line ending in CR LF, nothing after the last line.
namespace CsvText {
std::string Format(const std::vector<TracePoint>& points);
// The same into `text`, whose memory is used again where it is large enough.
void Format(const std::vector<TracePoint>& points, std::string& text);
}  // namespace CsvText

}  // namespace quorrel
