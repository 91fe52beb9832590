#pragma once

// What one frame of a main window shows, built before the frame is drawn and read by the
// renderer and the window's hit test.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/d2d1_declarations.h"
#include "ui/renderer/sidebar_layout.h"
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

// A destination folder of the staging tray.
struct TrayDestinationView {
    std::wstring path;
    std::wstring name;
    bool missing = false;
};

// The staging tray block at the bottom of the sidebar.
struct TrayView {
    // Shown cards, not counting those still animating out.
    int32_t card_count = 0;
    int32_t item_count = 0;
    int32_t front_index = 0;
    uint64_t total_size = 0;
    int32_t group_count = 0;
    bool newest_group_moves = false;
    float drop_highlight = 0.0f;
    float hover_amount = 0.0f;
    // The "tray_icon_size" setting.
    float icon_size = 48.0f;
    int32_t hovered_card = -1;
    std::vector<TrayDestinationView> destinations;
    // Items that did not exist when they were collected.
    int32_t missing_count = 0;
    // Exactly two items, both existing files.
    bool compare_available = false;
    bool compare_open = false;
    // The block takes no room at all.
    bool hidden = false;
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

    // ---- Read by the renderer's title bar, sidebar and tray layouts ---------------------------------
    // The window shows its name and colour chip.
    bool has_window_identity = false;
    std::wstring window_name;
    // Pinned tabs show their titles.
    bool show_pinned_tab_names = true;
    // Sidebar scroll offset in pixels, clamped to [0, largest offset].
    float sidebar_scroll = 0.0f;
    // The two values of the sidebar scrollbar's show-and-hide animation.
    float sidebar_scrollbar_anim_a = 1.0f;
    float sidebar_scrollbar_anim_b = 1.0f;
    // The sidebar row being reordered by dragging: its section, its row and the pointer y.
    int32_t sidebar_drag_section = -1;
    int32_t sidebar_drag_position = -1;
    float sidebar_drag_offset = 0.0f;
    TrayView tray;

    // Lays the sidebar out in `rect` (pixels) at scale `s`: the rail form when the rectangle is at most
    // 60 DIP wide, else the expanded form, which also appends each section's extent to `extents`.
    void LayoutSidebar(const D2D1_RECT_F& rect, float s, std::vector<SidebarElement>& out,
                       std::vector<SidebarSectionExtent>* extents = nullptr) const;
    // The height of the tray block in pixels; 0 when it is hidden.
    float TrayBlockHeight(float s) const;
};

// The sidebar's scroll bar for the rectangle at scale `s`, its offset clamped to what can scroll.
SidebarScrollState SidebarScrollStateOf(const WindowViewModel& vm, const D2D1_RECT_F& rect, float s);

}  // namespace quorl::ui
