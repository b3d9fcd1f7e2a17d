// The benchmark program: every .cpp in bench/ is linked into vantile_bench.
//
// How a file adds a measurement: register two Google Benchmark functions whose
// names are "<Pair>/ours" and "<Pair>/baseline", for example
//     BENCHMARK(NumberTextOurs)->Name("NumberText/ours");
//     BENCHMARK(NumberTextBaseline)->Name("NumberText/baseline");
// Both run in this process, repeated and interleaved at random, and the table printed
// at the end gives for each pair the median time of each side and
// ratio = median ours / median baseline, next to the pair's target (Targets below).
// A pair may borrow another pair's ours instead of timing its own (SharedOurs below).
// Benchmarks of widgets may assume a QApplication: when the graph library is
// linked (VANTILE_BENCH_WIDGETS), main creates one, on the offscreen platform
// unless a display is set, with the program's fonts; otherwise only a
// QCoreApplication exists.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#ifdef VANTILE_BENCH_WIDGETS
#include <QApplication>

#include "ui/accessible.h"
#include "ui/compositionguard.h"
#include "app/startup.h"
#include "ui/controls.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The most a pair's ratio may be; pairs not listed have none.
const std::map<std::string, double> Targets = {
    {"NumberText", 1.25},       {"ParseLeadingNumber", 1.5}, {"Save101", 1.2},
    {"Load101", 5.0},           {"Plot1", 1.05},             {"Plot10", 1.05},
    {"Plot100", 1.05},          {"GridDraw", 2.0},           {"RepaintAfterGrids", 1.05},
    {"StartUp", 1.2},           {"FirstPaint", 1.05},
};

// Pairs that time only a baseline and compare it with another pair's ours, so that one
// measurement of our code is set against two floors.
const std::map<std::string, std::string> SharedOurs = {{"SaveNoFolderSync101", "Save101"},
                                                       {"FirstPaintBare", "FirstPaint"}};

struct PairTimes {
    std::vector<double> ours;
    std::vector<double> baseline;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Shows the usual console output and keeps every repetition's time per iteration.
class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const std::size_t slash = name.rfind('/');
            if (slash == std::string::npos)
                continue;
            const std::string side = name.substr(slash + 1);
            PairTimes& times = m_pairs[name.substr(0, slash)];
            if (side == "ours")
                times.ours.push_back(run.GetAdjustedRealTime() * Scale(run.time_unit));
            else if (side == "baseline")
                times.baseline.push_back(run.GetAdjustedRealTime() * Scale(run.time_unit));
        }
    }

    void PrintTable() const
    {
        std::printf("\n%-22s %12s %12s %8s %8s %4s\n", "pair", "ours (µs)", "base (µs)", "ratio",
                    "target", "n");
        for (const auto& [pair, own] : m_pairs) {
            PairTimes times = own;
            if (const auto shared = SharedOurs.find(pair); shared != SharedOurs.end() && times.ours.empty()) {
                if (const auto from = m_pairs.find(shared->second); from != m_pairs.end())
                    times.ours = from->second.ours;
            }
            const double ours = Median(times.ours);
            const double baseline = Median(times.baseline);
            const auto target = Targets.find(pair);
            char targetText[16] = "-";
            if (target != Targets.end())
                std::snprintf(targetText, sizeof targetText, "<= %.2f", target->second);
            if (ours <= 0.0 || baseline <= 0.0) {
                std::printf("%-22s %12s %12s %8s %8s\n", pair.c_str(), "", "", "missing",
                            targetText);
                continue;
            }
            const double ratio = ours / baseline;
            const bool missed = target != Targets.end() && ratio > target->second;
            std::printf("%-22s %12.3f %12.3f %8.2f %8s %4zu%s\n", pair.c_str(), ours / 1e3,
                        baseline / 1e3, ratio, targetText,
                        std::min(times.ours.size(), times.baseline.size()),
                        missed ? "  over target" : "");
        }
    }

private:
    // To nanoseconds.
    static double Scale(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kNanosecond:
            break;
        }
        return 1.0;
    }

    std::map<std::string, PairTimes> m_pairs;
};

bool HasFlag(int argc, char** argv, const char* prefix)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef VANTILE_BENCH_WIDGETS
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The windows are built as the program builds them, with what it installs first.
    vantile::InstallFonts();
    vantile::InstallAccessibleFactory();
    vantile::CompositionGuard compositionGuard(app);
#else
    QCoreApplication app(argc, argv);
#endif
    // Medians of repetitions, interleaved so that a noisy moment of this shared machine
    // does not fall on one side of a pair only. The command line may say otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string minTime = "--benchmark_min_time=0.05";
    if (!HasFlag(argc, argv, "--benchmark_repetitions"))
        args.push_back(repetitions.data());
    if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving"))
        args.push_back(interleave.data());
    if (!HasFlag(argc, argv, "--benchmark_min_time"))
        args.push_back(minTime.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
