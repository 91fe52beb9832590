#pragma once

// What one frame of a main window shows, built before the frame is drawn and read by the
// renderer and the window's hit test.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/sidebar_view.h"

namespace quorl::app {
struct WindowTabs;
}

namespace quorl::ui {

// One layout tab of the title-bar strip.
struct TabStripEntry {
    std::wstring title;
    bool active = false;
    // 0x00RRGGBB of the tab's group, 0 outside a group.
    uint32_t group_colour = 0;
    uint32_t marker_rgb = 0;
    // Index into the strip's group entries, -1 for none.
    int32_t group_index = -1;
    // The tab's group is collapsed.
    bool hidden = false;
    bool pinned = false;
    // How strongly the tab flashes, 0 to 1.
    float flash = 0.0f;
};

struct TabGroupEntry {
    int32_t id = 0;
    std::wstring name;
    uint32_t colour = 0;
    bool collapsed = false;
    int32_t reserved = 0;
};

// The tab strip as one frame shows it.
struct TabStripModel {
    std::vector<TabStripEntry> entries;
    std::vector<TabGroupEntry> groups;
    size_t active_index = 0;

    // Rebuilds the entries and groups from the window's tabs. Defined with the pane presentation.
    void Fill(const app::WindowTabs& tabs);
};

struct WindowViewModel {
    TabStripModel tab_strip;
    // In the order they are shown.
    std::vector<SidebarSection> sidebar_sections;

    // The index of the first section with the id, -1 when there is none.
    int32_t SidebarSectionIndex(int32_t section_id) const {
        for (size_t i = 0; i < sidebar_sections.size(); ++i) {
            if (sidebar_sections[i].id == section_id) return static_cast<int32_t>(i);
        }
        return -1;
    }
};

}  // namespace quorl::ui
