// Feeds arbitrary bytes to the trace reader through a file, as a user's trace reaches it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CTraceData.h"
#include "CsvText.h"
#include "WarningHook.h"

namespace {

const std::string& TracePath() {
    static const std::string path = [] {
        std::random_device device;
        const std::string name =
            "quorrel-fuzz-" + std::to_string(device()) + "-" + std::to_string(device()) + ".lpt";
        return (std::filesystem::temp_directory_path() / name).string();
    }();
    return path;
}

void RemoveTrace() {
    std::remove(TracePath().c_str());
}

bool SamePoints(const std::vector<TracePoint>& a, const std::vector<TracePoint>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WarningHook::Install([](std::string_view, std::string_view) {});
    std::atexit(RemoveTrace);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(TracePath().c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();

    const std::vector<TracePoint> earlier = {{7.0f, 7}};
    CTraceData trace;
    trace.points = earlier;
    std::string path = TracePath();
    const bool loaded = trace.LoadTrace(path.data());

    // A failed load (no memory failure can happen here) leaves the points as they were; a load
    // delivers one block of at most 32000 points.
    if (!loaded && !SamePoints(trace.points, earlier)) std::abort();
    if (trace.points.size() > 32000) std::abort();
    if (loaded) {
        const std::string text = CsvText::Format(trace.points);
        std::size_t lines = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 2)) {
            ++lines;
        }
        if (lines != trace.points.size() + 1) std::abort();
    }
    return 0;
}
