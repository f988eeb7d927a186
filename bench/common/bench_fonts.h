#pragma once
// The benchmarks of what lays text out in its fonts (the sheets' row heights, the
// cards): the program runs them as a GUI application without a display.
#include "common/bench_report.h"

#include <QGuiApplication>

#include <utility>

namespace zuvo_bench {

template <typename Prepare>
void runBenchmarksInFonts(int& argc, char** argv, RecordingReporter& reporter, Prepare&& prepare)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    runBenchmarks(argc, argv, reporter, std::forward<Prepare>(prepare));
}

inline void runBenchmarksInFonts(int& argc, char** argv, RecordingReporter& reporter)
{
    runBenchmarksInFonts(argc, argv, reporter, [] {});
}

}  // namespace zuvo_bench
