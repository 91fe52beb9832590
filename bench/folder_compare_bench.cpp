// Comparing two folders of 100,000 entries: CompareFolderListings against bare passes that only
// lower-case the names into the same kind of hash map, which any match by name ignoring case must
// do, in the same run; and the per-frame UpdateFolderCompare when nothing changed, which must not
// compare again. Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/folder_compare.h"
#include "app/panes/pane_layout.h"
#include "bench/bench_clock.h"

namespace {

using quorl::app::ListingSnapshot;
using quorl::app::Pane;

constexpr size_t kEntries = 100'000;
constexpr uint64_t kBase = 133'000'000'000'000'000;
constexpr uint64_t kSecond = 10'000'000;

FILETIME TimeOf(uint64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// A folder of `kEntries` entries. The two sides share nine names in ten (every seventh written in
// other letter case on the second side); the rest are named for their side alone. Every fifth
// shared file is three seconds newer on the first side and every eleventh differs in size; one
// entry in fifty is a folder and one in a hundred is hidden.
ListingSnapshot MakeListing(bool second_side) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    listing->reserve(kEntries);
    for (size_t i = 0; i < kEntries; ++i) {
        quorl::fs::DirEntry entry;
        const bool shared = i % 10 != 9;
        std::wstring name = shared ? L"Quarterly Report " : (second_side ? L"Right only " : L"Left only ");
        name += std::to_wstring(i);
        name += i % 50 == 0 ? L"" : L" - Final Draft.docx";
        if (second_side && shared && i % 7 == 0) CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
        entry.name = std::move(name);
        entry.is_directory = i % 50 == 0;
        entry.size = 4096 + i * 13 + (!second_side && i % 11 == 0 ? 1 : 0);
        entry.modified = TimeOf(kBase + i * kSecond + (!second_side && i % 5 == 0 ? 3 * kSecond : 0));
        entry.attributes = i % 100 == 3 ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
        listing->push_back(std::move(entry));
    }
    return listing;
}

void Lower(const std::wstring& name, std::wstring& lowered) {
    lowered.assign(name);
    if (!lowered.empty()) CharLowerBuffW(lowered.data(), static_cast<DWORD>(lowered.size()));
}

using NameIndex = std::unordered_map<std::wstring, int32_t>;

// The second side's visible names lower-cased into a map from name to entry index.
NameIndex IndexNames(const Pane& second) {
    NameIndex by_name;
    by_name.reserve(second.listing->size());
    std::wstring lowered;
    for (size_t j = 0; j < second.listing->size(); ++j) {
        if (!second.IsRowVisible(static_cast<int32_t>(j))) continue;
        Lower((*second.listing)[j].name, lowered);
        by_name.try_emplace(lowered, static_cast<int32_t>(j));
    }
    return by_name;
}

size_t IndexPass(const Pane& second) { return IndexNames(second).size(); }

// The same index, and every visible name of the first side lower-cased and looked up in it: the
// hashing and lower-casing of the comparison with nothing decided.
size_t IndexAndLookUpPass(const Pane& first, const Pane& second) {
    const NameIndex by_name = IndexNames(second);
    std::wstring lowered;
    size_t found = 0;
    for (size_t i = 0; i < first.listing->size(); ++i) {
        if (!first.IsRowVisible(static_cast<int32_t>(i))) continue;
        Lower((*first.listing)[i].name, lowered);
        found += by_name.find(lowered) != by_name.end() ? 1 : 0;
    }
    return found;
}

void MeasureComparison(const Pane& first, const Pane& second) {
    size_t sink = 0;
    std::vector<double> index_ms, lookup_ms, compare_ms;
    quorl::app::FolderCompareResult last;
    // The three measurements take turns, so that a change in the machine's load meets all three.
    for (int run = 0; run < 15; ++run) {
        double start = quorl::bench::NowMs();
        sink += IndexPass(second);
        index_ms.push_back(quorl::bench::NowMs() - start);

        start = quorl::bench::NowMs();
        sink += IndexAndLookUpPass(first, second);
        lookup_ms.push_back(quorl::bench::NowMs() - start);

        start = quorl::bench::NowMs();
        last = quorl::CompareFolderListings(first, second);
        compare_ms.push_back(quorl::bench::NowMs() - start);
        sink += last.first_counts[0];
    }
    const auto index = quorl::bench::Summary(index_ms);
    const auto lookup = quorl::bench::Summary(lookup_ms);
    const auto compare = quorl::bench::Summary(compare_ms);
    std::printf("Two listings of %zu entries\n"
                "    index of the second side             median %7.2f ms, min %7.2f ms\n"
                "    index and look-up of the first side   median %7.2f ms, min %7.2f ms\n"
                "    CompareFolderListings                 median %7.2f ms, min %7.2f ms\n"
                "    ratio to the index and look-up: median %.2f, min %.2f (goal: within 2x)\n"
                "    ratio to the index alone:       median %.2f, min %.2f\n"
                "    first side  same %d, only here %d, newer %d, older %d, different %d\n"
                "    second side same %d, only here %d, newer %d, older %d, different %d [sink %zu]\n",
                kEntries, index.median_ms, index.min_ms, lookup.median_ms, lookup.min_ms, compare.median_ms,
                compare.min_ms, compare.median_ms / lookup.median_ms, compare.min_ms / lookup.min_ms,
                compare.median_ms / index.median_ms, compare.min_ms / index.min_ms, last.first_counts[0],
                last.first_counts[1], last.first_counts[2], last.first_counts[3], last.first_counts[4],
                last.second_counts[0], last.second_counts[1], last.second_counts[2], last.second_counts[3],
                last.second_counts[4], sink);
}

void MeasureUnchangedUpdate(const ListingSnapshot& left, const ListingSnapshot& right) {
    quorl::AppState state;
    auto tab = std::make_unique<quorl::app::LayoutTab>();
    for (const ListingSnapshot& listing : {left, right}) {
        tab->panes.push_back(std::make_unique<Pane>());
        tab->panes.back()->path = listing == left ? L"\\\\?\\C:\\Left" : L"\\\\?\\C:\\Right";
        tab->panes.back()->SetListing(listing);
    }
    tab->layout_kind = 1;
    tab->SyncLayout();
    Pane& first = *tab->panes[0];
    state.tabs.tabs.push_back(std::move(tab));

    double start = quorl::bench::NowMs();
    quorl::SetFolderCompare(state, true);
    const double first_update_ms = quorl::bench::NowMs() - start;
    // Kept alive here, so that a second pass could not reuse the address of the first one's marks.
    const std::shared_ptr<const std::vector<uint8_t>> marks = first.compare_status;

    constexpr int kCalls = 100'000;
    int passes = 0;
    start = quorl::bench::NowMs();
    for (int call = 0; call < kCalls; ++call) {
        quorl::UpdateFolderCompare(state);
        passes += first.compare_status != marks ? 1 : 0;
    }
    const double unchanged_ms = quorl::bench::NowMs() - start;

    first.show_hidden = true;
    start = quorl::bench::NowMs();
    quorl::UpdateFolderCompare(state);
    const double changed_ms = quorl::bench::NowMs() - start;
    const bool recomputed = first.compare_status != marks;

    std::printf("UpdateFolderCompare over the same two listings\n"
                "    switching on (one comparison)          %7.2f ms\n"
                "    %d unchanged updates                %7.2f ms, %.1f ns each; comparisons run: %d\n"
                "    after show-hidden in the first pane     %7.2f ms; compared again: %s\n",
                first_update_ms, kCalls, unchanged_ms, unchanged_ms * 1e6 / kCalls, passes, changed_ms,
                recomputed ? "yes" : "NO");
}

}  // namespace

int main() {
    const ListingSnapshot left = MakeListing(false);
    const ListingSnapshot right = MakeListing(true);
    Pane first;
    Pane second;
    first.path = L"\\\\?\\C:\\Left";
    second.path = L"\\\\?\\C:\\Right";
    first.SetListing(left);
    second.SetListing(right);
    MeasureComparison(first, second);
    MeasureUnchangedUpdate(left, right);
    return 0;
}
