#pragma once

// What the window overview shows: one card per window of the program with its tabs, and the
// overlay's texts. The overview of a main window (app/window/window_overview.h) fills it from the
// registered windows; the renderer's view lays it out, hit-tests and draws it, so the record sits
// with the frame's records, below both.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

struct WindowOverviewTab {
    std::wstring title;
    std::wstring path;
    // The tab's position in its window.
    int32_t tab_index = -1;
    bool active = false;
};

// One window of the overview.
struct WindowOverviewCard {
    std::wstring window_name;
    // 0x00RRGGBB.
    uint32_t window_color = 0;
    // "1 tab" or "3 tabs", with " · Minimized" for a minimized window.
    std::wstring subtitle;
    // At most kOverviewListedTabs of the window's tabs.
    std::vector<WindowOverviewTab> tabs;
    // "2 more tabs" for the tabs not listed; empty when all are.
    std::wstring more_text;
    // The window the overview is shown over.
    bool current = false;
};

// The indices of WindowOverviewContent::texts.
enum OverviewText : size_t {
    kOverviewTitle = 0,
    kOverviewHint,
    kOverviewStatus,
    kOverviewMerge,
    kOverviewDone,
    kOverviewSwitch,
    kOverviewCurrent,
    kOverviewNewWindow,
    kOverviewTextCount,
};

struct WindowOverviewContent {
    std::array<std::wstring, kOverviewTextCount> texts;
    // There are at least two windows to merge.
    bool merge_enabled = false;
    // One per window, in window order.
    std::vector<WindowOverviewCard> cards;
};

// A card lists at most this many tabs; the others are counted in its more-tabs line.
inline constexpr size_t kOverviewListedTabs = 10;

}  // namespace quorl
