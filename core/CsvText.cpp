#include "CsvText.h"

#include "FixedFormat.h"

std::string CsvText::Format(const std::vector<TracePoint>& points) {
    std::string text = "X (Hz),Y (dB/Hz)\r\n";
    char buffer[2 * FixedFormat::kMaxLength + 4];
    for (const TracePoint& p : points) {
        char* end = FixedFormat::Float(buffer, p.xHz);
        *end++ = ',';
        *end++ = ' ';
        end = FixedFormat::Milli(end, p.yMilliDbHz);
        *end++ = '\r';
        *end++ = '\n';
        text.append(buffer, end);
    }
    return text;
}
