// What rebuilding the path-to-tags index costs when 50 tags hold 100,000 paths, against a bare
// loop in the same run that inserts the same path keys into a hash map of the same shape.
//
// Every tag carries 2,000 files of its own folder, stored in catalog form as the catalog keeps
// them. Timed, in rounds whose order alternates:
//   rebuild     PlacesCatalog::RebuildTagIndex (clears and fills `path_tags`, derives every key)
//   bare loop   the same kept hash map cleared and filled from the ready-made keys with the tag's
//               index (the rebuild too drops the index it built before)
// and prints the median and the fastest of each and their ratio. Run by hand under Wine; it never
// fails on speed.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/places/places_catalog.h"
#include "bench/bench_clock.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kTags = 50;
constexpr int kPathsPerTag = 2000;
constexpr int kRounds = 15;

}  // namespace

int main() {
    quorl::app::PlacesCatalog catalog;
    std::vector<std::pair<std::wstring, int32_t>> keys;
    keys.reserve(static_cast<size_t>(kTags) * kPathsPerTag);
    for (int t = 0; t < kTags; ++t) {
        quorl::app::TagEntry tag;
        tag.id = L"bench-" + std::to_wstring(t);
        tag.name = L"Tag " + std::to_wstring(t);
        tag.rgb = 0xEF4444;
        tag.paths.reserve(kPathsPerTag);
        for (int i = 0; i < kPathsPerTag; ++i) {
            const std::wstring path = quorl::app::CatalogPath(L"C:\\Bench\\Projects\\Folder " + std::to_wstring(t) +
                                                              L"\\Report " + std::to_wstring(i) + L".docx");
            tag.paths.push_back(path);
            keys.emplace_back(quorl::app::PathKey(path), t);
        }
        catalog.tags.push_back(std::move(tag));
    }

    std::vector<double> rebuild_times;
    std::vector<double> loop_times;
    std::unordered_map<std::wstring, std::vector<int32_t>> map;
    for (int round = 0; round < kRounds; ++round) {
        const auto rebuild = [&] {
            const double start = NowMs();
            catalog.RebuildTagIndex();
            rebuild_times.push_back(NowMs() - start);
        };
        const auto loop = [&] {
            const double start = NowMs();
            map.clear();
            for (const auto& [key, index] : keys) map[key].push_back(index);
            loop_times.push_back(NowMs() - start);
        };
        if (round % 2 == 0) {
            rebuild();
            loop();
        } else {
            loop();
            rebuild();
        }
    }
    if (catalog.path_tags.size() != keys.size() || map.size() != keys.size()) {
        std::printf("unexpected index size: %zu and %zu for %zu paths\n", catalog.path_tags.size(), map.size(),
                    keys.size());
        return 1;
    }
    const Timing rebuild = Summary(rebuild_times);
    const Timing loop = Summary(loop_times);
    std::printf("RebuildTagIndex, %d tags, %zu paths: median %.2f ms, fastest %.2f ms\n", kTags, keys.size(),
                rebuild.median_ms, rebuild.min_ms);
    std::printf("bare loop, the same keys into a hash map: median %.2f ms, fastest %.2f ms\n", loop.median_ms,
                loop.min_ms);
    std::printf("rebuild / bare loop: %.2fx (median), %.2fx (fastest); goal within 1.5x\n",
                rebuild.median_ms / loop.median_ms, rebuild.min_ms / loop.min_ms);
    return 0;
}
