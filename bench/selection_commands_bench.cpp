// Measures the selection bar's buttons asked for on every frame while 10,000 rows stay selected,
// against one comparison of two equal 10,000-row selection vectors, the least any check of an
// unchanged selection costs. Also prints the cost when the same rows were selected again (a new
// selection generation, so the rows themselves are compared) and of a full build.
// Goal: the unchanged case within 2x of the vector comparison. Run by hand under Wine; it never
// fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/selection_bar.h"
#include "app/window/app_state.h"
#include "bench/bench_clock.h"
#include "core/ui_language.h"
#include "fs/dir_entry.h"

namespace {

using quorl::bench::TimeRuns;
using quorl::bench::Timing;

constexpr int kRows = 10000;
constexpr int kCallsPerRun = 2000;
constexpr int kRuns = 21;

double PerCallUs(const Timing& timing, int calls) { return timing.min_ms * 1000.0 / calls; }

}  // namespace

int main() {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    auto state = std::make_unique<quorl::AppState>();
    state->testInstance = true;
    auto pane = std::make_unique<quorl::app::Tab>();
    pane->path = L"C:\\data";
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    for (int i = 0; i < kRows; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = L"file " + std::to_wstring(i) + L".txt";
        entry.is_directory = i % 10 == 0;
        entries->push_back(std::move(entry));
    }
    pane->SetListing(entries);
    std::vector<int32_t> rows;
    // Every row but the last, so that the selection is an explicit set of 9,999 rows and not the
    // select-all mark.
    for (int i = 0; i + 1 < kRows; ++i) rows.push_back(i);
    pane->SetSelectedRows(rows);
    state->activePane = pane.get();

    size_t sink = quorl::BuildSelectionCommands(*state).size();
    const std::vector<int32_t> a = pane->SelectedRows();
    const std::vector<int32_t> b = pane->SelectedRows();

    const Timing compare = TimeRuns(kRuns, [&] {
        for (int i = 0; i < kCallsPerRun; ++i) {
            sink += (a == b) ? 1 : 0;
            // Keeps the comparison from being hoisted out of the loop.
            asm volatile("" ::: "memory");
        }
    });
    const Timing unchanged = TimeRuns(kRuns, [&] {
        for (int i = 0; i < kCallsPerRun; ++i) sink += quorl::BuildSelectionCommands(*state).size();
    });
    const Timing reselected = TimeRuns(5, [&] {
        for (int i = 0; i < 20; ++i) {
            pane->SetSelectedRows(rows);
            sink += quorl::BuildSelectionCommands(*state).size();
        }
    });
    const Timing rebuilt = TimeRuns(5, [&] {
        for (int i = 0; i < 20; ++i) {
            state->settings.toolbar_pins ^= 1u << 3;
            sink += quorl::BuildSelectionCommands(*state).size();
        }
    });

    const double compare_us = PerCallUs(compare, kCallsPerRun);
    const double unchanged_us = PerCallUs(unchanged, kCallsPerRun);
    std::printf("selected rows: %d\n", static_cast<int>(a.size()));
    std::printf("one comparison of the selected-row vectors: %.3f us\n", compare_us);
    std::printf("BuildSelectionCommands, selection unchanged: %.3f us (%.2fx the comparison; goal 2x)\n",
                unchanged_us, compare_us > 0 ? unchanged_us / compare_us : 0.0);
    std::printf("BuildSelectionCommands, same rows selected again: %.1f us (includes SetSelectedRows)\n",
                PerCallUs(reselected, 20));
    std::printf("BuildSelectionCommands, rebuilt (toolbar pins changed): %.1f us\n", PerCallUs(rebuilt, 20));
    state->activePane = nullptr;
    return sink == 0 ? 1 : 0;
}
