// The in-process pairs: every .cpp in bench/ is linked into vantile_bench. They time data
// code against the standard library only, where that is a true floor; what a user feels of
// the windows is timed end to end by bench/feel.
//
// How a file adds a measurement: register two Google Benchmark functions whose
// names are "<Pair>/ours" and "<Pair>/baseline", for example
//     BENCHMARK(NumberTextOurs)->Name("NumberText/ours");
//     BENCHMARK(NumberTextBaseline)->Name("NumberText/baseline");
// Both run in this process, repeated and interleaved at random, and the table printed
// at the end gives for each pair the median time of each side and
// ratio = median ours / median baseline, next to the pair's target (Targets below).
// The program exits 1 when a pair's ratio misses its target.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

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
    {"NumberText", 1.25}, {"ParseLeadingNumber", 1.5}, {"Load101", 2.0},
};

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

// Keeps every repetition's time per iteration; only the ratios are printed, since a time
// on this shared machine means nothing beside a baseline of the same moment.
class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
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

    /// Prints the table; false when a pair missed its target or has no times.
    bool PrintTable() const
    {
        bool ok = true;
        std::printf("\n%-22s %8s %8s %4s\n", "pair", "ratio", "target", "n");
        for (const auto& [pair, own] : m_pairs) {
            const PairTimes& times = own;
            const double ours = Median(times.ours);
            const double baseline = Median(times.baseline);
            const auto target = Targets.find(pair);
            char targetText[16] = "-";
            if (target != Targets.end())
                std::snprintf(targetText, sizeof targetText, "<= %.2f", target->second);
            if (ours <= 0.0 || baseline <= 0.0) {
                std::printf("%-22s %8s %8s\n", pair.c_str(), "missing", targetText);
                ok = false;
                continue;
            }
            const double ratio = ours / baseline;
            const bool missed = target != Targets.end() && ratio > target->second;
            std::printf("%-22s %8.2f %8s %4zu%s\n", pair.c_str(), ratio, targetText,
                        std::min(times.ours.size(), times.baseline.size()),
                        missed ? "  over target" : "");
            ok = ok && !missed;
        }
        return ok;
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
    QCoreApplication app(argc, argv);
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
    const bool ok = reporter.PrintTable();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
