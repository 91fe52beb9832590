#pragma once

// The tabs of a main window: layout tabs, each a split tree of panes, and the tab groups.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorl::app {

// One file pane; its location is its first member.
struct Pane {
    std::wstring location;
};
using Tab = Pane;

struct LayoutTab {
    bool pinned = false;
    uint64_t groupId = 0;  // 0: no group
    std::vector<std::unique_ptr<Pane>> panes;
    size_t activeIndex = 0;

    // The active pane (index clamped to the panes), null without panes.
    Pane* ActivePane() const {
        if (panes.empty()) return nullptr;
        return panes[activeIndex < panes.size() ? activeIndex : panes.size() - 1].get();
    }
};

struct TabGroup {
    uint64_t id = 0;  // never 0
    std::wstring name;
    int32_t color = 0;
    bool collapsed = false;
};

struct WindowTabs {
    // Entries may be null while a tab moves between windows.
    std::vector<std::unique_ptr<LayoutTab>> tabs;
    size_t activeIndex = 0;
    std::vector<TabGroup> groups;
    uint64_t nextGroupId = 1;
};

}  // namespace quorl::app
