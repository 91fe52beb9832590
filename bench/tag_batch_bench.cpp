// What applying 10,000 queued tag batches for one tag costs, against one SetTagOnPaths of the same
// paths in the same run: the batches are merged into one group, so the cost over the catalog
// change itself is the grouping, the stream updates handed on and the toast.
//
// Timed, in rounds whose order alternates, each starting from the same untagged paths:
//   batches      ApplyQueuedTagBatches over 10,000 queued batches (queued before the clock starts)
//   one change   PlacesCatalog::SetTagOnPaths with the 10,000 paths
// and prints the median and the fastest of each and their ratio. Run by hand under Wine; it never
// fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/places/tag_batch.h"
#include "app/places/window_ops/tag_batches.h"
#include "app/window/app_state.h"
#include "bench/bench_clock.h"
#include "core/ui_language.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kPaths = 10000;
constexpr int kRounds = 11;

}  // namespace

int main() {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    auto state = std::make_unique<quorl::AppState>();
    state->testInstance = true;
    state->settings.save_blocked = true;
    // The stream writes that a kept run hands to a worker would run beside the timed rounds; the
    // hand-off itself is one move.
    state->settings.persistent = false;
    state->places.persist_enabled = false;
    const std::wstring id = state->places.CreateTag(L"Urgent", 0xFF0000);
    const int32_t index = state->places.TagIndex(id);
    std::vector<std::wstring> paths;
    for (int i = 0; i < kPaths; ++i) paths.push_back(L"C:\\Bench\\Folder\\file" + std::to_wstring(i) + L".txt");

    std::vector<double> batch_times;
    std::vector<double> direct_times;
    for (int round = 0; round < 2 * kRounds; ++round) {
        const bool batches_first = round % 2 == 0;
        for (int part = 0; part < 2; ++part) {
            state->places.SetTagOnPaths(index, paths, false, nullptr);
            if ((part == 0) == batches_first) {
                for (int i = 0; i < kPaths; ++i) {
                    quorl::app::QueueTagBatch(*state, {id, paths[i], 0, L"r" + std::to_wstring(round) + L"-" + std::to_wstring(i)},
                                              false);
                }
                const double start = NowMs();
                quorl::ApplyQueuedTagBatches(*state, 0);
                batch_times.push_back(NowMs() - start);
            } else {
                std::vector<std::wstring> changed;
                const double start = NowMs();
                state->places.SetTagOnPaths(index, paths, true, &changed);
                direct_times.push_back(NowMs() - start);
            }
        }
    }
    const Timing batches = Summary(batch_times);
    const Timing direct = Summary(direct_times);
    std::printf("ApplyQueuedTagBatches, %d batches: median %.2f ms, fastest %.2f ms\n", kPaths, batches.median_ms,
                batches.min_ms);
    std::printf("SetTagOnPaths, %d paths:          median %.2f ms, fastest %.2f ms\n", kPaths, direct.median_ms,
                direct.min_ms);
    std::printf("ratio (goal within 1.2): median %.3f, fastest %.3f\n", batches.median_ms / direct.median_ms,
                batches.min_ms / direct.min_ms);
    return 0;
}
