#pragma once

// The clock and the run summary that the benchmark programs share.

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace quorl::bench {

// Milliseconds on the performance counter, for differences only.
inline double NowMs() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

// The median and the fastest of several runs; on a busy machine the fastest shows the cost of the
// work itself.
struct Timing {
    double median_ms = 0;
    double min_ms = 0;
};

// The median and the fastest of measured times.
inline Timing Summary(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

template <typename Work>
Timing TimeRuns(int runs, Work&& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = NowMs();
        work();
        times.push_back(NowMs() - start);
    }
    return Summary(std::move(times));
}

}  // namespace quorl::bench
