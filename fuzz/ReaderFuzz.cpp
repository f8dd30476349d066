// Feeds arbitrary bytes to the trace reader's steps in memory, as the bytes of a trace file, and
// checks what they deliver against a plain reading of the format written here for the purpose.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "core/CsvText.h"
#include "core/TraceReader.h"

namespace quorrel {

namespace {

struct Expected {
    bool loaded = false;
    std::vector<TracePoint> points;
};

// The format read the plain way: the whole file in hand, every offset checked against its size
// in 64-bit arithmetic before a word is taken.
Expected PlainReading(const std::uint8_t* data, std::size_t size) {
    const auto word = [data](std::uint64_t at) {
        return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
               (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
    };
    const auto fits = [size](std::uint64_t at, std::uint64_t length) {
        return at <= size && size - at >= length;
    };
    Expected expected;
    if (!fits(0, 24) || word(0) != 0 || word(4) < 24 || word(12) != 0xFD6E7F7A || word(16) == 0) {
        return expected;
    }
    std::uint64_t at = word(4);
    bool found = false;
    for (std::uint64_t i = 0; i < word(16) && fits(at, 28); ++i) {
        const std::uint32_t length = word(at);
        const auto count = static_cast<std::int32_t>(word(at + 8));
        const bool valid = length >= 28 && word(at + 12) == 2 && word(at + 16) == 0 &&
                           word(at + 24) == 0x49B0F6AE && count >= 0 && count <= 32000;
        at += 28;
        if (!valid) continue;
        at += length - 28;
        const std::uint64_t n = static_cast<std::uint64_t>(count);
        if (n != 0 && !fits(at, 8 * n)) return {};  // an empty block needs no bytes at all
        expected.points.resize(n);
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint32_t x = word(at + 4 * k);
            std::memcpy(&expected.points[k].xHz, &x, sizeof x);
            expected.points[k].yMilliDbHz = static_cast<std::int32_t>(word(at + 4 * (n + k)));
        }
        at += 8 * n;
        found = true;
    }
    expected.loaded = found;
    if (!found) expected.points.clear();
    return expected;
}

bool SamePoints(const std::vector<TracePoint>& a, const std::vector<TracePoint>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

}  // namespace

}  // namespace quorrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    ByteReader bytes(std::span<const unsigned char>(data, size));
    std::vector<TracePoint> points;
    const TraceReader::Result read = TraceReader::Read(bytes, points);
    const Expected expected = PlainReading(data, size);

    // No memory failure can happen here: the walk loads exactly when the plain reading does,
    // and then delivers the same block, bit for bit; a failure says why.
    if (read.outcome == TraceReader::Outcome::NoMemory) std::abort();
    const bool loaded = read.outcome == TraceReader::Outcome::Loaded;
    if (loaded != expected.loaded) std::abort();
    if (!loaded) {
        if (read.error.empty()) std::abort();
        return 0;
    }
    if (!SamePoints(points, expected.points)) std::abort();
    if (points.size() > static_cast<std::size_t>(TraceReader::kMaxPointCount)) std::abort();

    const std::string text = CsvText::Format(points);
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    if (lines != points.size() + 1) std::abort();
    return 0;
}
