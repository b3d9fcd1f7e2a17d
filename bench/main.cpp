// The benchmark program: every .cpp in bench/ is linked into vantile_bench.
//
// How a file adds a measurement: register two Google Benchmark functions whose
// names are "<Pair>/ours" and "<Pair>/baseline", for example
//     BENCHMARK(NumberTextOurs)->Name("NumberText/ours");
//     BENCHMARK(NumberTextBaseline)->Name("NumberText/baseline");
// Both run in this process, one after the other, and the table printed at the
// end gives ratio = ours / baseline for each pair.
// Benchmarks of widgets may assume a QApplication: when the graph library is
// linked (VANTILE_BENCH_WIDGETS), main creates one, on the offscreen platform
// unless a display is set; otherwise only a QCoreApplication exists.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#ifdef VANTILE_BENCH_WIDGETS
#include <QApplication>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

struct PairTimes {
    double ours = 0.0;
    double baseline = 0.0;
};

// Shows the usual console output and keeps the time per iteration of each pair.
class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            const std::size_t slash = name.rfind('/');
            if (slash == std::string::npos)
                continue;
            const std::string side = name.substr(slash + 1);
            PairTimes& times = m_pairs[name.substr(0, slash)];
            if (side == "ours")
                times.ours = run.GetAdjustedRealTime();
            else if (side == "baseline")
                times.baseline = run.GetAdjustedRealTime();
        }
    }

    void PrintTable() const
    {
        std::printf("\n%-28s %8s\n", "pair (ours / baseline)", "ratio");
        for (const auto& [pair, times] : m_pairs) {
            if (times.ours <= 0.0 || times.baseline <= 0.0) {
                std::printf("%-28s %8s\n", pair.c_str(), "missing");
                continue;
            }
            const double ratio = times.ours / times.baseline;
            std::printf("%-28s %8.2f\n", pair.c_str(), ratio);
        }
    }

private:
    std::map<std::string, PairTimes> m_pairs;
};

} // namespace

int main(int argc, char** argv)
{
#ifdef VANTILE_BENCH_WIDGETS
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
