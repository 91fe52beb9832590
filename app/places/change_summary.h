#pragma once

// The times, keys, labels and rows of the recent-changes view and of the change badges: pure
// functions of a feed answer and the current time, so that every clock case can be checked.

#include <cstdint>
#include <string>

#include "app/index_clients/change_feed_client.h"
#include "fs/dir_entry.h"

namespace quorl {

// What a badge and its card show for a folder. Empty texts and zeros when nothing is to show.
struct FolderChangeSummary {
    std::wstring label;
    std::wstring detail;
    uint32_t count = 0;
    uint8_t flag = 0;
    bool not_today = false;
};

// The current time in Unix seconds.
uint64_t UnixNow();
// The Unix time of the local midnight that begins the day holding `t`; `t` itself when the local
// time cannot be worked out.
uint64_t LocalMidnight(uint64_t t);
// Start of a time window: 1 since local midnight today, 3 the last three days, else the last seven.
uint64_t ChangesWindowStart(int32_t window, uint64_t now);

// Text ids of a window's label (Today, Last 3 days, Last 7 days) and of a change kind's label
// ("All" for -1 and for unknown kinds).
int32_t ChangesWindowTextId(int32_t window);
int32_t ChangeKindTextId(int32_t kind);

// The key under which the states of one folder meet, however its path is spelled.
std::wstring FolderChangeKey(const std::wstring& path);
// The badge-cache key of a folder and window; the today window's keys carry today's midnight, so
// that they lapse when the day does.
std::wstring FolderChangeCacheKey(const std::wstring& path, int32_t window, uint64_t now);

// The badge and card texts of a folder's state for a window, seen at `now`.
FolderChangeSummary SummarizeFolderChanges(const index::FolderChangeState& state, int32_t window, uint64_t now);

// The row that lists one recorded change.
fs::DirEntry ChangeRowFromRecord(const index::ChangeRecord& record);

// The window (1, 3, 7) of a choice of the time-window menu, 0 for none; the kind filter of a
// choice of the kind menu (1 "All" is -1, 2 to 7 the kinds 0 to 5), -2 for none.
int32_t ChangesWindowFromChoice(int32_t choice);
int32_t ChangesKindFromChoice(int32_t choice);

}  // namespace quorl
