#pragma once

// The laid-out title bar: where the tabs, group labels, scroll arrows and new-tab button go.

#include <cstdint>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

// The label in front of a run of tabs of one group.
struct GroupLabelSlot {
    float x = 0.0f;
    float width = 0.0f;
    int32_t group_index = -1;
};

// Pixels. Strip entry i stands at strip_left + i * stride + offsets[i] (a missing offset counts as 0).
struct TitleBarLayout {
    float strip_left = 0.0f;
    float tab_top = 0.0f;
    float tab_width = 0.0f;
    float tab_height = 0.0f;
    float stride = 0.0f;
    float strip_end = 0.0f;
    std::vector<float> offsets;
    std::vector<GroupLabelSlot> group_labels;
    int32_t active_index = -1;
    float active_width = 0.0f;
    float pinned_width = 0.0f;
    // Tabs narrower than 72 DIP: only the active tab shows its close button.
    bool compressed = false;
    // Tabs would be narrower than 40 DIP: the strip scrolls between two arrows.
    bool overflow = false;
    float visible_left = 0.0f;
    float visible_right = 0.0f;
    float arrow_width = 0.0f;
    float scroll = 0.0f;
    float largest_scroll = 0.0f;
    float new_tab_x = 0.0f;
};

// The window's name chip, or the dot that stands for it where the chip does not fit.
struct IdentityBadgeLayout {
    D2D1_RECT_F rect{};
    float dot_x = 0.0f;
    float dot_y = 0.0f;
    float dot_radius = 0.0f;
    bool dot_only = false;
};

// The buttons at the right end of the title bar, right to left: close, maximize or restore and minimize
// (46 DIP each, the full band height), then the theme toggle and the settings button (36 x 32 DIP about
// the band's middle) with a separator between them.
struct TitleBarButtons {
    D2D1_RECT_F close{};
    D2D1_RECT_F maximize{};
    D2D1_RECT_F minimize{};
    D2D1_RECT_F theme{};
    D2D1_RECT_F settings{};
    // The left edge of the caption buttons' gap, and the band's middle.
    float caption_gap_left = 0.0f;
    float mid = 0.0f;
};

// Who lays the title bar out. Only the frame that draws it, the wheel and the arrow buttons move the
// strip: a hit test between two frames must not scroll the tabs it is testing, nor forget which tab
// was last brought into view.
enum class TitleBarPass : uint8_t {
    kHitTest,
    kFrame,
};

}  // namespace quorl::ui
