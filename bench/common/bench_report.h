#pragma once
// What every benchmark's main() shares: run the registered benchmarks with a
// reporter that keeps each repetition's time per iteration, then print ours next to
// the reference measured in the same run as the median ratio of paired repetitions.
//
// Unless the command line says otherwise, each benchmark runs 5 repetitions and the
// repetitions of all benchmarks are interleaved in random order, so that repetition i
// of ours and repetition i of its reference ran at about the same time and under the
// same load: their ratio is a pair, and the median of the pairs does not jump with
// one slow moment of a shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zuvo_bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The console output as usual, plus the real time per iteration of every repetition
// that did not fail, by benchmark name, in the order they ran.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                times_[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
                for (const auto& [counter, value] : run.counters)
                    counters_[run.benchmark_name()][counter] = value.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // A counter of the benchmark's last repetition that did not fail; 0 when none has it.
    double counterOf(const std::string& name, const std::string& counter) const
    {
        for (const auto& [runName, c] : counters_)
            if (runName == name || runName.rfind(name + "/", 0) == 0) {
                const auto it = c.find(counter);
                return it == c.end() ? 0.0 : it->second;
            }
        return 0.0;
    }

    // The repetition times of the benchmark registered as `name`; names carry their
    // settings ("BM_Pack/iterations:3"), so a name followed by '/' matches too. Empty
    // when it did not run.
    std::vector<double> timesOf(const std::string& name) const
    {
        for (const auto& [runName, t] : times_)
            if (runName == name || runName.rfind(name + "/", 0) == 0)
                return t;
        return {};
    }

    // The median time of the benchmark; 0 when it did not run.
    double timeOf(const std::string& name) const { return median(timesOf(name)); }

private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

// Ours next to its reference; valid when both ran. `ours` and `ref` are the median
// times; ratio() is the median of the paired ratios ours[i] / ref[i].
struct Comparison {
    double ours = 0;
    double ref = 0;
    std::vector<double> pairs;
    explicit operator bool() const { return ours > 0 && ref > 0 && !pairs.empty(); }
    double ratio() const { return median(pairs); }
};

// Times of ours against times of a reference, repetition i with repetition i.
inline Comparison comparePaired(const std::vector<double>& a, const std::vector<double>& b)
{
    Comparison c{median(a), median(b), {}};
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (b[i] > 0)
            c.pairs.push_back(a[i] / b[i]);
    return c;
}

inline Comparison compare(const RecordingReporter& r, const std::string& ours, const std::string& ref)
{
    return comparePaired(r.timesOf(ours), r.timesOf(ref));
}

// A document next to its two references, measured in the same run: the raw read alone
// (`raw`) and the raw read followed by bzip2 -9 of the document's packet on one core
// (`rawBzip2`, run by referenceLoop with the packet). The counters "statements" and
// "prepared" of the document's benchmark and "packet" and "bzip2" of the second
// reference are printed beside them. Prints nothing when a benchmark did not run.
inline void printDocument(const RecordingReporter& r, const std::string& what, const std::string& document,
                          const std::string& raw, const std::string& rawBzip2, const char* refName)
{
    const Comparison toRaw = compare(r, document, raw), toBzip2 = compare(r, document, rawBzip2);
    if (!toRaw || !toBzip2)
        return;
    std::printf("%s: %.1f ms (%.0f statements run, %.0f prepared)\n", what.c_str(), toRaw.ours,
                r.counterOf(document, "statements"), r.counterOf(document, "prepared"));
    std::printf("  %s %.2f ms: ratio document/raw %.2f\n", refName, toRaw.ref, toRaw.ratio());
    std::printf("  %s + bzip2 -9 of its packet on one core (%.0f bytes to %.0f) %.1f ms: ratio "
                "document/(raw + bzip2) %.2f\n",
                refName, r.counterOf(rawBzip2, "packet"), r.counterOf(rawBzip2, "bzip2"), toBzip2.ref, toBzip2.ratio());
}

// The command line with the defaults above added where it does not set them.
class DefaultArguments {
public:
    DefaultArguments(int argc, char** argv)
    {
        args_.assign(argv, argv + argc);
        add(argc, argv, "--benchmark_repetitions", "--benchmark_repetitions=5");
        add(argc, argv, "--benchmark_enable_random_interleaving", "--benchmark_enable_random_interleaving=true");
        count_ = int(args_.size());
    }
    int& argc() { return count_; }
    char** argv() { return args_.data(); }

private:
    void add(int argc, char** argv, const char* flag, const char* value)
    {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                return;
        args_.push_back(const_cast<char*>(value));
    }
    std::vector<char*> args_;
    int count_ = 0;
};

// Parses the command line, calls `prepare` (what must be built outside the
// timings), runs the benchmarks the command line selects into `reporter` and
// shuts the library down.
template <typename Prepare> void runBenchmarks(int& argc, char** argv, RecordingReporter& reporter, Prepare&& prepare)
{
    DefaultArguments args(argc, argv);
    benchmark::Initialize(&args.argc(), args.argv());
    prepare();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

inline void runBenchmarks(int& argc, char** argv, RecordingReporter& reporter)
{
    runBenchmarks(argc, argv, reporter, [] {});
}

}  // namespace zuvo_bench
