// What a debounced save of the places catalog costs the UI thread when 2,000 items are starred and
// 50 tags hold 100,000 paths, against plainly copying the same lists in the same run.
//
// Timed, in rounds whose order alternates:
//   debounced save  MarkPlacesDirty, then FlushPlacesIfDue once the save is due, which takes the
//                   snapshot and hands it to the places save thread (replacing the one it did not
//                   take, freed on this thread)
//   plain copy      the same seven lists and two numbers copied into a kept snapshot (the copy
//                   it replaces is freed too)
// and prints the median and the fastest of each and their ratio. The save thread is kept from
// writing while the rounds run (it waits for the write lock the benchmark holds); the data folder is
// a temporary folder of its own. Run by hand under Wine; it never fails on speed.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/places/places_catalog.h"
#include "bench/bench_clock.h"
#include "common/data_folder.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kStarred = 2000;
constexpr int kTags = 50;
constexpr int kPathsPerTag = 2000;
constexpr int kRounds = 21;

std::wstring MakeTempFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"quorl-places-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

}  // namespace

int main() {
    const std::wstring folder = MakeTempFolder();
    quorl::app::SetUserDataDirectoryForTesting(folder);
    std::atomic<uint64_t> now{1};
    int result = 0;
    {
        quorl::app::PlacesCatalog catalog;
        catalog.clock.now = [&now] { return now.load(); };
        // A first start in the empty folder: the catalog saves from then on.
        catalog.Load();
        catalog.tags.clear();
        for (int i = 0; i < kStarred; ++i) {
            quorl::app::StarredItem item;
            item.path = quorl::app::CatalogPath(L"C:\\Bench\\Starred\\Item " + std::to_wstring(i) + L".docx");
            item.kind = i % 3 == 0 ? 2 : 1;
            item.badge_text = i % 10 == 0 ? L"WIP" : L"";
            catalog.starred_items.push_back(std::move(item));
        }
        for (int t = 0; t < kTags; ++t) {
            quorl::app::TagEntry tag;
            tag.id = L"bench-" + std::to_wstring(t);
            tag.name = L"Tag " + std::to_wstring(t);
            tag.rgb = 0xEF4444;
            for (int i = 0; i < kPathsPerTag; ++i) {
                tag.paths.push_back(quorl::app::CatalogPath(L"C:\\Bench\\Projects\\Folder " + std::to_wstring(t) +
                                                            L"\\Report " + std::to_wstring(i) + L".docx"));
            }
            catalog.tags.push_back(std::move(tag));
        }
        for (int i = 0; i < 100; ++i) {
            catalog.recent_items.push_back({quorl::app::CatalogPath(L"C:\\Recent\\" + std::to_wstring(i)), 1, 1000u + i});
        }

        std::vector<double> save_times;
        std::vector<double> copy_times;
        quorl::app::PlacesSnapshot held;
        {
            // The save thread takes at most one snapshot and then waits here, so nothing is written
            // and no file write competes with the rounds.
            std::lock_guard<std::mutex> writing(catalog.places_write_mutex);
            for (int round = 0; round < kRounds; ++round) {
                const auto save = [&] {
                    const double start = NowMs();
                    catalog.MarkPlacesDirty();
                    now += 1000;
                    catalog.FlushPlacesIfDue();
                    save_times.push_back(NowMs() - start);
                };
                const auto copy = [&] {
                    const double start = NowMs();
                    quorl::app::PlacesSnapshot snapshot;
                    snapshot.workspaces = catalog.workspaces;
                    snapshot.tags = catalog.tags;
                    snapshot.network_places = catalog.network_places;
                    snapshot.quick_access_paths = catalog.quick_access_paths;
                    snapshot.starred_items = catalog.starred_items;
                    snapshot.quick_access_badges = catalog.quick_access_badges;
                    snapshot.recent_items = catalog.recent_items;
                    snapshot.active_workspace = catalog.active_workspace;
                    snapshot.tags_generation = catalog.tags_generation;
                    held = std::move(snapshot);
                    copy_times.push_back(NowMs() - start);
                };
                if (round % 2 == 0) {
                    save();
                    copy();
                } else {
                    copy();
                    save();
                }
            }
        }
        {
            std::lock_guard<std::mutex> hold(catalog.places_mutex);
            if (!catalog.places_thread.joinable() || held.tags.size() != static_cast<size_t>(kTags)) {
                std::printf("the snapshots were not handed over\n");
                result = 1;
            }
        }
        const Timing save = Summary(save_times);
        const Timing copy = Summary(copy_times);
        std::printf("debounced save on the UI thread, %d starred, %d tagged paths: median %.2f ms, fastest %.2f ms\n",
                    kStarred, kTags * kPathsPerTag, save.median_ms, save.min_ms);
        std::printf("plain copy of the same lists: median %.2f ms, fastest %.2f ms\n", copy.median_ms, copy.min_ms);
        std::printf("debounced save / plain copy: %.2fx (median), %.2fx (fastest); goal within 1.2x\n",
                    save.median_ms / copy.median_ms, save.min_ms / copy.min_ms);
        // The catalog writes its last save into the temporary folder as it goes.
    }
    DeleteFileW((folder + L"\\places.json").c_str());
    RemoveDirectoryW(folder.c_str());
    quorl::app::SetUserDataDirectoryForTesting(std::wstring());
    return result;
}
