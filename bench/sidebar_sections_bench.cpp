// What the sidebar sections of one frame cost with a large catalog, against copying the same rows
// into sections in the same run.
//
// The catalog holds 200 tags, 100 Quick access folders and 50 workspaces of 8 frequent folders each;
// the model holds the fixed places, two drives and a OneDrive row. Timed, in rounds whose order
// alternates:
//   BuildSidebarSections  the frame's first step for a tab with an empty listing: navigation and
//                         status fields and the eight sections, every row made from the catalog
//   copy                  the same rows, made once beforehand, copied into eight sections in the
//                         window's order
//   no rows               BuildSidebarSections with an empty catalog and model: the navigation and
//                         status fields (the clipboard query among them) that every frame pays
// and prints the median and the fastest of each and their ratio. Nothing here asks the file
// system: the names of the rows come from their paths. Run by hand under Wine; it never fails on
// speed.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/sidebar_sections.h"
#include "bench/bench_clock.h"
#include "core/ui_language.h"
#include "fs/dir_entry.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kRounds = 41;
constexpr int kBuildsPerRound = 20;

quorl::app::SidebarRow Row(const wchar_t* title, const std::wstring& location, int32_t slot = -1) {
    quorl::app::SidebarRow row;
    row.title = title;
    row.location = location;
    row.glyph = L"\uE8B7";
    row.key = L"Dir";
    row.slot = slot;
    return row;
}

}  // namespace

int main() {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    quorl::app::PlacesCatalog catalog;
    for (int i = 0; i < 200; ++i) {
        quorl::app::TagEntry tag;
        tag.id = L"tag-" + std::to_wstring(i);
        tag.name = L"Tag " + std::to_wstring(i);
        tag.rgb = 0x102030u * static_cast<uint32_t>(i % 7 + 1);
        for (int p = 0; p < i % 5; ++p) tag.paths.push_back(L"\\\\?\\C:\\t\\" + std::to_wstring(p));
        catalog.tags.push_back(std::move(tag));
    }
    for (int i = 0; i < 100; ++i) catalog.quick_access_paths.push_back(L"\\\\?\\C:\\Pinned\\Folder " + std::to_wstring(i));
    for (int i = 0; i < 50; ++i) {
        quorl::app::Workspace workspace;
        // Every other workspace is unnamed and shown by its folder's name.
        if (i % 2 == 0) workspace.name = L"Workspace " + std::to_wstring(i);
        workspace.root = i % 3 == 0 ? L"\\\\?\\UNC\\server\\share" + std::to_wstring(i) : L"\\\\?\\C:\\Work\\" + std::to_wstring(i);
        workspace.panes = {workspace.root, workspace.root + L"\\docs"};
        for (int f = 0; f < 8; ++f) workspace.frequent_folders.push_back({workspace.root + L"\\sub " + std::to_wstring(f), 8 - f});
        catalog.workspaces.push_back(std::move(workspace));
    }
    catalog.active_workspace = 3;

    quorl::app::SidebarModel model;
    model.starred = {Row(L"Starred", L"quorl:starred")};
    model.places = {Row(L"Recent", L"quorl:recent", 0), Row(L"Desktop", L"\\\\?\\C:\\Users\\me\\Desktop", 1),
                    Row(L"Downloads", L"\\\\?\\C:\\Users\\me\\Downloads", 2), Row(L"Recycle Bin", L"quorl:recycle", 3)};
    model.drives = {Row(L"Local Disk (C:)", L"\\\\?\\C:\\"), Row(L"Data (D:)", L"\\\\?\\D:\\")};
    model.onedrive = {Row(L"OneDrive", L"\\\\?\\C:\\Users\\me\\OneDrive")};

    quorl::app::Tab tab;
    tab.path = L"\\\\?\\C:\\Work\\3";
    tab.SetListing(std::make_shared<std::vector<quorl::fs::DirEntry>>());
    tab.loading = false;
    const std::vector<int32_t> order;

    // The rows the copy starts from: the builder's own result, made once.
    quorl::ui::WindowViewModel reference;
    quorl::app::BuildSidebarSections(reference, &tab, model, true, false, false, &catalog, 0, 0, true, order, 0);
    size_t rows = 0;
    for (const auto& section : reference.sidebar_sections) rows += section.entries.size();

    std::vector<double> build_times;
    std::vector<double> copy_times;
    std::vector<double> bare_times;
    const quorl::app::PlacesCatalog empty_catalog;
    const quorl::app::SidebarModel empty_model;
    size_t checksum = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto build = [&] {
            const double start = NowMs();
            for (int i = 0; i < kBuildsPerRound; ++i) {
                quorl::ui::WindowViewModel vm;
                quorl::app::BuildSidebarSections(vm, &tab, model, true, false, false, &catalog, 0, 0, true, order, 0);
                checksum += vm.sidebar_sections.size();
            }
            build_times.push_back((NowMs() - start) / kBuildsPerRound);
        };
        const auto copy = [&] {
            const double start = NowMs();
            for (int i = 0; i < kBuildsPerRound; ++i) {
                quorl::ui::WindowViewModel vm;
                vm.sidebar_sections.reserve(8);
                for (const auto& section : reference.sidebar_sections) {
                    quorl::ui::SidebarSection copied;
                    copied.kind = section.kind;
                    copied.title = section.title;
                    copied.glyph = section.glyph;
                    copied.action_kind = section.action_kind;
                    copied.header_action = section.header_action;
                    copied.header_location = section.header_location;
                    copied.entries.reserve(section.entries.size());
                    for (const auto& entry : section.entries) copied.entries.push_back(entry);
                    vm.sidebar_sections.push_back(std::move(copied));
                }
                checksum += vm.sidebar_sections.size();
            }
            copy_times.push_back((NowMs() - start) / kBuildsPerRound);
        };
        const auto bare = [&] {
            const double start = NowMs();
            for (int i = 0; i < kBuildsPerRound; ++i) {
                quorl::ui::WindowViewModel vm;
                quorl::app::BuildSidebarSections(vm, &tab, empty_model, true, false, false, &empty_catalog, 0, 0, true,
                                                 order, 0);
                checksum += vm.sidebar_sections.size();
            }
            bare_times.push_back((NowMs() - start) / kBuildsPerRound);
        };
        if (round % 2 == 0) {
            build();
            copy();
            bare();
        } else {
            bare();
            copy();
            build();
        }
    }
    const Timing built = Summary(build_times);
    const Timing copied = Summary(copy_times);
    const Timing bare = Summary(bare_times);
    std::printf("sidebar rows: %zu (checksum %zu)\n", rows, checksum);
    std::printf("BuildSidebarSections: median %.3f ms, fastest %.3f ms\n", built.median_ms, built.min_ms);
    std::printf("copy of the rows:     median %.3f ms, fastest %.3f ms\n", copied.median_ms, copied.min_ms);
    std::printf("no rows:              median %.3f ms, fastest %.3f ms\n", bare.median_ms, bare.min_ms);
    std::printf("ratio: median %.2fx, fastest %.2fx (goal: within 1.5x)\n", built.median_ms / copied.median_ms,
                built.min_ms / copied.min_ms);
    std::printf("ratio of the rows alone (build less no rows): median %.2fx, fastest %.2fx\n",
                (built.median_ms - bare.median_ms) / copied.median_ms, (built.min_ms - bare.min_ms) / copied.min_ms);
    return 0;
}
