// Opening the group panel over a folder of 20,000 rows: ShowGroupPanel, which counts the groups of
// its six options, against one bare GroupKeyOf pass over the same rows, in the same run. The rows
// fall into eight type groups, so every grouped option names at most eight. Run by hand under
// Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "ui/view_model/window_ops/popup_panels.h"
#include "bench/bench_clock.h"
#include "fs/group_listing.h"

namespace {

constexpr size_t kRows = 20'000;
constexpr uint64_t kBase = 133'000'000'000'000'000;
constexpr uint64_t kHour = 36'000'000'000;

FILETIME TimeOf(uint64_t value) {
    return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

std::shared_ptr<const std::vector<quorl::fs::DirEntry>> MakeRows() {
    static const wchar_t* const kExtensions[] = {L"docx", L"pdf", L"jpg", L"png", L"txt", L"xlsx", L"mp3", L"zip"};
    auto rows = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    rows->reserve(kRows);
    for (size_t i = 0; i < kRows; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = std::wstring(1, static_cast<wchar_t>(L'A' + i % 26)) + L"roject notes " + std::to_wstring(i) +
                     L"." + kExtensions[i % 8];
        entry.size = (i * 7919) % 50'000'000;
        entry.modified = TimeOf(kBase + (i % 4000) * kHour);
        entry.created = entry.modified;
        entry.accessed = entry.modified;
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
        rows->push_back(std::move(entry));
    }
    return rows;
}

}  // namespace

int main() {
    quorl::AppState state;
    state.compositor.width = 1200;
    state.compositor.height = 800;
    state.renderer.animationsQuery = [] { return false; };
    state.tabs.tabs.clear();
    auto layout = std::make_unique<quorl::app::LayoutTab>();
    layout->panes.push_back(std::make_unique<quorl::app::Pane>());
    quorl::app::Pane* pane = layout->panes.back().get();
    state.tabs.tabs.push_back(std::move(layout));
    pane->path = L"C:\\Bench";
    pane->listing = MakeRows();
    pane->listing_path = pane->path;
    state.activePane = pane;

    const quorl::app::GroupContext context;
    size_t sink = 0;
    const quorl::bench::Timing keys = quorl::bench::TimeRuns(15, [&] {
        for (const quorl::fs::DirEntry& entry : *pane->listing) sink += quorl::app::GroupKeyOf(entry, 3, context).size();
    });
    const quorl::bench::Timing panel = quorl::bench::TimeRuns(15, [&] { quorl::ShowGroupPanel(state); });
    const quorl::ui::PopupList& list = state.renderer.popupList;
    size_t named = 0;
    for (const auto& row : list.rows) named = row.groups.size() > named ? row.groups.size() : named;

    std::printf("rows %zu, options %zu, most named groups %zu (sink %zu)\n", kRows, list.rows.size(), named, sink);
    std::printf("GroupKeyOf pass:  median %.3f ms, fastest %.3f ms\n", keys.median_ms, keys.min_ms);
    std::printf("ShowGroupPanel:   median %.3f ms, fastest %.3f ms\n", panel.median_ms, panel.min_ms);
    std::printf("ratio (median) %.2fx, (fastest) %.2fx; goal within 8x\n", panel.median_ms / keys.median_ms,
                panel.min_ms / keys.min_ms);
    return 0;
}
