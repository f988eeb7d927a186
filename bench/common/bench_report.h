#pragma once
// What every benchmark's main() shares: run the registered benchmarks with a
// reporter that keeps each one's time per iteration, then look the times up to
// print ours next to the reference measured in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zuvo_bench {

// The console output as usual, plus the real time per iteration of every run
// that did not fail, by benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of the benchmark registered as `name`; names carry their settings
    // ("BM_Pack/iterations:3"), so a name followed by '/' matches too. 0 when it did not run.
    double timeOf(const std::string& name) const
    {
        for (const auto& [runName, t] : times_)
            if (runName == name || runName.rfind(name + "/", 0) == 0)
                return t;
        return 0.0;
    }

private:
    std::map<std::string, double> times_;
};

// Ours next to its reference; valid when both ran.
struct Comparison {
    double ours = 0;
    double ref = 0;
    explicit operator bool() const { return ours > 0 && ref > 0; }
    double ratio() const { return ours / ref; }
};

inline Comparison compare(const RecordingReporter& r, const std::string& ours, const std::string& ref)
{
    return {r.timeOf(ours), r.timeOf(ref)};
}

// Parses the command line, calls `prepare` (what must be built outside the
// timings), runs the benchmarks the command line selects into `reporter` and
// shuts the library down.
template <typename Prepare> void runBenchmarks(int& argc, char** argv, RecordingReporter& reporter, Prepare&& prepare)
{
    benchmark::Initialize(&argc, argv);
    prepare();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

inline void runBenchmarks(int& argc, char** argv, RecordingReporter& reporter)
{
    runBenchmarks(argc, argv, reporter, [] {});
}

}  // namespace zuvo_bench
