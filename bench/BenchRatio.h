#pragma once
// Shared by the benchmarks that compare an operator with OpenCV: records the
// time per iteration of every run by name (each repetition a run) and prints
// the ratio of the medians, ours / OpenCV, per pair.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pxbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                std::vector<double>& all = m_runs[r.benchmark_name()];
                all.push_back(r.GetAdjustedRealTime());
                m_times[r.benchmark_name()] = Median(all);
            }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    // The median time per iteration of each name over its repetitions.
    const std::map<std::string, double>& Times() const { return m_times; }
    size_t Repetitions(const std::string& name) const {
        const auto it = m_runs.find(name);
        return it == m_runs.end() ? 0 : it->second.size();
    }

    // Pairs named BM_<what>_Ours... and BM_<what>_OpenCV...
    void PrintOursOpenCV(const char* title, int labelWidth) const {
        std::printf("\nratio ours / OpenCV, medians over repetitions (%s)\n", title);
        for (const auto& kv : m_times) {
            const std::string& name = kv.first;
            const size_t at = name.find("_Ours");
            if (at == std::string::npos) continue;
            std::string other = name;
            other.replace(at, 5, "_OpenCV");
            const auto it = m_times.find(other);
            if (it == m_times.end() || it->second <= 0) continue;
            std::string label = name.substr(3);  // without "BM_"
            label.erase(at - 3, 5);
            std::printf("  %-*s %6.2f  n=%zu\n", labelWidth, label.c_str(), kv.second / it->second,
                        std::min(Repetitions(name), Repetitions(other)));
        }
    }

private:
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> m_runs;
    std::map<std::string, double> m_times;
};

// Runs every benchmark single-threaded (OpenCV included), five repetitions
// unless the command line or the benchmark sets its own, then prints.
inline int RunWithRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& print) {
    cv::setNumThreads(1);
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    bool given = false;
    for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) args.push_back(repetitions);
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace pxbench
