#pragma once

// Closed layout tabs, kept for the whole run so that they can be reopened where they stood: with
// Ctrl+Shift+T, which reopens whatever closed last (a batch of tabs or a whole window), and with the
// "Restore" action of the notice that appears when several tabs close at once. Tabs that close
// together form one batch and come back together. Nothing of it reaches the session file. UI thread
// only.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/settings/session_data.h"

namespace quorl::app {

// One closed tab: the tab as it was, its place in the strip, its window and its group at that
// moment, and the close sequence number of its batch.
struct ClosedTab {
    LayoutTabSnapshot snapshot;
    uint64_t index = 0;
    HWND window = nullptr;
    // Id 0, empty name and colour 0 when the tab had no group.
    GroupSessionSnapshot group;
    uint64_t batch = 0;
};

}  // namespace quorl::app

namespace quorl {

class AppState;

// How many closed tabs the process keeps; the oldest go first.
inline constexpr size_t kClosedTabLimit = 25;

// The "%d tabs closed" notice: an information with the action "Restore" that posts
// AppMessage::ReopenClosedTabs, the key hint, and a life of six seconds.
inline constexpr int32_t kTabsClosedStringId = 2620;
inline constexpr uint32_t kTabsClosedNoticeMs = 6000;

// Called just before layout tabs of the window close, while the indices still name them: records
// them as one batch (pinned tabs, settings pages and the one tab that must stay are left out), hides
// the earlier notices of closed tabs in every window and, when more than one tab was recorded, shows
// the notice.
void RememberClosedTabs(AppState& state, const std::vector<uint64_t>& indices);

// AppMessage::ReopenClosedTabs: takes the newest batch out of the list and restores it. Nothing when
// no tab is kept.
void ReopenClosedTabs(AppState& state);

// Puts closed tabs back at their places in the window they closed in (this window when that one is
// gone), each into its old group or a new one like it, and makes the leftmost of them active.
void RestoreInto(AppState& state, std::vector<app::ClosedTab> records);

}  // namespace quorl
