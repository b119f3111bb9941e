#pragma once
// Median time per iteration across repetitions, kept by the benchmarks
// themselves: a timed loop records each run under a key, and the table
// prints ours / theirs per pair with the target beside it. Runs whose
// iteration count is below the largest of their key (the runner's
// estimation runs) are left out.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pxbench {

class MedianTimes {
public:
    static MedianTimes& Get() {
        static MedianTimes* times = new MedianTimes;
        return *times;
    }
    void Add(const std::string& key, int64_t iterations, double msPerIteration) {
        m_runs[key].push_back({iterations, msPerIteration});
    }
    // Milliseconds per iteration; 0 when the key never ran.
    double Median(const std::string& key) const {
        const auto it = m_runs.find(key);
        if (it == m_runs.end() || it->second.empty()) return 0;
        int64_t most = 0;
        for (const auto& run : it->second) most = std::max(most, run.first);
        std::vector<double> ms;
        for (const auto& run : it->second)
            if (run.first == most) ms.push_back(run.second);
        std::sort(ms.begin(), ms.end());
        const size_t n = ms.size();
        return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    }
    size_t Samples(const std::string& key) const {
        const auto it = m_runs.find(key);
        if (it == m_runs.end()) return 0;
        int64_t most = 0;
        for (const auto& run : it->second) most = std::max(most, run.first);
        size_t n = 0;
        for (const auto& run : it->second) n += run.first == most;
        return n;
    }

private:
    std::map<std::string, std::vector<std::pair<int64_t, double>>> m_runs;
};

// for (auto _ : pxbench::Timed(state, key)) { ... }: times the loop alone.
class Timed {
public:
    Timed(benchmark::State& state, std::string key) : m_state(state), m_key(std::move(key)) {}
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;
    ~Timed() {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
        if (m_state.iterations() > 0 && !m_state.error_occurred())
            MedianTimes::Get().Add(m_key, static_cast<int64_t>(m_state.iterations()),
                                   ms / static_cast<double>(m_state.iterations()));
    }
    benchmark::State::StateIterator begin() {
        m_start = Clock::now();
        return m_state.begin();
    }
    benchmark::State::StateIterator end() { return m_state.end(); }

private:
    using Clock = std::chrono::steady_clock;
    benchmark::State& m_state;
    std::string m_key;
    Clock::time_point m_start;
};

// One line of the table: ours / theirs, or ours - theirs when `difference`.
struct Pair {
    std::string label;
    std::string ours;
    std::string theirs;
    bool difference;
};

inline void PrintMedianTable(const char* title, const std::vector<Pair>& pairs, int labelWidth) {
    const MedianTimes& t = MedianTimes::Get();
    std::printf("\n%s (medians over repetitions)\n", title);
    for (const Pair& p : pairs) {
        const double ours = t.Median(p.ours), theirs = t.Median(p.theirs);
        if (ours <= 0 || theirs <= 0) continue;
        const size_t n = std::min(t.Samples(p.ours), t.Samples(p.theirs));
        if (p.difference)
            std::printf("  %-*s %9.4f ms - %9.4f ms = %9.4f ms  (ratio %5.2f)  n=%zu\n", labelWidth, p.label.c_str(),
                        ours, theirs, ours - theirs, ours / theirs, n);
        else
            std::printf("  %-*s %9.3f ms / %9.3f ms = %5.2f  target 1.0  n=%zu\n", labelWidth, p.label.c_str(), ours,
                        theirs, ours / theirs, n);
    }
}

// The pairs BM_<what>_Ours... / BM_<what>_OpenCV... of the runner's
// reporter, each the ratio of the medians where both loops were Timed under
// their benchmark names, else the reporter's ratio; notes[label] follows the
// label (the work a pair's Part adds to OpenCV's).
inline void PrintOursOpenCVMedians(const char* title, const RatioReporter& reporter, int labelWidth,
                                   const std::map<std::string, std::string>& notes = {}) {
    const MedianTimes& t = MedianTimes::Get();
    std::printf("\nratio ours / OpenCV, medians over repetitions (%s)\n", title);
    // Without the "/min_time:" and "/repeats:" a benchmark's own settings add.
    auto bare = [](std::string name) {
        for (const char* suffix : {"/min_time:", "/repeats:"}) {
            const size_t r = name.find(suffix);
            if (r != std::string::npos) name = name.substr(0, r);
        }
        return name;
    };
    for (const auto& kv : reporter.Times()) {
        const std::string name = bare(kv.first);
        const size_t at = name.find("_Ours");
        if (at == std::string::npos) continue;
        std::string other = kv.first;
        other.replace(at, 5, "_OpenCV");
        const auto it = reporter.Times().find(other);
        if (it == reporter.Times().end() || it->second <= 0) continue;
        other = bare(other);
        const double ours = t.Median(name), theirs = t.Median(other);
        const bool medians = ours > 0 && theirs > 0;
        char times[64] = "";
        if (medians) std::snprintf(times, sizeof times, "%9.3f ms / %9.3f ms =", ours, theirs);
        const double ratio = medians ? ours / theirs : kv.second / it->second;
        std::string label = name.substr(3);
        label.erase(at - 3, 5);
        const auto note = notes.find(label);
        std::printf("  %-*s %s %5.2f  target 1.0%s%s\n", labelWidth, label.c_str(), times, ratio,
                    note == notes.end() ? "" : "  ", note == notes.end() ? "" : note->second.c_str());
    }
}

}  // namespace pxbench
