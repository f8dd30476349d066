// Writes the sample traces of samples/ with the test builder:
//   make_samples FOLDER

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

struct TraceBuilder::Block Sweep(std::vector<TracePoint> points) {
    struct TraceBuilder::Block block;
    block.points = std::move(points);
    return block;
}

// A synthesizer's phase noise: 2,001 log-spaced points from 100 Hz to 10 MHz (400 a decade), a
// 1/f^3 rise close in, a flat in-loop plateau near -98 dBc/Hz out to a loop bandwidth of 100 kHz,
// -40 dB a decade beyond it down to a floor of -150 dBc/Hz, with a little ripple; and three
// spurs: one point 25 dB up at 10 kHz, one 15 dB up near 31.6 kHz, and a run of three points at
// 1 MHz, the reference spur, 30 dB up at its middle.
std::vector<TracePoint> Pll() {
    std::vector<TracePoint> points;
    for (int k = 0; k <= 2000; ++k) {
        const double hz = 100.0 * std::pow(10.0, k / 400.0);
        const double closeIn = 1.0 + std::pow(300.0 / hz, 3.0);
        const double loop = 1.0 + std::pow(hz / 1.0e5, 4.0);
        double db = 10.0 * std::log10(1.6e-10 * closeIn / loop + 1.0e-15) + 0.3 * std::sin(k * 0.9);
        if (k == 800) db += 25.0;
        if (k == 1000) db += 15.0;
        if (k == 1599 || k == 1601) db += 20.0;
        if (k == 1600) db += 30.0;
        points.push_back(
            {static_cast<float>(hz), static_cast<std::int32_t>(std::lround(db * 1000))});
    }
    return points;
}

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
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

        // A synthesizer with spurs, in a folder of its own with a limit mask to judge it by.
        std::filesystem::create_directories(folder + "/pll");
        TraceBuilder().Block(Sweep(Pll())).Write(folder + "/pll/pll.lpt");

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
