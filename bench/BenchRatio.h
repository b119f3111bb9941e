#pragma once
// Shared by the benchmarks that compare an operator with OpenCV: records the
// time per iteration of every run by name and prints ours / OpenCV per pair.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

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
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& Times() const { return m_times; }

    // Pairs named BM_<what>_Ours... and BM_<what>_OpenCV...
    void PrintOursOpenCV(const char* title, int labelWidth) const {
        std::printf("\nratio ours / OpenCV (%s)\n", title);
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
            std::printf("  %-*s %6.2f\n", labelWidth, label.c_str(), kv.second / it->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

// Runs every benchmark single-threaded (OpenCV included), then prints.
inline int RunWithRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& print) {
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace pxbench
