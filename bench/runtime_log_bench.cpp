// Caller-side cost of RecordEvent and the writer's throughput.
//
// Records 1,000,000 events from 4 threads against a running log in a temporary data folder and
// reports the cost per call (median and 99th percentile), measured in batches of 16 calls
// between two QueryPerformanceCounter readings and, separately, per single call with the cost
// of the timer reading itself subtracted (those figures are only as fine as the counter's
// tick). The writer's lines per second are the lines it wrote during the burst divided by the
// time from the burst's start until the flush completed. Finally a single thread records into
// a queue with room, to show the cost of an event that is accepted.

#include "core/runtime_log.h"

#include "common/unique_handle.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorl::diag::RecordEvent;

constexpr int kThreads = 4;
// A multiple of kBatch (250000 / 16 = 15625 batches). The batched loop checks its end only between
// batches, so another value would record more events than the count of written lines assumes.
constexpr uint64_t kEventsPerThread = 250000;
constexpr uint64_t kBatch = 16;

// Set once in main before anything is converted or any thread starts, then only read. At 10 MHz it
// is 0.01, so 5 ticks become 500 ns.
double g_ticks_per_ns = 0;

int64_t Now() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

double TicksToNs(double ticks) { return ticks / g_ticks_per_ns; }

struct Percentiles {
    double median_ns = 0;
    double p99_ns = 0;
};

// Reorders the caller's vector instead of copying it, and selects two positions without a full
// sort. With 62,500 samples it takes indexes 31,250 and 61,875; n * 99 / 100 stays below n, so the
// index is valid even for one sample. No samples give zeros.
Percentiles Summarise(std::vector<double>& samples_ns) {
    Percentiles result;
    if (samples_ns.empty()) return result;
    const size_t mid = samples_ns.size() / 2;
    std::nth_element(samples_ns.begin(), samples_ns.begin() + static_cast<ptrdiff_t>(mid), samples_ns.end());
    result.median_ns = samples_ns[mid];
    const size_t p99 = samples_ns.size() * 99 / 100;
    std::nth_element(samples_ns.begin(), samples_ns.begin() + static_cast<ptrdiff_t>(p99), samples_ns.end());
    result.p99_ns = samples_ns[p99];
    return result;
}

// Cost of one QueryPerformanceCounter reading, the median over many.
double TimerCostNs() {
    std::vector<double> samples;
    samples.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        // Nothing stands between the two readings, so their difference is what a timed span
        // contains besides the calls it measures. The median keeps out pairs that the scheduler
        // interrupted.
        const int64_t a = Now();
        const int64_t b = Now();
        samples.push_back(TicksToNs(static_cast<double>(b - a)));
    }
    return Summarise(samples).median_ns;
}

// Works depth first, because RemoveDirectoryW removes only an empty directory. Failed deletions
// are not reported.
void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW data;
    quorl::common::UniqueFind find(FindFirstFileW((dir + L"\\*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            // Following these two entries would recurse into the folder itself and into its
            // parent, outside the tree.
            if (name == L"." || name == L"..") continue;
            const std::wstring child = dir + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find.Get(), &data));
    }
    RemoveDirectoryW(dir.c_str());
}

// Batches spread the tick's coarseness over 16 calls but average a slow call with its neighbours;
// single calls keep each slow call visible in the 99th percentile.
enum class Timing { kBatches, kSingleCalls };

// The defaults are also what a run returns when the log could not start, so main then prints
// zeros.
struct BurstResult {
    std::vector<double> samples_ns;  // per call
    uint64_t dropped = 0;
    uint64_t written = 0;
    double seconds = 0;
    bool flushed = false;
};

BurstResult RunBurst(const std::wstring& data_folder, Timing timing, double timer_cost_ns) {
    BurstResult result;
    if (!quorl::diag::StartRuntimeLog(data_folder, "bench", {})) {
        std::printf("start failed: %u\n", quorl::diag::RuntimeLogStatus().initialization_error);
        return result;
    }
    // Let the writer write its first records, so the burst meets a writer that waits for work.
    quorl::diag::FlushRuntimeLog(10000);
    // Taken after the warm-up, so that only drops during the burst are counted.
    const uint64_t before = quorl::diag::RuntimeLogStatus().dropped_events;

    // One vector per thread, all created before the threads start: each thread appends to its own
    // without a lock, and they are merged after the joins.
    std::vector<std::vector<double>> samples(kThreads);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while threads already run; the rest can be
        // referenced because every thread is joined before those locals go away.
        threads.emplace_back([&, t] {
            std::vector<double>& mine = samples[t];
            // Reserved before the thread reports ready, so that no reallocation falls within the
            // burst.
            mine.reserve(timing == Timing::kBatches ? kEventsPerThread / kBatch : kEventsPerThread);
            ready.fetch_add(1);
            // Spins instead of blocking, so that the threads start together and contend from the
            // first event.
            while (!go.load()) {
            }
            uint64_t i = 0;
            if (timing == Timing::kBatches) {
                while (i < kEventsPerThread) {
                    const int64_t a = Now();
                    for (uint64_t k = 0; k < kBatch; ++k, ++i) {
                        // The field list is built inside the timed span, so its cost counts
                        // towards the call.
                        RecordEvent("bench_event",
                                    {{"thread", static_cast<uint64_t>(t)}, {"i", i}, {"hresult", 0x80004005u}}, 0);
                    }
                    const int64_t b = Now();
                    // A batch has one pair of readings, so the timer cost comes off once, before
                    // the division: 1,700 ns with a 100 ns timer gives 100 ns per call.
                    mine.push_back((TicksToNs(static_cast<double>(b - a)) - timer_cost_ns) / kBatch);
                }
            } else {
                for (; i < kEventsPerThread; ++i) {
                    const int64_t a = Now();
                    RecordEvent("bench_event",
                                {{"thread", static_cast<uint64_t>(t)}, {"i", i}, {"hresult", 0x80004005u}}, 0);
                    const int64_t b = Now();
                    // Can come out at zero or below when a call takes less than a tick.
                    mine.push_back(TicksToNs(static_cast<double>(b - a)) - timer_cost_ns);
                }
            }
        });
    }
    // Waiting here keeps thread creation and the reservations out of the measured seconds.
    while (ready.load() < kThreads) {
    }
    const int64_t start = Now();
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    // Flushing before the end time makes the seconds include writing the backlog left when the
    // threads finish.
    result.flushed = quorl::diag::FlushRuntimeLog(600000);
    const int64_t end = Now();
    const auto state = quorl::diag::RuntimeLogStatus();
    quorl::diag::RuntimeLog::Instance().Stop();

    result.dropped = state.dropped_events - before;
    // Derived, not counted by the log: with 400,000 of the 1,000,000 events dropped, it is
    // 600,000.
    result.written = kThreads * kEventsPerThread - result.dropped;
    result.seconds = TicksToNs(static_cast<double>(end - start)) / 1e9;
    for (auto& thread_samples : samples) {
        result.samples_ns.insert(result.samples_ns.end(), thread_samples.begin(), thread_samples.end());
    }
    return result;
}

