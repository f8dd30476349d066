#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

namespace quorrel {

// Runs the benchmarks of a program that opens windows, on the offscreen platform unless told
// otherwise; Qt sees only the program's name. False when an argument was not understood.
inline bool RunWindowBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

}  // namespace quorrel
