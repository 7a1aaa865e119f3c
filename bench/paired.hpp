#pragma once

// Comparing two ways of doing one job on a machine shared with other work: the load changes
// faster than a benchmark's repetitions, so the two run alternately, pass by pass, each timed by
// CPU time, and the median of the pairs' ratios is reported as "vs_peer" (the peer's time over
// ours: above 1, ours is faster). The benchmark's own time is ours.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace tarvine::bench {

// The CPU seconds the calling thread spends in f.
template <typename F>
double thread_cpu_seconds_of(F&& f) {
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    f();
    return now() - start;
}

// Register with UseManualTime(). Each function does one pass and returns its seconds.
inline void run_paired(benchmark::State& state, const std::function<double()>& ours,
                       const std::function<double()>& peer) {
    std::vector<double> ratios;
    for (auto _ : state) {
        const double our_time = ours();
        const double peer_time = peer();
        state.SetIterationTime(our_time);
        ratios.push_back(peer_time / our_time);
    }
    if (ratios.empty())
        return;
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    state.counters["vs_peer"] = *middle;
}

}  // namespace tarvine::bench
