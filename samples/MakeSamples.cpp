// Writes the sample traces of samples/ with the test builder:
//   make_samples FOLDER

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "TraceBuilder.h"

namespace {

struct TraceBuilder::Block Sweep(std::vector<TracePoint> points) {
    struct TraceBuilder::Block block;
    block.points = std::move(points);
    return block;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: make_samples FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        // A realistic phase-noise curve: 3,200 log-spaced points, 10 Hz to 10 MHz, falling from
        // -80 to -160 dB/Hz.
        TraceBuilder().Block(Sweep(TraceBuilder::Curve(3200))).Write(folder + "/run1.lpt");

        // A shorter, quieter measurement, with an extension in upper case.
        TraceBuilder()
            .Block(Sweep(TraceBuilder::Curve(801, 100.0, 1.0e6, -95.0, -150.0)))
            .Write(folder + "/run2.LPT");

        // Three sweeps in one file, the second with a longer block header; the reader delivers
        // the last one (201 points, 1 kHz to 100 kHz).
        struct TraceBuilder::Block longHeader = Sweep(TraceBuilder::Curve(101, 10.0, 1.0e7));
        longHeader.headerLength = 40;
        TraceBuilder()
            .Block(Sweep(TraceBuilder::Curve(11, 10.0, 1.0e7)))
            .Block(longHeader)
            .Block(Sweep(TraceBuilder::Curve(201, 1.0e3, 1.0e5, -110.0, -140.0)))
            .Write(folder + "/sweeps.lpt");

        // A text file that carries the trace extension but is no trace.
        const std::string text = "Bench notes: remeasure run 3 after warm-up.\n";
        WriteBytes(folder + "/not-a-trace.lpt",
                   std::vector<unsigned char>(text.begin(), text.end()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_samples: %s\n", e.what());
        return 1;
    }
    return 0;
}
