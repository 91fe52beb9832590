// What one operation-events message costs a window when it carries the records of 10,000 moved
// files in 100 folders, against a bare loop in the same run that only marks folders stale in the
// listing cache.
//
// The window state has four panes on some of the folders, a tag catalog whose tags carry 200 of
// the moved files, and 16 of the folders in the listing cache. Each file is one record (the worst
// case: an operation that reports item by item), moved from folder k to folder k + 1, so that the
// message touches exactly the 100 folders. Timed, in rounds whose order rotates:
//   message        HandleOperationEvents on the 10,000 queued records (queuing is the operation
//                  threads' part and not timed)
//   100 folders    MarkStale of each of the 100 folders once
//   per record     MarkStale of the parent of every source and every target, record by record
// and prints the median and the fastest of each and the ratio of the message to each loop. Run by
// hand under Wine; it never fails on speed.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/window/operation_events.h"
#include "bench/bench_clock.h"
#include "fs/path_forms.h"
#include "ops/ops_manager.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kRounds = 7;

std::wstring Folder(int k) { return L"\\\\?\\C:\\bench\\ops\\folder " + std::to_wstring(k % kFolders); }
std::wstring File(int k, int i) { return Folder(k) + L"\\file " + std::to_wstring(i) + L".txt"; }

// The records of one message: every file of folder k moves to folder k + 1, after `round` earlier
// messages moved it `round` folders on.
std::vector<quorl::ops::AffectedPathRecord> Records(int round) {
    std::vector<quorl::ops::AffectedPathRecord> records;
    records.reserve(kFolders * kFilesPerFolder);
    uint64_t id = static_cast<uint64_t>(round) * kFolders * kFilesPerFolder;
    for (int k = 0; k < kFolders; ++k) {
        for (int i = 0; i < kFilesPerFolder; ++i) {
            quorl::ops::AffectedPathRecord record;
            record.seq = ++id;
            record.type = quorl::ops::OpType::Move;
            record.sources = {File(k + round, i)};
            record.targets = {File(k + round + 1, i)};
            records.push_back(std::move(record));
        }
    }
    return records;
}

void Prepare(quorl::AppState& state) {
    for (int k = 0; k < 4; ++k) {
        auto tab = std::make_unique<quorl::app::LayoutTab>();
        tab->panes.push_back(std::make_unique<quorl::app::Pane>());
        tab->panes.back()->path = Folder(k * 25);
        state.tabs.tabs.push_back(std::move(tab));
    }
    state.tabs.active_tab = 0;
    quorl::SyncActiveTab(state);
    for (int t = 0; t < 4; ++t) {
        quorl::app::TagEntry tag;
        tag.id = L"bench-" + std::to_wstring(t);
        tag.name = L"Bench " + std::to_wstring(t);
        for (int k = t; k < kFolders; k += 4) {
            for (int i = 0; i < 2; ++i) tag.paths.push_back(File(k, i * 7));
        }
        state.places.tags.push_back(std::move(tag));
    }
    state.places.RebuildTagIndex();
    for (int k = 0; k < 16; ++k) {
        auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>(kFilesPerFolder);
        state.listingCache.Put(Folder(k * 6), listing);
    }
}

}  // namespace

int main() {
    quorl::AppState state;
    Prepare(state);
    std::vector<std::wstring> folders;
    for (int k = 0; k < kFolders; ++k) folders.push_back(Folder(k));

    std::vector<double> message_ms;
    std::vector<double> folders_ms;
    std::vector<double> per_record_ms;
    for (int round = 0; round < kRounds; ++round) {
        for (int step = 0; step < 3; ++step) {
            const int which = (step + round) % 3;
            if (which == 0) {
                for (quorl::ops::AffectedPathRecord& record : Records(round)) {
                    state.ops.QueueOperationPaths(std::move(record));
                }
                const double start = NowMs();
                quorl::HandleOperationEvents(state);
                message_ms.push_back(NowMs() - start);
            } else if (which == 1) {
                const double start = NowMs();
                for (const std::wstring& folder : folders) state.listingCache.MarkStale(folder);
                folders_ms.push_back(NowMs() - start);
            } else {
                const std::vector<quorl::ops::AffectedPathRecord> records = Records(round);
                const double start = NowMs();
                for (const quorl::ops::AffectedPathRecord& record : records) {
                    for (const std::wstring& source : record.sources) {
                        state.listingCache.MarkStale(quorl::fs::ParentDirectory(source));
                    }
                    for (const std::wstring& target : record.targets) {
                        state.listingCache.MarkStale(quorl::fs::ParentDirectory(target));
                    }
                }
                per_record_ms.push_back(NowMs() - start);
            }
        }
    }
    const Timing message = Summary(message_ms);
    const Timing bare = Summary(folders_ms);
    const Timing per_record = Summary(per_record_ms);
    std::printf("one message, %d moved files in %d folders: median %.2f ms, fastest %.2f ms\n",
                kFolders * kFilesPerFolder, kFolders, message.median_ms, message.min_ms);
    std::printf("bare loop, %d folders marked stale:        median %.3f ms, fastest %.3f ms\n", kFolders,
                bare.median_ms, bare.min_ms);
    std::printf("bare loop, parents of every record:        median %.2f ms, fastest %.2f ms\n",
                per_record.median_ms, per_record.min_ms);
    std::printf("message / 100-folder loop: %.1fx (median), message / per-record loop: %.2fx (median)\n",
                message.median_ms / bare.median_ms, message.median_ms / per_record.median_ms);
    return 0;
}