// One thread, a queue that always has room: the cost of an event that is accepted.
std::vector<double> RunAcceptedPath(const std::wstring& data_folder, double timer_cost_ns) {
    std::vector<double> samples;
    if (!quorl::diag::StartRuntimeLog(data_folder, "bench", {})) return samples;
    quorl::diag::FlushRuntimeLog(10000);
    constexpr int kRounds = 20;
    // Has to fit in the queue and be a multiple of kBatch. Each round gives 512 / 16 = 32 samples,
    // 640 in all.
    constexpr uint64_t kPerRound = 512;
    for (int round = 0; round < kRounds; ++round) {
        for (uint64_t i = 0; i < kPerRound; i += kBatch) {
            const int64_t a = Now();
            for (uint64_t k = 0; k < kBatch; ++k) {
                RecordEvent("bench_event", {{"round", static_cast<uint64_t>(round)}, {"i", i + k}}, 0);
            }
            const int64_t b = Now();
            samples.push_back((TicksToNs(static_cast<double>(b - a)) - timer_cost_ns) / kBatch);
        }
        // Empties the queue outside the timed spans, so the next round finds room again.
        quorl::diag::FlushRuntimeLog(60000);
    }
    const auto state = quorl::diag::RuntimeLogStatus();
    quorl::diag::RuntimeLog::Instance().Stop();
    // A drop means some samples timed a refused event, so the figures would no longer describe
    // accepted ones alone.
    if (state.dropped_events != 0) {
        std::printf("  (accepted path: %llu events dropped unexpectedly)\n",
                    static_cast<unsigned long long>(state.dropped_events));
    }
    return samples;
}

}  // namespace

int main() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_ticks_per_ns = static_cast<double>(frequency.QuadPart) / 1e9;

    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // A result above MAX_PATH is the size needed, not a length written, so temp would hold no
    // path.
    if (n == 0 || n > MAX_PATH) return 1;
    // GetTempPathW ends its path with a backslash; the process id keeps simultaneous runs apart.
    const std::wstring root = std::wstring(temp) + L"quorl-runtime-log-bench-" + std::to_wstring(GetCurrentProcessId());
    // Also fails when the folder exists, so the removal at the end only touches a folder this run
    // created.
    if (!CreateDirectoryW(root.c_str(), nullptr)) return 1;

    // Needs g_ticks_per_ns, and has to precede the runs that subtract it.
    const double timer_cost = TimerCostNs();
    std::printf("QueryPerformanceCounter: %lld Hz, one reading %.1f ns (subtracted below)\n",
                static_cast<long long>(frequency.QuadPart), timer_cost);
    std::printf("%d threads x %llu events, queue bound %llu\n", kThreads,
                static_cast<unsigned long long>(kEventsPerThread),
                static_cast<unsigned long long>(quorl::diag::kMaxPendingEvents));

    struct Run {
        const char* label;
        Timing timing;
        const wchar_t* folder;
    };
    const Run runs[] = {
        {"batches of 16", Timing::kBatches, L"\\batches"},
        {"single calls ", Timing::kSingleCalls, L"\\single"},
    };
    for (const Run& run : runs) {
        BurstResult result = RunBurst(root + run.folder, run.timing, timer_cost);
        const Percentiles p = Summarise(result.samples_ns);
        std::printf("burst, %s: RecordEvent median %.1f ns, p99 %.1f ns; written %llu, dropped %llu; "
                    "writer %.0f lines/s over %.2f s%s\n",
                    run.label, p.median_ns, p.p99_ns, static_cast<unsigned long long>(result.written),
                    static_cast<unsigned long long>(result.dropped),
                    result.seconds > 0 ? static_cast<double>(result.written) / result.seconds : 0.0, result.seconds,
                    result.flushed ? "" : " (flush failed)");
    }

    std::vector<double> accepted = RunAcceptedPath(root + L"\\accepted", timer_cost);
    const Percentiles p = Summarise(accepted);
    std::printf("accepted path, 1 thread, batches of 16: RecordEvent median %.1f ns, p99 %.1f ns\n", p.median_ns,
                p.p99_ns);

    RemoveTree(root);
    return 0;
}
