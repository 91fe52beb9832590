// What a batch of 512 directory changes costs a pane of 100,000 rows, against reading it again.
//
// Uses the folder of listing_bench (100,000 empty files in the temporary folder, made there when it
// is missing or incomplete, and kept for the next run) and times, in rounds whose order rotates:
//   reload          one listing request as the pool runs it (enumeration, sort by name) and its
//                   installation in the pane through the listing-result path, with the selection
//                   restored
//   512 written     a batch of 512 "modified" events of listed files patched into the pane
//   512 added       a batch of 512 "added" events of files made for the run (deleted at the end)
// and prints the median and the fastest of each and how many times faster each batch is than the
// reload. Run by hand under Wine; it never fails on speed.

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/directory_changes.h"
#include "app/panes/window_ops/pane_listing.h"
#include "bench/bench_clock.h"
#include "common/unique_handle.h"
#include "fs/listing_request.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kFiles = 100000;
constexpr int kEvents = 512;
constexpr int kRounds = 7;

bool MakeFile(const std::wstring& path) {
    quorl::common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

// The file names listing_bench makes, so that both programs share one folder.
std::wstring BenchFileName(int i) {
    static const wchar_t* const kExtensions[] = {L".txt", L".jpg", L".cpp", L".pdf", L".docx", L".tar.gz", L""};
    const int number = static_cast<int>((static_cast<long long>(i) * 7919) % kFiles);
    return L"item " + std::to_wstring(number) + L" part" + std::to_wstring(i % 13) +
           kExtensions[i % static_cast<int>(std::size(kExtensions))];
}

size_t CountFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    quorl::common::UniqueFind find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.IsValid()) return 0;
    size_t count = 0;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++count;
    } while (FindNextFileW(find.Get(), &data));
    return count;
}

quorl::app::WorkResult ListFolder(const std::wstring& folder, uint64_t generation) {
    quorl::app::WorkItem item;
    item.path = folder;
    item.generation = generation;
    return quorl::app::ProcessListingRequest(item, [] { return false; }, quorl::app::SystemListingSource());
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return 1;
    const std::wstring plain = std::wstring(temp) + L"quorl-listing-bench";
    const std::wstring folder = L"\\\\?\\" + plain;

    CreateDirectoryW(plain.c_str(), nullptr);
    if (CountFiles(folder) < static_cast<size_t>(kFiles)) {
        std::printf("making %d files\n", kFiles);
        for (int i = 0; i < kFiles; ++i) {
            if (!MakeFile(plain + L"\\" + BenchFileName(i))) {
                std::printf("could not make the files in %ls\n", plain.c_str());
                return 1;
            }
        }
    }

    quorl::AppState state;
    auto tab = std::make_unique<quorl::app::LayoutTab>();
    tab->panes.push_back(std::make_unique<quorl::app::Pane>());
    quorl::app::Pane& pane = *tab->panes.back();
    pane.path = folder;
    state.tabs.tabs.push_back(std::move(tab));

    uint64_t generation = 1;
    quorl::app::WorkResult first = ListFolder(folder, generation);
    if (first.failed || !first.entries) {
        std::printf("could not list %ls\n", folder.c_str());
        return 1;
    }
    const quorl::app::ListingSnapshot base = first.entries;
    std::printf("%zu rows\n", base->size());

    std::vector<quorl::fs::DirNotifyEvent> written;
    for (int i = 0; i < kEvents; ++i) {
        written.push_back({quorl::kFileActionModified, (*base)[static_cast<size_t>(i) * base->size() / kEvents].name, {}});
    }
    std::vector<quorl::fs::DirNotifyEvent> added;
    std::vector<std::wstring> made;
    for (int i = 0; i < kEvents; ++i) {
        const std::wstring name = L"added_" + std::to_wstring(i) + L".txt";
        if (!MakeFile(plain + L"\\" + name)) return 1;
        made.push_back(plain + L"\\" + name);
        added.push_back({1, name, {}});
    }

    // The pane shows the base listing with one row selected, as a user looks at it.
    const auto reset_pane = [&] {
        pane.SetListing(base);
        pane.listing_generation = static_cast<int64_t>(generation);
        pane.SelectOnly(static_cast<int32_t>(base->size() / 2));
    };

    std::vector<double> reload_ms, written_ms, added_ms;
    bool ok = true;
    const auto run = [&](int which) {
        reset_pane();
        const double start = NowMs();
        if (which == 0) {
            pane.RememberSelectionForReload();
            pane.requested_generation = ++generation;
            state.listingResults.Append(ListFolder(folder, generation));
            ok &= quorl::ApplyListingResults(state, GetTickCount64());
            reload_ms.push_back(NowMs() - start);
        } else {
            ok &= quorl::ApplyChangesToPanes(state, folder, which == 1 ? written : added);
            (which == 1 ? written_ms : added_ms).push_back(NowMs() - start);
        }
    };
    for (int which = 0; which < 3; ++which) run(which);  // warm the caches
    reload_ms.clear();
    written_ms.clear();
    added_ms.clear();
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 3; ++k) run((round + k) % 3);
    }
    for (const std::wstring& path : made) DeleteFileW(path.c_str());
    if (!ok) {
        std::printf("a run failed to apply\n");
        return 1;
    }

    const Timing reload = Summary(reload_ms);
    const Timing write = Summary(written_ms);
    const Timing add = Summary(added_ms);
    std::printf("%d rounds, order rotated each round; median (fastest) in ms\n", kRounds);
    std::printf("  reload (enumerate + sort + install) %9.1f (%9.1f)\n", reload.median_ms, reload.min_ms);
    std::printf("  512 written files patched          %9.1f (%9.1f)  %.1fx faster\n", write.median_ms, write.min_ms,
                reload.median_ms / write.median_ms);
    std::printf("  512 added files patched            %9.1f (%9.1f)  %.1fx faster\n", add.median_ms, add.min_ms,
                reload.median_ms / add.median_ms);
    return 0;
}
